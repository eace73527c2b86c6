#include "reference.hpp"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace fuzz {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool is_high(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void put_code_point(std::string &out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string modified_utf8(const Utf16 &text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit == 0) {
            out += "\xC0\x80";
        } else {
            put_code_point(out, unit);
        }
    }
    return out;
}

bool decode_modified_utf8(const char *bytes, std::size_t length, Utf16 &text) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    text.clear();
    std::size_t i = 0;
    while (i < length) {
        const unsigned char b0 = p[i];
        if (b0 == 0) return false;  // the terminator is not part of the text
        if (b0 < 0x80) {
            text += static_cast<char16_t>(b0);
            i += 1;
        } else if (b0 >= 0xC0 && b0 <= 0xDF) {
            if (i + 1 >= length || !is_continuation(p[i + 1])) return false;
            const std::uint32_t code = ((b0 & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            if (code < 0x80 && code != 0) return false;  // overlong, but for C0 80
            text += static_cast<char16_t>(code);
            i += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            if (i + 2 >= length || !is_continuation(p[i + 1]) || !is_continuation(p[i + 2])) return false;
            const std::uint32_t code = ((b0 & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            if (code < 0x800) return false;
            text += static_cast<char16_t>(code);
            i += 3;
        } else {
            return false;  // a continuation byte, or a 4-byte form
        }
    }
    return true;
}

bool well_formed(const Utf16 &text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_high(text[i])) {
            if (i + 1 >= text.size() || !is_low(text[i + 1])) return false;
            ++i;
        } else if (is_low(text[i])) {
            return false;
        }
    }
    return true;
}

std::string fallback_utf8(const Utf16 &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == 0) {
            out += "\xC0\x80";
        } else if (is_high(unit) && i + 1 < text.size() && is_low(text[i + 1])) {
            put_code_point(out, 0x10000u + ((static_cast<std::uint32_t>(unit - 0xD800) << 10) | (text[i + 1] - 0xDC00u)));
            ++i;
        } else {
            put_code_point(out, unit);
        }
    }
    return out;
}

bool decode_utf8(const std::string &bytes, Utf16 &text) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t length = bytes.size();
    text.clear();
    std::size_t i = 0;
    while (i < length) {
        const unsigned char b0 = p[i];
        std::uint32_t code;
        std::size_t n;
        if (b0 < 0x80) {
            code = b0;
            n = 1;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            code = b0 & 0x1Fu;
            n = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            code = b0 & 0x0Fu;
            n = 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            code = b0 & 0x07u;
            n = 4;
        } else {
            return false;
        }
        if (i + n > length) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if (!is_continuation(p[i + k])) return false;
            code = (code << 6) | (p[i + k] & 0x3Fu);
        }
        if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        i += n;
    }
    return true;
}

bool convert(const std::string &in, const char *from, const char *to, std::string &out) {
    const iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buffer(4 * in.size() + 16);
    char *in_cursor = const_cast<char *>(in.data());
    std::size_t in_left = in.size();
    char *out_cursor = buffer.data();
    std::size_t out_left = buffer.size();
    bool ok = iconv(handle, &in_cursor, &in_left, &out_cursor, &out_left) != static_cast<std::size_t>(-1);
    if (ok) ok = iconv(handle, nullptr, nullptr, &out_cursor, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(handle);
    if (!ok) return false;
    out.assign(buffer.data(), static_cast<std::size_t>(out_cursor - buffer.data()));
    return true;
}

std::string codeset() {
    const char *name = nl_langinfo(CODESET);
    return name != nullptr ? name : "";
}

bool is_pass_through(const std::string &codeset) {
    return codeset == "UTF-8" || codeset == "C" || codeset == "POSIX" || codeset == "ASCII";
}

bool is_ascii_codeset(const std::string &codeset) { return codeset == "ANSI_X3.4-1968"; }

NativeForm native_form(const Utf16 &text) {
    if (!well_formed(text)) return {NativeForm::ill_formed, fallback_utf8(text)};
    const std::string utf8 = fallback_utf8(text);
    if (text.find(u'\0') != Utf16::npos) return {NativeForm::unwritable, utf8};
    std::string set = codeset();
    if (is_pass_through(set)) return {NativeForm::written, utf8};
    if (set.empty()) set = "ISO-8859-1";
    // The C locale's: ASCII as it is, any other text as its UTF-8 bytes,
    // which name nothing there.
    if (is_ascii_codeset(set)) {
        const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
        return {ascii ? NativeForm::written : NativeForm::fallback, utf8};
    }
    // Written only when the bytes read back as the very text: iconv drops
    // some characters (tag characters into ISO-8859-1) and reports success.
    std::string native;
    std::string back;
    if (convert(utf8, "UTF-8", set.c_str(), native) && convert(native, set.c_str(), "UTF-8", back) && back == utf8) {
        return {NativeForm::written, native};
    }
    return {NativeForm::unwritable, utf8};
}

bool text_of_native(const std::string &native, Utf16 &text) {
    std::string set = codeset();
    if (is_pass_through(set)) return decode_utf8(native, text);
    if (set.empty()) set = "ISO-8859-1";
    std::string utf8;
    if (convert(native, set.c_str(), "UTF-8", utf8)) return decode_utf8(utf8, text);
    // The C locale's fallback: bytes it cannot read are taken as UTF-8.
    return is_ascii_codeset(set) && decode_utf8(native, text);
}

std::string escaped(const std::string &bytes) {
    std::string out;
    char hex[8];
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::string escaped(const Utf16 &text) {
    std::string out;
    char hex[12];
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F && unit != '\\') {
            out += static_cast<char>(unit);
        } else {
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
            out += hex;
        }
    }
    return out;
}

}  // namespace fuzz
