// Java strings to native text and back.
//
// Paths and names cross into the locale's codeset (nl_langinfo(CODESET),
// asked afresh on every call); texts from the system cross back as UTF-8.  A
// conversion that cannot be made is never an error: the callers fall back to
// the unconverted bytes.  Every text lands in a buffer of the caller's.

#include "text.hpp"
#include "trace.hpp"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

namespace ventrix {
namespace {

const char *const DEFAULT_CODEPAGE = "ISO-8859-1";

// strcmp(a, b) == 0, inline: the test is made on every call.
inline bool same_text(const char *a, const char *b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Codesets whose text is copied unchanged, matched exactly as spelt here.
inline bool is_pass_through(const char *codeset) {
    switch (codeset[0]) {
    case 'U':
        return same_text(codeset, "UTF-8");
    case 'C':
        return codeset[1] == '\0';
    case 'P':
        return same_text(codeset, "POSIX");
    case 'A':
        return same_text(codeset, "ASCII");
    default:
        return false;
    }
}

const char *locale_codeset() {
    const char *codeset = nl_langinfo(CODESET);
    return codeset != nullptr ? codeset : "";
}

// The codeset conversions work with: the locale's, ISO-8859-1 when it has none.
const char *native_codeset() {
    const char *codeset = nl_langinfo(CODESET);
    return codeset == nullptr || codeset[0] == '\0' ? DEFAULT_CODEPAGE : codeset;
}

int iconv_valid(iconv_t handle) { return handle == reinterpret_cast<iconv_t>(-1) ? 0 : 1; }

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

// A scratch buffer for UTF-8 on its way in: on the stack for every text a
// native can take (a native text of 1023 bytes has at most 4092 in UTF-8),
// on the heap only for the longer texts an outside caller may hand over.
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

// Ventrix_stringConverterFromUTF8, telling whether it copied (a pass-through
// codeset) rather than converted.
char *from_utf8(char *out, const char *in, int size, bool *copied) {
    const char *codeset = nl_langinfo(CODESET);
    TraceScope trace("Ventrix_stringConverterFromUTF8");
    *copied = false;
    if (in == nullptr || out == nullptr) return nullptr;
    if (codeset == nullptr || codeset[0] == '\0') codeset = DEFAULT_CODEPAGE;
    Ventrix_log("Converting to charset: [%s]\n", locale_codeset());
    if (is_pass_through(codeset)) {
        copy_bounded(out, in, size);
        *copied = true;
        return out;
    }
    return Ventrix_stringConverter(out, in, size, "UTF-8", codeset);
}

// Native text from UTF-8, with the fallback of the Java-side converters:
// when the conversion fails the UTF-8 bytes are used, cut to size - 1.
TextStatus native_text_from_utf8(char *buffer, const char *utf8, std::size_t length, int size, bool trace_fallback,
                                 Fill fill) {
    switch (conversion_shortcut(utf8, length)) {
    case Shortcut::pass_through:
        return copy_text(buffer, utf8, length, size, fill) ? TextStatus::cut : TextStatus::complete;
    case Shortcut::ascii:
        if (length < static_cast<std::size_t>(size)) {
            // What iconv writes: the text and its NUL, nothing after them.
            memcpy(buffer, utf8, length + 1);
            buffer[size - 1] = '\0';
            return TextStatus::complete;
        }
        // Too long to convert: the fallback copy, as after iconv's E2BIG.
        return copy_text(buffer, utf8, length, size, fill) ? TextStatus::cut : TextStatus::complete;
    case Shortcut::none:
        break;
    }
    bool copied = false;
    if (from_utf8(buffer, utf8, size, &copied) == nullptr) {
        if (trace_fallback) Ventrix_log("String conversion failed.  Just copying the UTF-8 Buffer.\n");
        copy_bounded(buffer, utf8, size);
        copied = true;
    }
    // A converted text is whole: iconv succeeds only when all of it fits.
    return copied && length > static_cast<size_t>(size - 1) ? TextStatus::cut : TextStatus::complete;
}

// The same from modified UTF-8 that holds surrogate pairs.  Kept out of line,
// with its scratch buffer, so that the common path runs on a small frame.
__attribute__((noinline)) TextStatus native_text_from_modified(char *buffer, const char *modified, size_t length,
                                                               int size, Fill fill) {
    // Standard UTF-8 is never longer than the modified form.
    Utf8Scratch utf8(length + 1);
    const bool whole = standard_utf8_from_modified(utf8.data(), utf8.size(), modified);
    const TextStatus status = native_text_from_utf8(buffer, utf8.data(), strlen(utf8.data()), size, true, fill);
    return whole ? status : TextStatus::cut;
}

// Native text from the JVM's modified UTF-8 of a string, length bytes long.
TextStatus native_text_from_chars(char *buffer, const char *modified, size_t length, int size, Fill fill) {
    // Modified and standard UTF-8 differ only in supplementary characters,
    // whose surrogate halves both begin with the byte 0xED: a text without
    // that byte is the same in both.
    if (memchr(modified, 0xED, length) == nullptr) {
        return native_text_from_utf8(buffer, modified, length, size, true, fill);
    }
    return native_text_from_modified(buffer, modified, length, size, fill);
}

}  // namespace

void copy_bounded(char *out, const char *in, int size) {
    strncpy(out, in, static_cast<size_t>(size - 1));
    out[size - 1] = '\0';
}

bool copy_text(char *out, const char *in, std::size_t length, int size, Fill fill) {
    const std::size_t room = static_cast<std::size_t>(size - 1);
    if (fill == Fill::padded) {
        copy_bounded(out, in, size);
    } else {
        const std::size_t kept = length < room ? length : room;
        memcpy(out, in, kept);
        out[kept] = '\0';
        out[size - 1] = '\0';
    }
    return length > room;
}


TextStatus native_text_from_jstring(JNIEnv *env, char *buffer, jstring string, int size, Fill fill) {
    TraceScope trace("Ventrix_GetNativeStringFromJString");
    const ScopedUtfChars modified(env, string);
    if (modified.c_str() == nullptr) {
        // Out of memory in the JVM; its exception is pending.
        buffer[0] = '\0';
        return TextStatus::unavailable;
    }
    return native_text_from_chars(buffer, modified.c_str(), strlen(modified.c_str()), size, fill);
}

bool ascii_is_identity(const char *codeset) {
    // The codesets of the usual locales whose lower half is ASCII, most
    // likely first.  Spelt as nl_langinfo reports them.
    static const char *const CODESETS[] = {
        "ANSI_X3.4-1968", "UTF-8",       "ISO-8859-1",  "ISO-8859-15", "ISO-8859-2", "ISO-8859-3",
        "ISO-8859-4",     "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",  "ISO-8859-8", "ISO-8859-9",
        "ISO-8859-10",    "ISO-8859-13", "ISO-8859-14", "ISO-8859-16", "KOI8-R",     "KOI8-U",
        "CP1251",         "CP1255",      "EUC-JP",      "EUC-KR",      "EUC-TW",     "GB2312",
        "GBK",            "GB18030",     "BIG5",        "BIG5-HKSCS",  "TIS-620",
    };
    for (const char *name : CODESETS) {
        if (same_text(codeset, name)) return true;
    }
    return false;
}

Shortcut conversion_shortcut(const char *text, size_t length) {
    if (any_trace_on()) return Shortcut::none;
    const char *codeset = native_codeset();
    if (is_pass_through(codeset)) return Shortcut::pass_through;
    if (is_ascii(text, length) && ascii_is_identity(codeset)) return Shortcut::ascii;
    return Shortcut::none;
}

}  // namespace ventrix

using ventrix::TraceScope;

extern "C" {

char *Ventrix_GetNativeStringFromJString(JNIEnv *env, char *buffer, jstring string, int size) {
    ventrix::native_text_from_jstring(env, buffer, string, size);
    return buffer;
}

char *Ventrix_GetNativeStringFromArray(JNIEnv *env, char *buffer, jbyteArray array, int size) {
    TraceScope trace("Ventrix_GetNativeStringFromArray");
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
    ventrix::native_text_from_utf8(buffer, utf8.data(), kept, size, false, ventrix::Fill::padded);
    return buffer;
}

char *Ventrix_stringConverterFromUTF8(char *out, const char *in, int size) {
    bool copied = false;
    return ventrix::from_utf8(out, in, size, &copied);
}

char *Ventrix_stringConverterToUTF8(char *out, const char *in, int size) {
    const char *codeset = nl_langinfo(CODESET);
    TraceScope trace("Ventrix_stringConverterToUTF8");
    if (in == nullptr || out == nullptr) return nullptr;
    if (codeset == nullptr || codeset[0] == '\0') codeset = ventrix::DEFAULT_CODEPAGE;
    if (ventrix::is_pass_through(codeset)) {
        ventrix::copy_bounded(out, in, size);
        return out;
    }
    return Ventrix_stringConverter(out, in, size, codeset, "UTF-8");
}

char *Ventrix_stringConverter(char *out, const char *in, int size, const char *from, const char *to) {
    TraceScope trace("Ventrix_stringConverter");
    if (in == nullptr || out == nullptr) return nullptr;
    if (from == nullptr) from = ventrix::DEFAULT_CODEPAGE;
    if (to == nullptr) to = ventrix::DEFAULT_CODEPAGE;
    Ventrix_log("Converting to charset: [%s]\n", ventrix::locale_codeset());
    if (strcmp(from, to) == 0) {
        ventrix::copy_bounded(out, in, size);
        return out;
    }

    // One iconv call over the whole text and its NUL: it succeeds only when
    // everything fits, and nothing is retried with a larger buffer.
    size_t in_left = strlen(in) + 1;
    size_t out_left = static_cast<size_t>(size);
    out[0] = '\0';
    const iconv_t handle = iconv_open(to, from);
    if (!ventrix::iconv_valid(handle)) return nullptr;

    Ventrix_log("Converting string from codepage: [%s] to codepage [%s]\n", from, to);
    char *in_cursor = const_cast<char *>(in);
    char *out_cursor = out;
    const size_t converted = iconv(handle, &in_cursor, &in_left, &out_cursor, &out_left);
    const int conversion_errno = errno;
    out[size - 1] = '\0';
    char *result = out;
    if (converted == static_cast<size_t>(-1)) {
        Ventrix_log("There was a conversion error during string codepage conversion.  iconv return code: [%d].   "
                    "errno: [%d]\n",
                    static_cast<int>(converted), conversion_errno);
        result = nullptr;
    }
    iconv_close(handle);
    return result;
}

}  // extern "C"
