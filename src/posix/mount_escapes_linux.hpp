// The escapes Linux writes in its mount tables (/proc/self/mounts and
// mountinfo): a blank, tab, newline and backslash of a field as \040,
// \011, \012 and \134.  One decoder for every reader of those tables.
#pragma once

#include <cstddef>
#include <cstring>

namespace ventrix {

// The escapes the kernel writes, and what each stands for.
inline char escaped_byte(const char *escape) {
    static const struct {
        char digits[3];
        char byte;
    } ESCAPES[] = {{{'0', '4', '0'}, ' '}, {{'0', '1', '1'}, '\t'}, {{'0', '1', '2'}, '\n'}, {{'1', '3', '4'}, '\\'}};
    for (const auto &e : ESCAPES) {
        if (std::memcmp(escape, e.digits, 3) == 0) return e.byte;
    }
    return '\0';
}

// Decodes \040, \011, \012 and \134 in place, once; any other backslash
// stays as it is.  Answers the decoded length.
inline std::size_t decode_escapes(char *text, std::size_t length) {
    char *out = text;
    const char *in = text;
    const char *const end = text + length;
    while (const auto *backslash = static_cast<const char *>(std::memchr(in, '\\', end - in))) {
        const std::size_t plain = static_cast<std::size_t>(backslash - in);
        if (out != in) std::memmove(out, in, plain);
        out += plain;
        in = backslash;
        const char byte = end - in >= 4 ? escaped_byte(in + 1) : '\0';
        if (byte != '\0') {
            *out++ = byte;
            in += 4;
        } else {
            *out++ = *in++;
        }
    }
    const std::size_t rest = static_cast<std::size_t>(end - in);
    if (out != in) std::memmove(out, in, rest);
    return static_cast<std::size_t>(out + rest - text);
}

}  // namespace ventrix
