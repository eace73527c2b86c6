// The two crossings between JNI's modified UTF-8 and standard UTF-8.
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string standard(const std::string &modified, size_t size = 64) {
    char out[64];
    EXPECT_TRUE(ventrix::standard_utf8_from_modified(out, size, modified.c_str()));
    return out;
}

std::string for_jni(const std::string &bytes) {
    char out[256];
    EXPECT_TRUE(ventrix::modified_utf8_from_bytes(out, sizeof out, bytes.c_str()));
    return out;
}

TEST(ModifiedUtf8, SurrogatePairsBecomeFourByteSequences) {
    // U+1F600 as JNI writes it: ED A0 BD, ED B8 80.
    EXPECT_EQ("a\xF0\x9F\x98\x80z", standard("a\xED\xA0\xBD\xED\xB8\x80z"));
    // Ordinary text, two- and three-byte characters pass unchanged.
    EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC", standard("caf\xC3\xA9 \xE2\x82\xAC"));
    // A lone half, and JNI's form of an embedded NUL, are kept as they are.
    EXPECT_EQ("\xED\xA0\xBDx", standard("\xED\xA0\xBDx"));
    EXPECT_EQ("a\xC0\x80" "b", standard("a\xC0\x80" "b"));
}

TEST(ModifiedUtf8, ReportsATextThatDoesNotFitAndNeverCutsASequence) {
    char out[4];
    EXPECT_FALSE(ventrix::standard_utf8_from_modified(out, sizeof out, "abcd"));
    EXPECT_STREQ("abc", out);
    EXPECT_FALSE(ventrix::standard_utf8_from_modified(out, sizeof out, "a\xED\xA0\xBD\xED\xB8\x80"));
    EXPECT_STREQ("a", out);
}

TEST(ModifiedUtf8, BytesForJniAreAlwaysValid) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},     // supplementary: a surrogate pair
        {"\xE9t\xE9", "\xEF\xBF\xBDt\xEF\xBF\xBD"},           // ISO-8859-1 bytes: U+FFFD each
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},             // overlong NUL
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
        {"\xF4\x90\x80\x80", std::string(4, ' ').replace(0, 4, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
        {"ab\xC3", "ab\xEF\xBF\xBD"},                         // cut in the middle of a character
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.out, for_jni(c.in)) << c.in;
}

TEST(ModifiedUtf8, ThreeBytesOutPerByteInAlwaysSuffice) {
    const std::string worst(NATIVE_PATH_SIZE - 1, '\xFF');
    char out[3 * NATIVE_PATH_SIZE];
    EXPECT_TRUE(ventrix::modified_utf8_from_bytes(out, sizeof out, worst.c_str()));
    EXPECT_EQ(3 * worst.size(), std::string(out).size());
}

}  // namespace
