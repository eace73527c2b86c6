// Reference conversions the fuzz targets judge the library by, written
// independently of it: the encodings JNI and the file system speak, and the
// native form a text should take in the current locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// UTF-16 as a Java string holds it; ill-formed sequences (lone surrogates)
// included.
using Utf16 = std::u16string;

// JNI's modified UTF-8: U+0000 as C0 80, every UTF-16 unit on its own (a
// supplementary character as two 3-byte halves).
std::string modified_utf8(const Utf16 &text);

// Decodes modified UTF-8 as the JVM defines it; false for any byte sequence
// the JVM does not define (a 4-byte form, an overlong form, a stray
// continuation byte, a truncated sequence).
bool decode_modified_utf8(const char *bytes, std::size_t length, Utf16 &text);

// True when text holds no lone surrogate.
bool well_formed(const Utf16 &text);

// Standard UTF-8 of a text; a lone surrogate is written as its 3-byte form
// and U+0000 as C0 80, which is what a Java string's UTF-8 fallback holds.
std::string fallback_utf8(const Utf16 &text);

// Decodes standard UTF-8 strictly (no overlong form, no surrogate, nothing
// above U+10FFFF); false for anything else.
bool decode_utf8(const std::string &bytes, Utf16 &text);

// The whole of in converted by iconv from one codeset to another, shift
// state flushed; false when iconv cannot open or convert it.
bool convert(const std::string &in, const char *from, const char *to, std::string &out);

// The codeset of the current locale, as nl_langinfo reports it ("" for none).
std::string codeset();

// Codesets whose text the library copies unchanged, spelt exactly.
bool is_pass_through(const std::string &codeset);

// The codeset of the C and POSIX locales: non-ASCII bytes have no reading
// in it, so a UTF-8 fallback cannot name another file.
bool is_ascii_codeset(const std::string &codeset);

// How a Java text should reach the file system in the current locale.
struct NativeForm {
    enum Kind {
        written,      // bytes is the text in the locale's codeset
        fallback,     // the codeset cannot write it, but its UTF-8 bytes
                      // cannot collide: bytes is that UTF-8
        unwritable,   // cannot be written without naming another text
        ill_formed,   // a lone surrogate: no codeset writes it
    } kind;
    std::string bytes;
};
NativeForm native_form(const Utf16 &text);

// The text a native byte string reads as in the current locale; false when
// it is not a valid text there (and the library is free to repair it).
bool text_of_native(const std::string &native, Utf16 &text);

// Printable form of bytes for a finding's report.
std::string escaped(const std::string &bytes);
std::string escaped(const Utf16 &text);

}  // namespace fuzz
