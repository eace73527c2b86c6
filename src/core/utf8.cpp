// Modified UTF-8 (what JNI speaks) and standard UTF-8 (what the file system
// and iconv speak) differ in one way that matters here: a character above
// U+FFFF is two 3-byte surrogate halves in the first and one 4-byte sequence
// in the second.  These helpers translate, and decode whatever bytes the
// system hands back into the UTF-16 of a valid Java string.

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

// The code point of the valid sequence of n bytes at p.
std::uint32_t decode(const unsigned char *p, std::size_t n) {
    switch (n) {
    case 1:
        return p[0];
    case 2:
        return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3:
        return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default:
        return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    }
}

// The supplementary character of a surrogate pair at p, as JNI writes it.
std::uint32_t pair_code(const unsigned char *p) {
    const std::uint32_t high = ((p[1] & 0x0Fu) << 6) | (p[2] & 0x3Fu);
    const std::uint32_t low = ((p[4] & 0x0Fu) << 6) | (p[5] & 0x3Fu);
    return 0x10000u + ((high << 10) | low);
}

void encode_four(std::uint32_t code, unsigned char (&out)[4]) {
    out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
}

// Walks bytes as UTF-8, handing each UTF-16 unit to sink: a valid sequence
// gives its character (two units above U+FFFF), any other byte U+FFFD.  A
// sequence is valid only within the length bytes.
template <typename Sink>
void for_each_unit(const char *bytes, std::size_t length, Sink sink) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const end = p + length;
    while (p < end) {
        const std::size_t room = static_cast<std::size_t>(end - p);
        if (p[0] < 0x80) {
            sink(static_cast<jchar>(p[0]));
            ++p;
            continue;
        }
        // valid_sequence_length reads up to four bytes: only within the text,
        // through a copy only near its end.
        unsigned char window[4] = {0, 0, 0, 0};
        const unsigned char *sequence = p;
        if (room < 4) {
            std::memcpy(window, p, room);
            sequence = window;
        }
        std::size_t n = valid_sequence_length(sequence);
        if (n == 0) {
            sink(static_cast<jchar>(0xFFFD));
            n = 1;
        } else {
            const std::uint32_t code = decode(sequence, n);
            if (code < 0x10000u) {
                sink(static_cast<jchar>(code));
            } else {
                sink(static_cast<jchar>(0xD800u + ((code - 0x10000u) >> 10)));
                sink(static_cast<jchar>(0xDC00u + ((code - 0x10000u) & 0x3FFu)));
            }
        }
        p += n;
    }
}

}  // namespace

bool standard_utf8_from_modified(char *out, std::size_t out_size, const char *modified) {
    const auto *p = reinterpret_cast<const unsigned char *>(modified);
    std::size_t used = 0;
    bool fits = true;
    while (*p != 0) {
        if (is_high_surrogate(p) && is_low_surrogate(p + 3)) {
            unsigned char sequence[4];
            encode_four(pair_code(p), sequence);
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

std::size_t standard_utf8_in_place(char *text, std::size_t length) {
    auto *p = reinterpret_cast<unsigned char *>(text);
    std::size_t read = 0;
    std::size_t written = 0;
    while (read < length) {
        // A pair's six bytes lie within the text: both halves end before its NUL.
        if (read + 6 <= length && is_high_surrogate(p + read) && is_low_surrogate(p + read + 3)) {
            unsigned char sequence[4];
            encode_four(pair_code(p + read), sequence);
            std::memcpy(p + written, sequence, 4);
            written += 4;
            read += 6;
        } else {
            p[written++] = p[read++];
        }
    }
    p[written] = '\0';
    return written;
}

Utf8Form utf8_form(const char *bytes, std::size_t length) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    Utf8Form form = Utf8Form::bmp;
    std::size_t i = 0;
    while (i < length) {
        // ASCII a word at a time, then a byte at a time up to the next
        // sequence.
        while (i + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080u) != 0) break;
            i += 8;
        }
        while (i < length && p[i] < 0x80) ++i;
        // Sequences one after another, as long as they follow each other;
        // read in place while four bytes remain, through a copy near the end.
        while (i < length && p[i] >= 0x80) {
            const std::size_t room = length - i;
            const unsigned char lead = p[i];
            // The 2- and 3-byte sequences of most non-ASCII text, tested in
            // place.
            if (room >= 3 && lead >= 0xC2 && lead <= 0xDF) {
                if ((p[i + 1] & 0xC0) != 0x80) return Utf8Form::invalid;
                i += 2;
                continue;
            }
            if (room >= 3 && lead >= 0xE1 && lead <= 0xEC) {
                if ((p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return Utf8Form::invalid;
                i += 3;
                continue;
            }
            unsigned char window[4] = {0, 0, 0, 0};
            const unsigned char *sequence = p + i;
            if (room < 4) {
                std::memcpy(window, p + i, room);
                sequence = window;
            }
            const std::size_t n = valid_sequence_length(sequence);
            if (n == 0) return Utf8Form::invalid;
            if (n == 4) form = Utf8Form::supplementary;
            i += n;
        }
    }
    return form;
}

std::size_t modified_utf8_from_utf16(char *out, const jchar *units, std::size_t count) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned unit = units[i];
        if (unit != 0 && unit < 0x80) {
            out[used++] = static_cast<char>(unit);
        } else if (unit < 0x800) {
            out[used++] = static_cast<char>(0xC0 | (unit >> 6));
            out[used++] = static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out[used++] = static_cast<char>(0xE0 | (unit >> 12));
            out[used++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out[used++] = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    out[used] = '\0';
    return used;
}

std::size_t utf16_units(const char *bytes, std::size_t length) {
    std::size_t units = 0;
    for_each_unit(bytes, length, [&](jchar) { ++units; });
    return units;
}

std::size_t utf16_from_bytes(jchar *out, const char *bytes, std::size_t length) {
    std::size_t units = 0;
    for_each_unit(bytes, length, [&](jchar unit) { out[units++] = unit; });
    return units;
}

}  // namespace ventrix
