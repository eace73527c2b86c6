// Internal side of the string crossings: what the exported converters do,
// plus what every native needs and the exported form cannot say (whether the
// native text was cut) and the safe way back to a Java string.
#pragma once

#include "ventrix.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ventrix {

enum class TextStatus {
    complete,     // the buffer holds the whole native form
    cut,          // the native form needed more than size - 1 bytes
    unavailable,  // the JVM could not supply the text; its exception is pending
};

// How a copied text fills the rest of a buffer.  The exported functions copy
// with strncpy, which zero-fills to the end as their callers may expect; a
// buffer of the library's own needs only the text and its NUL.
enum class Fill {
    padded,
    text_only,
};

// A copy bounded by the buffer, with strncpy, NUL in its last byte: a longer
// text keeps its first size - 1 bytes.
void copy_bounded(char *out, const char *in, int size);

// The length bytes of in and a NUL, or its first size - 1 bytes and a NUL;
// NUL in the last byte either way, the rest filled as fill says.  Answers
// whether the text was cut.
bool copy_text(char *out, const char *in, std::size_t length, int size, Fill fill);

// Ventrix_GetNativeStringFromJString, telling whether the text came out whole.
TextStatus native_text_from_jstring(JNIEnv *env, char *buffer, jstring string, int size, Fill fill = Fill::padded);

// True when the length bytes of text are all ASCII (below 0x80).
inline bool is_ascii(const char *text, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        if ((word & 0x8080808080808080u) != 0) return false;
    }
    for (; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0x80) != 0) return false;
    }
    return true;
}

// True for a codeset in which every ASCII character is the same single byte
// as in ASCII, both ways: an ASCII text converts to itself from and to UTF-8.
bool ascii_is_identity(const char *codeset);

// With both trace switches off, nothing of a conversion between UTF-8 and the
// native codeset shows but its result, and for some texts that result is
// known without iconv:
enum class Shortcut {
    none,          // the conversion has to be made
    pass_through,  // the codeset is one whose text is copied unchanged
    ascii,         // the text is ASCII and the codeset one where ASCII stands
                   // for itself: it converts to the same bytes, and were the
                   // conversion not to open, the fallback would copy them too
};
Shortcut conversion_shortcut(const char *text, std::size_t length);

// JNI's modified UTF-8 to standard UTF-8: a surrogate pair (two 3-byte
// halves) becomes one 4-byte sequence; everything else is kept.  Writes at
// most out_size bytes, NUL included, never a partial sequence; returns false
// when the text did not fit.
bool standard_utf8_from_modified(char *out, std::size_t out_size, const char *modified);

// Arbitrary bytes to modified UTF-8 that NewStringUTF accepts: valid UTF-8 is
// kept, a 4-byte sequence becomes its surrogate pair, and every byte that is
// not part of a valid sequence becomes U+FFFD.  Bounded like the above; an
// out_size of 3 * strlen(bytes) + 1 always suffices.
bool modified_utf8_from_bytes(char *out, std::size_t out_size, const char *bytes);

// Native text to the UTF-8 handed to Java: Ventrix_stringConverterToUTF8,
// or the native bytes unchanged, cut to NATIVE_PATH_SIZE - 1, when it fails.
void utf8_for_java(char (&result)[NATIVE_PATH_SIZE], const char *native);

// A Java string from UTF-8 (or any bytes), made valid for NewStringUTF first.
// Null with the JVM's exception pending when the string cannot be made.
jstring new_java_string(JNIEnv *env, const char *utf8);

}  // namespace ventrix
