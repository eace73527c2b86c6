// What the crossing assumes of each codeset, held to what iconv does: the
// quick way takes ASCII text as it is where ASCII stands for itself, and the
// UTF-8 bytes of a text stand in for it only where they cannot collide.
#include "core/codesets.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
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

TEST(Codesets, EveryCodesetWhereAsciiStandsForItselfKeepsItBothWays) {
    const char *const candidates[] = {
        "ANSI_X3.4-1968", "UTF-8",       "ISO-8859-1",  "ISO-8859-2", "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",
        "ISO-8859-6",     "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14",
        "ISO-8859-15",    "ISO-8859-16", "KOI8-R",      "KOI8-U",     "CP1251",      "CP1255",      "EUC-JP",
        "EUC-KR",         "EUC-TW",      "GB2312",      "GBK",        "GB18030",     "BIG5",        "BIG5-HKSCS",
        "TIS-620",        "US-ASCII",
    };
    const std::string ascii = all_ascii();
    int checked = 0;
    for (const char *codeset : candidates) {
        EXPECT_TRUE(ventrix::ascii_stands_for_itself(codeset)) << codeset;
        std::string there, back;
        // A codeset whose converter is not installed cannot be checked here;
        // the quick way is still safe for it, since the bytes are the same
        // the UTF-8 fallback would use.
        if (!convert("UTF-8", codeset, ascii, there)) continue;
        ASSERT_TRUE(convert(codeset, "UTF-8", ascii, back)) << codeset;
        EXPECT_EQ(ascii, there) << "UTF-8 to " << codeset;
        EXPECT_EQ(ascii, back) << codeset << " to UTF-8";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(Codesets, CodesetsThatDoNotKeepAsciiAreNotListed) {
    for (const char *codeset : {"UTF-16", "UTF-32", "UCS-2", "UCS-4", "UTF-7", "IBM037", "IBM500", "SJIS",
                                "SHIFT_JIS", "ISO-2022-JP", "TCVN5712-1", "VISCII", "utf8", "iso-8859-1", ""}) {
        EXPECT_FALSE(ventrix::ascii_stands_for_itself(codeset)) << codeset;
    }
}

TEST(Codesets, PassThroughNamesAreMatchedExactly) {
    for (const char *codeset : {"C", "POSIX", "UTF-8", "ASCII"}) EXPECT_TRUE(ventrix::is_pass_through(codeset));
    for (const char *codeset : {"utf8", "UTF8", "utf-8", "c", "CC", "POSIX.1", "ASCII-7", "ANSI_X3.4-1968", ""}) {
        EXPECT_FALSE(ventrix::is_pass_through(codeset)) << codeset;
    }
}

// Where a byte above 0x7F is no character, the UTF-8 bytes of a text name no
// other text; in every other codeset of the list they may.
TEST(Codesets, Utf8CannotCollideOnlyWhereHighBytesHaveNoReading) {
    for (const char *codeset : {"C", "POSIX", "UTF-8", "ASCII", "ANSI_X3.4-1968", "US-ASCII"}) {
        EXPECT_TRUE(ventrix::utf8_cannot_collide(codeset)) << codeset;
    }
    // The UTF-8 bytes of e acute, C3 A9, read as a text of each codeset.
    for (const char *codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1251", "GB18030", "GBK", "EUC-JP",
                                "BIG5"}) {
        EXPECT_FALSE(ventrix::utf8_cannot_collide(codeset)) << codeset;
        std::string decoded;
        ASSERT_TRUE(convert(codeset, "UTF-8", "\xC3\xA9", decoded)) << codeset;
        EXPECT_NE("\xC3\xA9", decoded) << codeset << " reads the bytes as another text";
    }
    // A name the library does not know is taken as one where they may collide.
    for (const char *codeset : {"utf8", "ISO8859-1", ""}) EXPECT_FALSE(ventrix::utf8_cannot_collide(codeset));
    // Where they cannot collide, iconv refuses them.
    std::string decoded;
    EXPECT_FALSE(convert("ANSI_X3.4-1968", "UTF-8", "\xC3\xA9", decoded));
}

TEST(Codesets, FactsInOnePassAgreeWithEachQuestion) {
    for (const char *codeset : {"C", "POSIX", "UTF-8", "ASCII", "ANSI_X3.4-1968", "US-ASCII", "ISO-8859-1", "GB18030",
                                "BIG5-HKSCS", "TIS-620", "utf8", "SJIS", ""}) {
        const ventrix::CodesetFacts facts = ventrix::codeset_facts(codeset);
        EXPECT_EQ(ventrix::is_pass_through(codeset), facts.pass_through) << codeset;
        EXPECT_EQ(ventrix::ascii_stands_for_itself(codeset) || facts.pass_through, facts.ascii_stands_for_itself)
            << codeset;
        EXPECT_EQ(ventrix::utf8_cannot_collide(codeset), facts.utf8_cannot_collide) << codeset;
    }
}

}  // namespace
