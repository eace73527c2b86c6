// Modified UTF-8 (what JNI speaks) and standard UTF-8 (what the file system
// and iconv speak) differ in one way that matters here: a character above
// U+FFFF is two 3-byte surrogate halves in the first and one 4-byte sequence
// in the second.  These helpers translate, and make sure that no byte
// sequence reaches NewStringUTF that it is not defined for.

#include "text.hpp"

#include <cstdint>
#include <cstring>

namespace ventrix {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A surrogate half as modified UTF-8 writes it: ED A0..BF xx.
bool is_high_surrogate(const unsigned char *p) {
    return p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xAF && is_continuation(p[2]);
}
bool is_low_surrogate(const unsigned char *p) {
    return p[0] == 0xED && p[1] >= 0xB0 && p[1] <= 0xBF && is_continuation(p[2]);
}

// Appends n bytes when they fit before the terminator.
bool put(char *out, std::size_t out_size, std::size_t &used, const void *bytes, std::size_t n) {
    if (used + n + 1 > out_size) return false;
    std::memcpy(out + used, bytes, n);
    used += n;
    return true;
}

// Length of the valid UTF-8 sequence at p (1 to 4), or 0 when p starts none.
// Overlong forms, encoded surrogates and values above U+10FFFF are invalid.
std::size_t valid_sequence_length(const unsigned char *p) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return is_continuation(p[1]) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && is_continuation(p[2]) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && is_continuation(p[2]) && is_continuation(p[3]) ? 4 : 0;
    }
    return 0;
}

void encode_surrogate(std::uint32_t unit, unsigned char (&out)[3]) {
    out[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
}

}  // namespace

bool standard_utf8_from_modified(char *out, std::size_t out_size, const char *modified) {
    const auto *p = reinterpret_cast<const unsigned char *>(modified);
    std::size_t used = 0;
    bool fits = true;
    while (*p != 0) {
        if (is_high_surrogate(p) && is_low_surrogate(p + 3)) {
            const std::uint32_t high = ((p[1] & 0x0Fu) << 6) | (p[2] & 0x3Fu);
            const std::uint32_t low = ((p[4] & 0x0Fu) << 6) | (p[5] & 0x3Fu);
            const std::uint32_t code = 0x10000u + ((high << 10) | low);
            const unsigned char sequence[4] = {
                static_cast<unsigned char>(0xF0 | (code >> 18)),
                static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F)),
                static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F)),
                static_cast<unsigned char>(0x80 | (code & 0x3F)),
            };
            if (!(fits = put(out, out_size, used, sequence, 4))) break;
            p += 6;
        } else {
            // Everything else passes as JNI wrote it.  That includes C0 80,
            // JNI's form of an embedded NUL: decoding it would end the path
            // early and name another file.
            if (!(fits = put(out, out_size, used, p, 1))) break;
            ++p;
        }
    }
    if (out_size > 0) out[used] = '\0';
    return fits;
}

bool modified_utf8_from_bytes(char *out, std::size_t out_size, const char *bytes) {
    static const unsigned char REPLACEMENT[3] = {0xEF, 0xBF, 0xBD};
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    std::size_t used = 0;
    bool fits = true;
    while (*p != 0 && fits) {
        const std::size_t length = valid_sequence_length(p);
        if (length == 0) {
            fits = put(out, out_size, used, REPLACEMENT, 3);
            ++p;
        } else if (length < 4) {
            fits = put(out, out_size, used, p, length);
            p += length;
        } else {
            const std::uint32_t code = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                                       ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            unsigned char pair[6];
            unsigned char half[3];
            encode_surrogate(0xD800u + ((code - 0x10000u) >> 10), half);
            std::memcpy(pair, half, 3);
            encode_surrogate(0xDC00u + ((code - 0x10000u) & 0x3FFu), half);
            std::memcpy(pair + 3, half, 3);
            fits = put(out, out_size, used, pair, 6);
            p += 4;
        }
    }
    if (out_size > 0) out[used] = '\0';
    return fits;
}

void utf8_for_java(char (&result)[NATIVE_PATH_SIZE], const char *native) {
    const std::size_t length = std::strlen(native);
    if (conversion_shortcut(native, length) != Shortcut::none) {
        // The copy of a pass-through codeset; for ASCII, what the conversion
        // gives, or when it does not fit, the fallback's cut copy.
        copy_text(result, native, length, NATIVE_PATH_SIZE, Fill::text_only);
        return;
    }
    if (Ventrix_stringConverterToUTF8(result, native, NATIVE_PATH_SIZE) == nullptr) {
        copy_bounded(result, native, NATIVE_PATH_SIZE);
    }
}

jstring new_java_string(JNIEnv *env, const char *utf8) {
    // Up to three bytes out for each byte in: enough for any text that fits
    // a NATIVE_PATH_SIZE buffer.
    char modified[3 * NATIVE_PATH_SIZE];
    // ASCII is valid modified UTF-8 as it stands.
    const std::size_t length = std::strlen(utf8);
    if (length < sizeof modified && is_ascii(utf8, length)) return env->NewStringUTF(utf8);
    modified_utf8_from_bytes(modified, sizeof modified, utf8);
    return env->NewStringUTF(modified);
}

}  // namespace ventrix
