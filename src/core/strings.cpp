// Java strings to native text and back.
//
// Paths and names cross into the locale's codeset; texts from the system
// cross back as UTF-8.  How a call crosses is decided once, when it begins
// (Crossing::of_locale), and holds for every text of the call:
//
//   traced       a trace switch is on: every step of the exported converters
//                runs and writes its lines;
//   copy         a pass-through codeset: text crosses unchanged;
//   ascii_as_is  a codeset in which ASCII stands for itself: ASCII text
//                crosses unchanged, any other text through iconv;
//   convert      every text through iconv.
//
// The exported converters keep their own rule: a conversion that cannot be
// made is never an error, the unconverted bytes are used.  A native cannot
// take that rule as it stands.  The UTF-8 bytes of a text the codeset cannot
// write are, in most codesets, the name of another text (under ISO-8859-1
// the bytes of "é€" are the name "Ã©â\u0082¬"); and the fit of a text is the
// fit of what the system sees.  So a native hands the system a text only when
// it is complete: its native form fits NATIVE_PATH_SIZE - 1 bytes; and it is
// written in the codeset, or its UTF-8 bytes cannot collide (a pass-through
// codeset, the C locale's, an ASCII text where ASCII stands for itself).  A
// Java string holding U+0000 names no file in any codeset.

#include "text.hpp"

#include "allocation.hpp"
#include "codesets.hpp"
#include "trace.hpp"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

namespace ventrix {

namespace {

// The longest text a NATIVE_PATH_SIZE buffer holds.
constexpr std::size_t LONGEST_TEXT = NATIVE_PATH_SIZE - 1;

// The bytes of units UTF-16 units of JNI's modified UTF-8: each unit is one
// sequence of one to three bytes, and its first byte says how many.
std::size_t modified_utf8_length(const char *modified, std::size_t units) {
    std::size_t length = 0;
    for (std::size_t unit = 0; unit < units; ++unit) {
        const auto lead = static_cast<unsigned char>(modified[length]);
        length += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    }
    return length;
}

// JNI writes U+0000 as C0 80, the only place the byte 0xC0 occurs in its text.
bool holds_nul(const char *modified, std::size_t length) { return memchr(modified, 0xC0, length) != nullptr; }

// Supplementary characters are surrogate pairs in JNI's text, whose halves
// both begin with the byte 0xED; a text without it is standard UTF-8 already.
bool holds_surrogates(const char *modified, std::size_t length) {
    return memchr(modified, 0xED, length) != nullptr;
}

const char *locale_codeset() {
    const char *codeset = nl_langinfo(CODESET);
    return codeset != nullptr ? codeset : "";
}

int iconv_valid(iconv_t handle) { return handle == reinterpret_cast<iconv_t>(-1) ? 0 : 1; }

// How a conversion ended.
enum class Conversion : unsigned char {
    converted,   // iconv wrote the whole text and its NUL
    copied,      // nothing to convert: the text was copied, cut to size - 1
    no_room,     // E2BIG: its converted form does not fit
    unwritable,  // EILSEQ or EINVAL: the input holds what the target cannot write
    not_opened,  // iconv_open refused the pair of codesets
};

bool failed(Conversion conversion) { return conversion != Conversion::converted && conversion != Conversion::copied; }

// Ventrix_stringConverter's steps.
Conversion convert(char *out, const char *in, int size, const char *from, const char *to) {
    const TraceScope trace("Ventrix_stringConverter");
    if (from == nullptr) from = DEFAULT_CODEPAGE;
    if (to == nullptr) to = DEFAULT_CODEPAGE;
    if (Ventrix_log_is_dbg_enabled() != 0) Ventrix_log("Converting to charset: [%s]\n", locale_codeset());
    if (same_text(from, to)) {
        copy_bounded(out, in, size);
        return Conversion::copied;
    }

    // One iconv call over the whole text and its NUL: it succeeds only when
    // everything fits, and nothing is retried with a larger buffer.
    size_t in_left = strlen(in) + 1;
    size_t out_left = static_cast<size_t>(size);
    out[0] = '\0';
    const iconv_t handle = iconv_open(to, from);
    if (!iconv_valid(handle)) return Conversion::not_opened;

    Ventrix_log("Converting string from codepage: [%s] to codepage [%s]\n", from, to);
    char *in_cursor = const_cast<char *>(in);
    char *out_cursor = out;
    const size_t converted = iconv(handle, &in_cursor, &in_left, &out_cursor, &out_left);
    const int conversion_errno = errno;
    out[size - 1] = '\0';
    Conversion result = Conversion::converted;
    if (converted == static_cast<size_t>(-1)) {
        Ventrix_log("There was a conversion error during string codepage conversion.  iconv return code: [%d].   "
                    "errno: [%d]\n",
                    static_cast<int>(converted), conversion_errno);
        result = conversion_errno == E2BIG ? Conversion::no_room : Conversion::unwritable;
    }
    iconv_close(handle);
    return result;
}

// Ventrix_stringConverterFromUTF8's steps, on a text that is not null.
Conversion from_utf8(char *out, const char *in, int size) {
    const char *codeset = nl_langinfo(CODESET);
    const TraceScope trace("Ventrix_stringConverterFromUTF8");
    if (codeset == nullptr || codeset[0] == '\0') codeset = DEFAULT_CODEPAGE;
    Ventrix_log("Converting to charset: [%s]\n", locale_codeset());
    if (is_pass_through(codeset)) {
        copy_bounded(out, in, size);
        return Conversion::copied;
    }
    return convert(out, in, size, "UTF-8", codeset);
}

// Ventrix_stringConverterToUTF8's steps, on a text that is not null.
Conversion to_utf8(char *out, const char *in, int size) {
    const char *codeset = nl_langinfo(CODESET);
    const TraceScope trace("Ventrix_stringConverterToUTF8");
    if (codeset == nullptr || codeset[0] == '\0') codeset = DEFAULT_CODEPAGE;
    if (is_pass_through(codeset)) {
        copy_bounded(out, in, size);
        return Conversion::copied;
    }
    return convert(out, in, size, codeset, "UTF-8");
}

// What the steps of Ventrix_GetNativeStringFromJString found out about a
// text, beyond the bytes they left in the buffer.
struct TextFacts {
    Conversion conversion;
    std::size_t utf8_length;  // of the standard UTF-8 handed to the conversion
    bool ascii;
    bool nul;
};

// Whether a text may be handed to the system, from what became of it.  The
// same judgement for the traced steps and the quick way, so that the trace
// switches change what is written, never what is done.
TextStatus judge(const TextFacts &facts, std::size_t utf16_units, bool utf8_cannot_collide,
                 bool ascii_stands_for_itself) {
    // Every character takes at least a byte, and a supplementary one at least
    // two, in any codeset: more UTF-16 units than the buffer's room never fit.
    if (utf16_units > LONGEST_TEXT) return TextStatus::too_long;
    if (facts.conversion == Conversion::no_room) return TextStatus::too_long;
    if (facts.conversion == Conversion::copied && facts.utf8_length > LONGEST_TEXT) return TextStatus::too_long;
    if (facts.nul) return TextStatus::unwritable;
    if (!failed(facts.conversion)) return TextStatus::complete;
    // The UTF-8 bytes stand in for the text only where they cannot collide.
    if (utf8_cannot_collide || (facts.ascii && ascii_stands_for_itself)) {
        return facts.utf8_length > LONGEST_TEXT ? TextStatus::too_long : TextStatus::complete;
    }
    return TextStatus::unwritable;
}

// A scratch buffer for UTF-8 on its way in: on the stack for every text a
// native can take, on the heap only for the longer texts an outside caller
// may hand over.
class Utf8Scratch {
public:
    explicit Utf8Scratch(size_t needed) {
        if (needed > sizeof stack_) heap_.reset(static_cast<char *>(malloc(needed)));
        data_ = heap_ ? heap_.get() : stack_;
        size_ = heap_ ? needed : sizeof stack_;
    }
    char *data() { return data_; }
    size_t size() const { return size_; }

private:
    struct Free {
        void operator()(char *p) const { free(p); }
    };
    char stack_[4 * NATIVE_PATH_SIZE];
    std::unique_ptr<char, Free> heap_;
    char *data_;
    size_t size_;
};

// Native text from standard UTF-8, with the fallback of the exported
// converters: when the conversion fails the UTF-8 bytes are used, cut to
// size - 1.
Conversion native_text_from_utf8(char *buffer, const char *utf8, int size, bool trace_fallback) {
    const Conversion conversion = from_utf8(buffer, utf8, size);
    if (failed(conversion)) {
        if (trace_fallback) Ventrix_log("String conversion failed.  Just copying the UTF-8 Buffer.\n");
        copy_bounded(buffer, utf8, size);
    }
    return conversion;
}

// The same from JNI's modified UTF-8, length bytes long.  Kept out of line
// with its scratch buffer for texts with surrogate pairs.
__attribute__((noinline)) TextFacts native_text_from_modified(char *buffer, const char *modified, size_t length,
                                                              int size, bool trace_fallback) {
    TextFacts facts = {Conversion::converted, length, is_ascii(modified, length), false};
    if (facts.ascii || !holds_surrogates(modified, length)) {
        facts.nul = !facts.ascii && holds_nul(modified, length);
        facts.conversion = native_text_from_utf8(buffer, modified, size, trace_fallback);
        return facts;
    }
    facts.nul = holds_nul(modified, length);
    // Standard UTF-8 is never longer than the modified form.
    Utf8Scratch utf8(length + 1);
    standard_utf8_from_modified(utf8.data(), utf8.size(), modified);
    facts.utf8_length = strlen(utf8.data());
    facts.conversion = native_text_from_utf8(buffer, utf8.data(), size, trace_fallback);
    return facts;
}

// The JVM's modified UTF-8 of a string, released when the holder goes.
class ScopedUtfChars {
public:
    ScopedUtfChars(JNIEnv *env, jstring string)
        : env_(env), string_(string), chars_(env->GetStringUTFChars(string, nullptr)) {}
    ~ScopedUtfChars() {
        if (chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
    }
    ScopedUtfChars(const ScopedUtfChars &) = delete;
    ScopedUtfChars &operator=(const ScopedUtfChars &) = delete;

    const char *c_str() const { return chars_; }

private:
    JNIEnv *env_;
    jstring string_;
    const char *chars_;
};

// The elements of a byte array, released (mode 0) when the holder goes.
class ScopedByteArrayElements {
public:
    ScopedByteArrayElements(JNIEnv *env, jbyteArray array)
        : env_(env), array_(array), length_(env->GetArrayLength(array)),
          elements_(env->GetByteArrayElements(array, nullptr)) {}
    ~ScopedByteArrayElements() {
        if (elements_ != nullptr) env_->ReleaseByteArrayElements(array_, elements_, 0);
    }
    ScopedByteArrayElements(const ScopedByteArrayElements &) = delete;
    ScopedByteArrayElements &operator=(const ScopedByteArrayElements &) = delete;

    const char *data() const { return reinterpret_cast<const char *>(elements_); }
    size_t length() const { return static_cast<size_t>(length_); }

private:
    JNIEnv *env_;
    jbyteArray array_;
    jsize length_;
    jbyte *elements_;
};

// Ventrix_GetNativeStringFromJString's steps.  False when the JVM could not
// supply the text; its exception is then pending.
bool native_text_from_jstring(JNIEnv *env, char *buffer, jstring string, int size, TextFacts *facts) {
    const TraceScope trace("Ventrix_GetNativeStringFromJString");
    const ScopedUtfChars modified(env, string);
    if (modified.c_str() == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    *facts = native_text_from_modified(buffer, modified.c_str(), strlen(modified.c_str()), size, true);
    return true;
}

}  // namespace

void copy_bounded(char *out, const char *in, int size) {
    strncpy(out, in, static_cast<size_t>(size - 1));
    out[size - 1] = '\0';
}

TextStatus to_native_in_full(JNIEnv *env, jstring string, const Crossing &crossing,
                             char (&java_text)[JAVA_TEXT_SIZE], char (&native)[NATIVE_PATH_SIZE],
                             const char **text) {
    const jsize units = env->GetStringLength(string);
    native[0] = '\0';
    *text = native;
    // Every step of the exported function, each showing in the trace.
    auto described_steps = [&] {
        TextFacts facts;
        if (!native_text_from_jstring(env, native, string, NATIVE_PATH_SIZE, &facts)) return TextStatus::unavailable;
        return judge(facts, static_cast<std::size_t>(units), crossing.utf8_cannot_collide_,
                     crossing.ascii_stands_for_itself_);
    };
    if (crossing.way_ == Crossing::Way::traced) return described_steps();

    // The trace is off: nothing of the steps shows but their result, and
    // that result is reached the shortest way.
    if (static_cast<std::size_t>(units) > LONGEST_TEXT) return TextStatus::too_long;
    // The string's modified UTF-8 straight into the stack: no allocation in
    // the JVM.
    java_text[0] = '\0';
    env->GetStringUTFRegion(string, 0, units, java_text);
    if (units > 0 && java_text[0] == '\0') {
        // Nothing written: the JVM failed to supply the text, and says so
        // with its exception; without one, the text is asked for once more.
        if (env->ExceptionCheck()) return TextStatus::unavailable;
        return described_steps();
    }
    return to_native_taken(crossing, java_text, static_cast<std::size_t>(units), native, text);
}

TextStatus to_native_taken(const Crossing &crossing, char (&java_text)[JAVA_TEXT_SIZE], std::size_t units,
                           char (&native)[NATIVE_PATH_SIZE], const char **text) {
    // Its length, from the sequences themselves: JNI need not end the text
    // with a NUL.
    const std::size_t length = modified_utf8_length(java_text, units);
    java_text[length] = '\0';
    native[0] = '\0';
    *text = java_text;
    TextFacts facts = {Conversion::copied, length, false, false};
    facts.ascii = is_ascii(java_text, facts.utf8_length);
    if (!facts.ascii) {
        facts.nul = holds_nul(java_text, facts.utf8_length);
        if (holds_surrogates(java_text, facts.utf8_length)) {
            facts.utf8_length = standard_utf8_in_place(java_text, facts.utf8_length);
        }
    }
    if (crossing.way_ == Crossing::Way::convert || (crossing.way_ == Crossing::Way::ascii_as_is && !facts.ascii)) {
        facts.conversion = convert(native, java_text, NATIVE_PATH_SIZE, "UTF-8", crossing.codeset_);
    }
    const TextStatus status =
        judge(facts, units, crossing.utf8_cannot_collide_, crossing.ascii_stands_for_itself_);
    // Where something was converted, the text is the native one; where
    // nothing was, or the UTF-8 bytes stand in, it is used from where the
    // JVM wrote it.
    if (facts.conversion == Conversion::converted) *text = native;
    return status;
}

char *JavaText::room_for(std::size_t needed) {
    if (needed <= sizeof converted_) return converted_;
    free(heap_);
    heap_ = static_cast<char *>(allocate(needed));
    return heap_;
}

void JavaText::from_native(const char *native, const Crossing &crossing) {
    const std::size_t length = strlen(native);
    // UTF-8 takes at most three bytes for each byte of a locale's codeset.
    const std::size_t converted_size = 3 * length + 1;
    bool convert_it = false;
    switch (crossing.way_) {
    case Crossing::Way::traced:
        if (char *room = room_for(converted_size)) {
            if (!failed(to_utf8(room, native, static_cast<int>(converted_size)))) {
                set(room, strlen(room));
                return;
            }
        }
        break;
    case Crossing::Way::copy:
        break;
    case Crossing::Way::ascii_as_is:
        convert_it = !is_ascii(native, length);
        break;
    case Crossing::Way::convert:
        convert_it = true;
        break;
    }
    if (convert_it) {
        if (char *room = room_for(converted_size)) {
            if (!failed(convert(room, native, static_cast<int>(converted_size), crossing.codeset_, "UTF-8"))) {
                set(room, strlen(room));
                return;
            }
        }
    }
    // Unchanged: the copy of a pass-through codeset, or the native bytes
    // where the conversion cannot be made.  Whole, never cut.
    char *room = room_for(length + 1);
    if (room == nullptr) {
        set(nullptr, 0);
        return;
    }
    memcpy(room, native, length + 1);
    set(room, length);
}


namespace {

// A Java string from UTF-8 (or any bytes) that is not all ASCII, through
// UTF-16 of the library's own decoding.  Out of line with its buffer.
__attribute__((noinline)) jstring string_from_utf16(JNIEnv *env, const char *utf8, std::size_t length) {
    jchar stack[PATH_MAX];
    const std::size_t units = length <= PATH_MAX ? length : utf16_units(utf8, length);
    struct Free {
        void operator()(jchar *p) const { free(p); }
    };
    std::unique_ptr<jchar, Free> heap;
    jchar *room = stack;
    if (units > PATH_MAX) {
        heap.reset(static_cast<jchar *>(allocate(units * sizeof(jchar))));
        if (!heap) return nullptr;
        room = heap.get();
    }
    const std::size_t written = utf16_from_bytes(room, utf8, length);
    return env->NewString(room, static_cast<jsize>(written));
}

}  // namespace

jstring JavaText::to_java_beyond_ascii(JNIEnv *env) const {
    jstring string = nullptr;
    if (utf8_ != nullptr) {
        string = string_from_utf16(env, utf8_, length_);
        if (string != nullptr || env->ExceptionCheck()) return string;
    }
    Ventrix_ThrowException(env, EXC_OUT_OF_MEMORY, "Failed to allocate memory for a text returned to Java.", 0);
    return nullptr;
}

}  // namespace ventrix

using ventrix::TraceScope;

extern "C" {

char *Ventrix_GetNativeStringFromJString(JNIEnv *env, char *buffer, jstring string, int size) {
    ventrix::TextFacts facts;
    ventrix::native_text_from_jstring(env, buffer, string, size, &facts);
    return buffer;
}

char *Ventrix_GetNativeStringFromArray(JNIEnv *env, char *buffer, jbyteArray array, int size) {
    const TraceScope trace("Ventrix_GetNativeStringFromArray");
    const ventrix::ScopedByteArrayElements bytes(env, array);
    if (bytes.data() == nullptr) {
        buffer[0] = '\0';
        return buffer;
    }
    // The text ends at the first NUL, or at the end of an array that has none.
    const void *nul = memchr(bytes.data(), 0, bytes.length());
    const size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - bytes.data())
                                         : bytes.length();
    ventrix::Utf8Scratch utf8(length + 1);
    const size_t kept = length < utf8.size() ? length : utf8.size() - 1;
    memcpy(utf8.data(), bytes.data(), kept);
    utf8.data()[kept] = '\0';
    ventrix::native_text_from_utf8(buffer, utf8.data(), size, false);
    return buffer;
}

char *Ventrix_stringConverterFromUTF8(char *out, const char *in, int size) {
    if (in == nullptr || out == nullptr) {
        const TraceScope trace("Ventrix_stringConverterFromUTF8");
        return nullptr;
    }
    return ventrix::failed(ventrix::from_utf8(out, in, size)) ? nullptr : out;
}

char *Ventrix_stringConverterToUTF8(char *out, const char *in, int size) {
    if (in == nullptr || out == nullptr) {
        const TraceScope trace("Ventrix_stringConverterToUTF8");
        return nullptr;
    }
    return ventrix::failed(ventrix::to_utf8(out, in, size)) ? nullptr : out;
}

char *Ventrix_stringConverter(char *out, const char *in, int size, const char *from, const char *to) {
    if (in == nullptr || out == nullptr) {
        const TraceScope trace("Ventrix_stringConverter");
        return nullptr;
    }
    return ventrix::failed(ventrix::convert(out, in, size, from, to)) ? nullptr : out;
}

}  // extern "C"
