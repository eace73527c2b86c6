// The crossings between JNI's modified UTF-8, standard UTF-8 and the UTF-16
// of a Java string.
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string standard(const std::string &modified, size_t size = 64) {
    char out[64];
    EXPECT_TRUE(ventrix::standard_utf8_from_modified(out, size, modified.c_str()));
    return out;
}

std::string in_place(std::string text) {
    text.push_back('\0');
    const size_t length = ventrix::standard_utf8_in_place(&text[0], text.size() - 1);
    EXPECT_EQ('\0', text[length]);
    return text.substr(0, length);
}

std::u16string utf16(const std::string &bytes) {
    std::u16string out(bytes.size(), u'?');
    const size_t units = ventrix::utf16_from_bytes(reinterpret_cast<jchar *>(&out[0]), bytes.data(), bytes.size());
    EXPECT_EQ(units, ventrix::utf16_units(bytes.data(), bytes.size()));
    EXPECT_LE(units, bytes.size());
    out.resize(units);
    return out;
}

TEST(ModifiedUtf8, SurrogatePairsBecomeFourByteSequences) {
    const std::pair<std::string, std::string> cases[] = {
        // U+1F600 as JNI writes it: ED A0 BD, ED B8 80.
        {"a\xED\xA0\xBD\xED\xB8\x80z", "a\xF0\x9F\x98\x80z"},
        // Ordinary text, two- and three-byte characters pass unchanged.
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        // A lone half, and JNI's form of an embedded NUL, are kept as they are.
        {"\xED\xA0\xBDx", "\xED\xA0\xBDx"},
        {"a\xC0\x80" "b", "a\xC0\x80" "b"},
        // A low half before a high one is no pair.
        {"\xED\xB8\x80\xED\xA0\xBD", "\xED\xB8\x80\xED\xA0\xBD"},
        {"\xED\xA0\xBD\xED\xB8\x80\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.second, standard(c.first));
        EXPECT_EQ(c.second, in_place(c.first));
    }
}

TEST(ModifiedUtf8, ReportsATextThatDoesNotFitAndNeverCutsASequence) {
    char out[4];
    EXPECT_FALSE(ventrix::standard_utf8_from_modified(out, sizeof out, "abcd"));
    EXPECT_STREQ("abc", out);
    EXPECT_FALSE(ventrix::standard_utf8_from_modified(out, sizeof out, "a\xED\xA0\xBD\xED\xB8\x80"));
    EXPECT_STREQ("a", out);
}

TEST(ModifiedUtf8, InPlaceReadsNothingPastTheLength) {
    // A high half whose low half would lie beyond the length stays as it is.
    std::string text = "x\xED\xA0\xBD\xED\xB8\x80";
    EXPECT_EQ(4u, ventrix::standard_utf8_in_place(&text[0], 4));
    EXPECT_EQ(std::string("x\xED\xA0\xBD\0\xB8\x80", 7), text);
}

TEST(Utf16, AnyBytesBecomeValidUtf16) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"plain", u"plain"},
        {"", u""},
        {"caf\xC3\xA9", u"caf\u00e9"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},                 // supplementary: a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xE9t\xE9", u"\uFFFDt\uFFFD"},                     // ISO-8859-1 bytes: U+FFFD each
        {"\xC0\x80", u"\uFFFD\uFFFD"},                       // overlong NUL
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},             // overlong slash
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},             // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},   // above U+10FFFF
        {"ab\xC3", u"ab\uFFFD"},                             // cut in the middle of a character
        {"\xE2\x82", u"\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // bytes counted, not terminated
    };
    for (const auto &c : cases) EXPECT_EQ(c.second, utf16(c.first)) << c.first;
}

TEST(Utf16, ASequenceIsReadOnlyWithinTheLength) {
    const std::string text = "\xC3\xA9";
    std::u16string out(2, u'?');
    EXPECT_EQ(1u, ventrix::utf16_from_bytes(reinterpret_cast<jchar *>(&out[0]), text.data(), 1));
    EXPECT_EQ(u'\uFFFD', out[0]);
}

// What a text is as UTF-8 decides how it goes back to Java: as it stands
// (NewStringUTF), decoded here (a supplementary character), or by the JVM.
TEST(Utf8Form, ValidBmpSupplementaryOrInvalid) {
    using ventrix::Utf8Form;
    const struct {
        std::string bytes;
        Utf8Form form;
    } cases[] = {
        {"", Utf8Form::bmp},
        {"plain ascii, more than a word long", Utf8Form::bmp},
        {"caf\xC3\xA9", Utf8Form::bmp},
        {"\xC3\xA9", Utf8Form::bmp},                   // fewer than three bytes left
        {"\xE4\xB8\xAD\xE6\x96\x87", Utf8Form::bmp},
        {"\xE0\xA0\x80", Utf8Form::bmp},              // the first 3-byte character
        {"\xED\x9F\xBF", Utf8Form::bmp},              // the last before the surrogates
        {"\xEE\x80\x80x", Utf8Form::bmp},             // private use
        {"aaaaaaaa\xF0\x9F\x98\x80", Utf8Form::supplementary},
        {"\xF4\x8F\xBF\xBF", Utf8Form::supplementary},
        {"\xE0\x80\xAF", Utf8Form::invalid},          // overlong
        {"\xC1\xBF", Utf8Form::invalid},
        {"\xED\xA0\x80", Utf8Form::invalid},          // an encoded surrogate
        {"\xE4\xB8x", Utf8Form::invalid},               // cut, then ASCII
        {"\xC3x\xA9", Utf8Form::invalid},
        {"\xE4\xB8", Utf8Form::invalid},                // cut at the end
        {"\xF4\x90\x80\x80", Utf8Form::invalid},      // above U+10FFFF
        {"\x80", Utf8Form::invalid},
        {"\xFF", Utf8Form::invalid},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(static_cast<int>(c.form), static_cast<int>(ventrix::utf8_form(c.bytes.data(), c.bytes.size())))
            << c.bytes;
    }
    // Only the given length counts.
    EXPECT_EQ(static_cast<int>(Utf8Form::invalid), static_cast<int>(ventrix::utf8_form("\xC3\xA9", 1)));
}

}  // namespace
