// What the library assumes of codesets by name, held to what iconv does:
// where the crossing lets iconv write for the JVM's charset (character by
// character checked against the JVM), iconv writes each character on its
// own; and the exported converters' pass-through names.
#include "core/codesets.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every ASCII character but NUL.
std::string all_ascii() {
    std::string text;
    for (int c = 1; c < 0x80; ++c) text += static_cast<char>(c);
    return text;
}

// text converted from one codeset to another by iconv; false when the
// conversion cannot be opened (the codeset is not installed) or fails.
bool convert(const char *from, const char *to, const std::string &text, std::string &out) {
    const iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buffer(4 * text.size() + 16);
    char *in = const_cast<char *>(text.data());
    size_t in_left = text.size();
    char *cursor = buffer.data();
    size_t out_left = buffer.size();
    const bool done = iconv(handle, &in, &in_left, &cursor, &out_left) != static_cast<size_t>(-1);
    iconv_close(handle);
    out.assign(buffer.data(), static_cast<size_t>(cursor - buffer.data()));
    return done;
}

// The UTF-8 of code point c.
std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Where iconv stands in for the JVM's charset, a text's bytes are its
// characters' bytes one after another: every character iconv writes, each
// after every other of a sample (combining marks among them), and ASCII as
// it is.
TEST(Codesets, WhereIconvStandsInItWritesEachCharacterOnItsOwn) {
    const char *const listed[] = {
        "ISO-8859-15", "ISO-8859-2", "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6", "ISO-8859-7",
        "ISO-8859-8",  "ISO-8859-9", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-16", "KOI8-R",
        "KOI8-U",      "CP1251",     "EUC-JP",      "EUC-KR",      "EUC-TW",      "GB2312",      "GBK",
        "GB18030",     "BIG5",       "TIS-620",
    };
    const std::string ascii = all_ascii();
    const char32_t followers[] = {U'a', U'\u00e9', U'\u0300', U'\u0301', U'\u0304', U'\u030c', U'\u05bc',
                                  U'\u4e2d', U'\u3099', U'\U00020087'};
    for (const char *codeset : listed) {
        EXPECT_TRUE(ventrix::iconv_writes_each_character(codeset)) << codeset;
        std::string there;
        ASSERT_TRUE(convert("UTF-8", codeset, ascii, there)) << codeset;
        EXPECT_EQ(ascii, there) << "UTF-8 to " << codeset;
        std::vector<std::pair<char32_t, std::string>> written;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000) continue;
            std::string bytes;
            if (convert("UTF-8", codeset, utf8_of(c), bytes)) written.emplace_back(c, bytes);
        }
        for (const auto &[c, bytes] : written) {
            for (char32_t next : followers) {
                std::string alone, both;
                if (!convert("UTF-8", codeset, utf8_of(next), alone)) continue;
                ASSERT_TRUE(convert("UTF-8", codeset, utf8_of(c) + utf8_of(next), both)) << codeset;
                ASSERT_EQ(bytes + alone, both) << codeset << ": U+" << std::hex << static_cast<unsigned>(c)
                                               << " before U+" << static_cast<unsigned>(next);
            }
        }
    }
}

// glibc composes there: E with circumflex and a macron after it are one
// character of BIG5-HKSCS.  And the names of codesets the JDK keeps no
// table of, or that shift, are not listed.
TEST(Codesets, CodesetsThatComposeOrShiftAreNotListed) {
    std::string alone, both, mark;
    ASSERT_TRUE(convert("UTF-8", "BIG5-HKSCS", "\xC3\x8A", alone));
    ASSERT_TRUE(convert("UTF-8", "BIG5-HKSCS", "\xC3\x8A\xCC\x84", both));
    EXPECT_FALSE(convert("UTF-8", "BIG5-HKSCS", "\xCC\x84", mark)) << "the macron alone has no form";
    EXPECT_EQ("\x88\x62", both);
    EXPECT_EQ("", alone) << "the letter is held back for a mark that may follow";
    for (const char *codeset : {"BIG5-HKSCS", "CP1255", "CP1258", "UTF-16", "UTF-7", "SJIS", "ISO-2022-JP", "TCVN5712-1",
                                "ARMSCII-8", "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", "gb18030", ""}) {
        EXPECT_FALSE(ventrix::iconv_writes_each_character(codeset)) << codeset;
    }
}

TEST(Codesets, PassThroughNamesAreMatchedExactly) {
    for (const char *codeset : {"C", "POSIX", "UTF-8", "ASCII"}) EXPECT_TRUE(ventrix::is_pass_through(codeset));
    for (const char *codeset : {"utf8", "UTF8", "utf-8", "c", "CC", "POSIX.1", "ASCII-7", "ANSI_X3.4-1968", ""}) {
        EXPECT_FALSE(ventrix::is_pass_through(codeset)) << codeset;
    }
}

}  // namespace
