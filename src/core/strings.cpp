// Java strings to native text and back.
//
// Paths and names cross into the JDK's file-name charset, the one NIO names
// files with (sun.jnu.encoding, learnt once per process: text.hpp); texts
// from the system cross back into Java strings as NIO reads them.
//
// A native hands the system a text only when its native form is exactly the
// Java text, the bytes NIO would use for the same string: converted back, it
// gives the same text.  A conversion that drops, replaces or transliterates
// a character (glibc drops the tag characters U+E0000..U+E007F into
// ISO-8859-1 and ASCII, and reports success) would name another file; so
// would the UTF-8 bytes of a text the charset cannot write, in most
// charsets (under ISO-8859-1 the bytes of "é€" are the name "Ã©â\u0082¬").
// By the charset's kind:
//
//   utf8    UTF-8: the text's standard UTF-8;
//   ascii   US-ASCII, the C locale's: ASCII as it is, other text as its
//           UTF-8 bytes (where NIO refuses it), which name nothing NIO can
//           name there, so UTF-8 names on disk stay reachable;
//   latin1  ISO-8859-1: a byte for each character up to U+00FF, written
//           here, as the JDK writes it; any other character is refused;
//   jvm     every other charset: the JVM's own charset object writes it
//           (jvm_charsets.cpp); ASCII text where ASCII stands for itself
//           crosses as it is.
//
// Its fit is the fit of what the system sees (NATIVE_PATH_SIZE - 1 bytes),
// and a Java string holding U+0000 names no file in any charset.  Every
// text takes one way whether the trace is on or off; with a trace switch
// on, the lines of Ventrix_GetNativeStringFromJString's steps are written
// for the text the crossing took.
//
// The exported converters keep their own rule: the locale's codeset as
// nl_langinfo names it on each call, and a conversion that cannot be made
// is never an error, the unconverted bytes are used.

#include "text.hpp"

#include "allocation.hpp"
#include "codesets.hpp"
#include "trace.hpp"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <memory>

namespace ventrix {

namespace {

// The longest text a NATIVE_PATH_SIZE buffer holds.
constexpr std::size_t LONGEST_TEXT = NATIVE_PATH_SIZE - 1;

// The bytes of units UTF-16 units of JNI's modified UTF-8: each unit is one
// sequence of one to three bytes, and each byte that is not a continuation
// byte (10xxxxxx) begins one.  Counted eight bytes at a time while more than
// eight sequences remain (so the next eight bytes, and the byte after them,
// lie within the text); the rest, and the continuation bytes of a sequence a
// word cut in two, one at a time.
std::size_t modified_utf8_length(const char *modified, std::size_t units) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(modified);
    std::size_t length = 0;
    std::size_t begun = 0;
    while (units - begun > 8) {
        std::uint64_t word;
        memcpy(&word, bytes + length, 8);
        // The top bit of each continuation byte, moved to the bottom and
        // summed into the top byte by one multiplication.
        const std::uint64_t continuation = (word & ~(word << 1) & 0x8080808080808080u) >> 7;
        begun += 8 - static_cast<std::size_t>((continuation * 0x0101010101010101u) >> 56);
        length += 8;
    }
    while ((bytes[length] & 0xC0) == 0x80) ++length;
    for (; begun < units; ++begun) {
        const unsigned char lead = bytes[length];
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
__attribute__((noinline)) void native_text_from_modified(char *buffer, const char *modified, size_t length, int size,
                                                         bool trace_fallback) {
    if (!holds_surrogates(modified, length)) {
        native_text_from_utf8(buffer, modified, size, trace_fallback);
        return;
    }
    // Standard UTF-8 is never longer than the modified form.
    Utf8Scratch utf8(length + 1);
    standard_utf8_from_modified(utf8.data(), utf8.size(), modified);
    native_text_from_utf8(buffer, utf8.data(), size, trace_fallback);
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
bool native_text_from_jstring(JNIEnv *env, char *buffer, jstring string, int size) {
    const TraceScope trace("Ventrix_GetNativeStringFromJString");
    const ScopedUtfChars modified(env, string);
    if (modified.c_str() == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    native_text_from_modified(buffer, modified.c_str(), strlen(modified.c_str()), size, true);
    return true;
}

}  // namespace

namespace {

// The lines of Ventrix_GetNativeStringFromJString's steps for a string
// whose whole modified UTF-8 is modified: its conversion is made into a
// scratch buffer for them, and nothing of it is used.
void trace_native_steps(const char *modified) {
    const TraceScope trace("Ventrix_GetNativeStringFromJString");
    char scratch[NATIVE_PATH_SIZE];
    native_text_from_modified(scratch, modified, strlen(modified), NATIVE_PATH_SIZE, true);
}

}  // namespace

TextStatus to_native_long(JNIEnv *env, jstring string, const Crossing &crossing) {
    if (!crossing.traced_) return TextStatus::too_long;
    // The text is taken whole for the lines only.
    const ScopedUtfChars modified(env, string);
    if (modified.c_str() == nullptr) return to_native_unavailable(crossing);
    trace_native_steps(modified.c_str());
    return TextStatus::too_long;
}

TextStatus to_native_latin1(JNIEnv *env, jstring string, const Crossing &crossing, std::size_t units,
                            char (&java_text)[JAVA_TEXT_SIZE], char (&native)[NATIVE_PATH_SIZE], const char **text) {
    jchar utf16[NATIVE_PATH_SIZE];
    // Within the string's length, the JVM cannot fail to supply it.
    env->GetStringRegion(string, 0, static_cast<jsize>(units), utf16);
    if (crossing.traced_) {
        modified_utf8_from_utf16(java_text, utf16, units);
        trace_native_steps(java_text);
    }
    // One pass: unit - 1 is at least 0xFF for U+0000 and for every unit
    // above U+00FF.  The pass goes in blocks of a fixed count, which a
    // compiler turns into vector code at any optimisation level that
    // vectorizes at all, and the rest a unit at a time.
    constexpr std::size_t BLOCK = 16;
    unsigned beyond = 0;
    std::size_t i = 0;
    for (; i + BLOCK <= units; i += BLOCK) {
        for (std::size_t k = 0; k < BLOCK; ++k) {
            beyond |= static_cast<jchar>(utf16[i + k] - 1) >= 0xFF ? 1u : 0u;
            native[i + k] = static_cast<char>(utf16[i + k]);
        }
    }
    for (; i < units; ++i) {
        beyond |= static_cast<jchar>(utf16[i] - 1) >= 0xFF ? 1u : 0u;
        native[i] = static_cast<char>(utf16[i]);
    }
    native[units] = '\0';
    *text = native;
    if (beyond != 0) {
        native[0] = '\0';
        return TextStatus::unwritable;
    }
    return TextStatus::complete;
}

TextStatus to_native_unavailable(const Crossing &crossing) {
    if (crossing.traced_) {
        const TraceScope trace("Ventrix_GetNativeStringFromJString");
    }
    return TextStatus::unavailable;
}

TextStatus to_native_taken(JNIEnv *env, jstring string, Crossing &crossing, char (&java_text)[JAVA_TEXT_SIZE],
                           std::size_t units, char (&native)[NATIVE_PATH_SIZE], const char **text) {
    // Its length, from the sequences themselves: JNI need not end the text
    // with a NUL.
    std::size_t length = modified_utf8_length(java_text, units);
    java_text[length] = '\0';
    native[0] = '\0';
    *text = java_text;
    if (crossing.traced_) trace_native_steps(java_text);
    // Learnt by to_native before the text was taken.
    const FileCharset *charset = crossing.charset_;
    const bool ascii = is_ascii(java_text, length);
    if (ascii && charset->ascii_as_is) return TextStatus::complete;
    if (!ascii && holds_nul(java_text, length)) return TextStatus::unwritable;
    switch (charset->kind) {
    case CodesetKind::utf8:
    case CodesetKind::ascii:
        if (holds_surrogates(java_text, length)) length = standard_utf8_in_place(java_text, length);
        return length > LONGEST_TEXT ? TextStatus::too_long : TextStatus::complete;
    case CodesetKind::latin1:
        // Taken from its UTF-16 by to_native_latin1, never as modified UTF-8.
        return TextStatus::unwritable;
    case CodesetKind::jvm:
        break;
    }
    *text = native;
    if (holds_surrogates(java_text, length)) length = standard_utf8_in_place(java_text, length);
    return native_by_jvm(env, string, *charset->jvm, java_text, length, native);
}

char *JavaText::room_for(std::size_t needed) {
    if (needed <= sizeof copied_) return copied_;
    free(heap_);
    heap_ = static_cast<char *>(allocate(needed));
    return heap_;
}

void JavaText::trace_conversion(const char *native) {
    // UTF-8 takes at most three bytes for each byte of a locale's codeset.
    const std::size_t converted_size = 3 * strlen(native) + 1;
    Utf8Scratch converted(converted_size);
    to_utf8(converted.data(), native, static_cast<int>(converted.size()));
}

void JavaText::from_native(const char *native, const Crossing &crossing) {
    if (crossing.traced_) trace_conversion(native);
    const std::size_t length = strlen(native);
    // A copy, whole, never cut: native need not outlast this call.
    char *room = room_for(length + 1);
    if (room == nullptr) {
        bytes_ = nullptr;
        length_ = 0;
        return;
    }
    memcpy(room, native, length + 1);
    take(room, length, crossing);
}

namespace {

// UTF-16 of a Java string from bytes, written by decode into room for length
// units (no decoding here gives more units than bytes), then the string.
// Out of line with its buffer.
template <typename Decode>
__attribute__((noinline)) jstring string_of_units(JNIEnv *env, const char *bytes, std::size_t length, Decode decode) {
    jchar stack[PATH_MAX];
    struct Free {
        void operator()(jchar *p) const { free(p); }
    };
    std::unique_ptr<jchar, Free> heap;
    jchar *room = stack;
    if (length > PATH_MAX) {
        heap.reset(static_cast<jchar *>(allocate(length * sizeof(jchar))));
        if (!heap) return nullptr;
        room = heap.get();
    }
    const std::size_t written = decode(room, bytes, length);
    return env->NewString(room, static_cast<jsize>(written));
}

// Each byte its own character: ISO-8859-1 as the JDK reads it.
std::size_t latin1_units(jchar *out, const char *bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    return length;
}

// US-ASCII as the JDK reads it: U+FFFD for every byte above 0x7F.
std::size_t ascii_units(jchar *out, const char *bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out[i] = byte < 0x80 ? byte : 0xFFFD;
    }
    return length;
}

std::size_t utf8_units(jchar *out, const char *bytes, std::size_t length) {
    return utf16_from_bytes(out, bytes, length);
}

// True when no byte of the text is 0xE0 or above: read as UTF-8 it holds
// no sequence of three or four bytes.
bool without_long_sequences(const char *bytes, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        memcpy(&word, bytes + i, 8);
        // Bit 7 of each byte, and bits 6 and 5 shifted onto it.
        if ((word & (word << 1) & (word << 2) & 0x8080808080808080u) != 0) return false;
    }
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0xE0) return false;
    }
    return true;
}

// Whether the JDK's decoder of charset makes the String of a text (ascii or
// not) of these bytes.  It does only where it reads them exactly as this
// crossing does: in UTF-8 and ISO-8859-1 every text (U+FFFD placed by that
// decoder is what the crossing hands back too), in US-ASCII only ASCII,
// since the crossing reads other text there as UTF-8; any other charset
// keeps its own route.  Of UTF-8, a text with a sequence of three or four
// bytes keeps the route here, which decodes it in one pass where the JDK's
// decoder writes and then copies its UTF-16.
bool decoded_by_jvm(const FileCharset &charset, bool ascii, const char *bytes, std::size_t length) {
    switch (charset.kind) {
    case CodesetKind::utf8:
        return ascii || without_long_sequences(bytes, length);
    case CodesetKind::latin1:
        return true;
    case CodesetKind::ascii:
        return ascii;
    case CodesetKind::jvm:
        break;
    }
    return false;
}

// bytes (ascii or not) as the JDK reads them in charset, by the crossing's
// own route: null with the JVM's exception pending, or without one where no
// room could be had for the string.
jstring decoded_here(JNIEnv *env, const FileCharset &charset, const char *bytes, std::size_t length, bool ascii) {
    if (ascii && charset.ascii_as_is) return env->NewStringUTF(bytes);
    switch (charset.kind) {
    case CodesetKind::latin1:
        return string_of_units(env, bytes, length, latin1_units);
    case CodesetKind::utf8:
    case CodesetKind::ascii:
        switch (utf8_form(bytes, length)) {
        case Utf8Form::bmp:
            // Valid modified UTF-8 as it stands: the JVM decodes it.
            return env->NewStringUTF(bytes);
        case Utf8Form::supplementary:
            return string_of_units(env, bytes, length, utf8_units);
        case Utf8Form::invalid:
            break;
        }
        if (charset.kind == CodesetKind::ascii) return string_of_units(env, bytes, length, ascii_units);
        // Not UTF-8: U+FFFD as the JDK's own decoder places it.
        return java_by_jvm(env, bytes, length, *charset.jvm);
    case CodesetKind::jvm:
        break;
    }
    return java_by_jvm(env, bytes, length, *charset.jvm);
}

}  // namespace

jstring JavaText::to_java_beyond_ascii(JNIEnv *env) const {
    if (bytes_ == nullptr) {
        Ventrix_ThrowException(env, EXC_OUT_OF_MEMORY, "Failed to allocate memory for a text returned to Java.", 0);
        return nullptr;
    }
    const FileCharset *charset = charset_ != nullptr ? charset_ : learn_file_charset(env);
    if (charset == nullptr) return nullptr;
    const bool ascii = is_ascii(bytes_, length_);
    const std::size_t decoded_by_jvm_from = ascii ? ASCII_DECODED_BY_JVM_FROM : DECODED_BY_JVM_FROM;
    const jstring string = length_ >= decoded_by_jvm_from && decoded_by_jvm(*charset, ascii, bytes_, length_)
                               ? java_by_jvm(env, bytes_, length_, *charset->jvm)
                               : decoded_here(env, *charset, bytes_, length_, ascii);
    if (string != nullptr || env->ExceptionCheck()) return string;
    Ventrix_ThrowException(env, EXC_OUT_OF_MEMORY, "Failed to allocate memory for a text returned to Java.", 0);
    return nullptr;
}

}  // namespace ventrix

using ventrix::TraceScope;

extern "C" {

char *Ventrix_GetNativeStringFromJString(JNIEnv *env, char *buffer, jstring string, int size) {
    ventrix::native_text_from_jstring(env, buffer, string, size);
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
