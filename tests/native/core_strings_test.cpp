// The codepage converters under the three kinds of locale that matter here:
// a pass-through codeset (UTF-8), one iconv must convert to (ISO-8859-1), and
// glibc's C locale, whose codeset "ANSI_X3.4-1968" is not a pass-through name.
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

namespace {

using ventrix_test::in_child_process;
using ventrix_test::ScopedLocale;

// Apart from the trace test at the end, each test checks what the converter returns as well as the
// bytes in the caller's buffer: success hands back the buffer itself, failure hands back NULL. The
// FromUTF8 and ToUTF8 calls find the other codepage through the process locale, so tests that
// convert with them set a locale first and assert its codeset, lest a missing locale look like a
// converter failure. Ventrix_stringConverter is given both codepage names instead. The trace test
// converts in a child process and inspects the lines it wrote.
constexpr int N = NATIVE_PATH_SIZE;

TEST(Converters, PassThroughCodesetCopiesBytesUnchanged) {
    const ScopedLocale utf8("C.UTF-8");
    ASSERT_STREQ("UTF-8", nl_langinfo(CODESET));
    char out[N];
    EXPECT_EQ(out, Ventrix_stringConverterFromUTF8(out, "caf\xC3\xA9 \xF0\x9F\x98\x80", N));
    EXPECT_STREQ("caf\xC3\xA9 \xF0\x9F\x98\x80", out);
    // E9 FF is not valid UTF-8, so getting it back intact shows that the pass-through does no
    // validation.
    EXPECT_EQ(out, Ventrix_stringConverterToUTF8(out, "\xE9\xFF", N));
    EXPECT_STREQ("\xE9\xFF", out);
}

TEST(Converters, Latin1LocaleConvertsBothWays) {
    const ScopedLocale latin1("en_US.ISO-8859-1");
    ASSERT_STREQ("ISO-8859-1", nl_langinfo(CODESET));
    char out[N];
    EXPECT_EQ(out, Ventrix_stringConverterFromUTF8(out, "caf\xC3\xA9", N));
    EXPECT_STREQ("caf\xE9", out);
    EXPECT_EQ(out, Ventrix_stringConverterToUTF8(out, "caf\xE9", N));
    EXPECT_STREQ("caf\xC3\xA9", out);
    // The euro sign has no ISO-8859-1 form.
    EXPECT_EQ(nullptr, Ventrix_stringConverterFromUTF8(out, "\xE2\x82\xAC", N));
}

TEST(Converters, CLocaleGoesThroughIconv) {
    const ScopedLocale c("C");
    ASSERT_STREQ("ANSI_X3.4-1968", nl_langinfo(CODESET));
    char out[N];
    EXPECT_EQ(out, Ventrix_stringConverterFromUTF8(out, "plain", N));
    EXPECT_STREQ("plain", out);
    // ASCII has no form for the character C3 A9, and the byte E9 lies above 0x7F, so both
    // directions fail here although "plain" converts.
    EXPECT_EQ(nullptr, Ventrix_stringConverterFromUTF8(out, "caf\xC3\xA9", N));
    EXPECT_EQ(nullptr, Ventrix_stringConverterToUTF8(out, "caf\xE9", N));
}

TEST(Converters, TextMustFitWithItsNulToConvert) {
    const ScopedLocale latin1("en_US.ISO-8859-1");
    char out[N];
    // N - 1 characters and the NUL fill the buffer exactly. One character more is a failure, not a
    // shortened result.
    const std::string fits(N - 1, 'x');
    const std::string too_long(N, 'x');
    EXPECT_EQ(out, Ventrix_stringConverterFromUTF8(out, fits.c_str(), N));
    EXPECT_EQ(fits, out);
    EXPECT_EQ(nullptr, Ventrix_stringConverterFromUTF8(out, too_long.c_str(), N));
    // 1500 UTF-8 bytes that are 750 ISO-8859-1 bytes fit.
    std::string accents;
    // The bound applies to the converted text: each two-byte C3 A9 shrinks to the single byte E9.
    for (int i = 0; i < 750; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(out, Ventrix_stringConverterFromUTF8(out, accents.c_str(), N));
    EXPECT_EQ(std::string(750, '\xE9'), out);
}

// A copy that is too long still returns the buffer, unlike a conversion, so the return value does
// not reveal the cut. Here N + 10 bytes go in and N - 1 remain before the NUL.
TEST(Converters, PassThroughCopyIsCutToSizeMinusOne) {
    const ScopedLocale utf8("C.UTF-8");
    char out[N];
    const std::string too_long(N + 10, 'y');
    EXPECT_EQ(out, Ventrix_stringConverterFromUTF8(out, too_long.c_str(), N));
    EXPECT_EQ(std::string(N - 1, 'y'), out);
}

TEST(Converters, NullTextOrBufferGivesNullAndWritesNothing) {
    char out[8] = "intact";
    EXPECT_EQ(nullptr, Ventrix_stringConverterToUTF8(out, nullptr, 8));
    EXPECT_EQ(nullptr, Ventrix_stringConverterFromUTF8(out, nullptr, 8));
    EXPECT_EQ(nullptr, Ventrix_stringConverter(out, nullptr, 8, "UTF-8", "ISO-8859-1"));
    EXPECT_EQ(nullptr, Ventrix_stringConverter(nullptr, "x", 8, "UTF-8", "ISO-8859-1"));
    EXPECT_STREQ("intact", out);
}

TEST(Converters, EqualOrNullNamesCopyWithoutConversion) {
    char out[N];
    // Not valid in either codepage: a conversion would fail, a copy does not.
    EXPECT_EQ(out, Ventrix_stringConverter(out, "\xFF\xC3", N, "UTF-8", "UTF-8"));
    EXPECT_STREQ("\xFF\xC3", out);
    // Two null names count as equal, so this too is a plain copy.
    EXPECT_EQ(out, Ventrix_stringConverter(out, "\xFF\xC3", N, nullptr, nullptr));
    EXPECT_STREQ("\xFF\xC3", out);
    // NULL stands for ISO-8859-1 on either side.
    EXPECT_EQ(out, Ventrix_stringConverter(out, "\xE9", N, nullptr, "UTF-8"));
    EXPECT_STREQ("\xC3\xA9", out);
}

// The old text is cleared even though no conversion can start, whereas a null argument leaves the
// buffer untouched.
TEST(Converters, UnknownCodepageLeavesTheEmptyText) {
    char out[N] = "old";
    EXPECT_EQ(nullptr, Ventrix_stringConverter(out, "x", N, "UTF-8", "NO-SUCH-CODEPAGE"));
    EXPECT_STREQ("", out);
}

TEST(Converters, FailedConversionKeepsTheConvertedPartAndTerminates) {
    char out[N];
    // The filler makes bytes the converter never wrote recognisable.
    memset(out, 'z', sizeof out);
    EXPECT_EQ(nullptr, Ventrix_stringConverter(out, "ab\xE2\x82\xAC", N, "UTF-8", "ISO-8859-1"));
    EXPECT_EQ('a', out[0]);
    EXPECT_EQ('b', out[1]);
    // The NUL goes in the last byte of the buffer, not after the converted part. Read as a string,
    // the buffer is "ab" followed by filler, so only the NULL result tells a caller that the text
    // is unusable.
    EXPECT_EQ('z', out[2]);
    EXPECT_EQ('\0', out[N - 1]);
}

// With both traces on, a conversion that reaches iconv and fails writes its
// lines in this order.
TEST(Converters, TraceOfAFailingConversion) {
    // The second function prepares the child before the first one runs. A separate process is
    // needed because a switch, once on, stays on and would affect other tests.
    const std::string out = in_child_process(
        [] {
            setlocale(LC_ALL, "en_US.ISO-8859-1");
            char buffer[N];
            Ventrix_stringConverterFromUTF8(buffer, "\xE2\x82\xAC", N);
        },
        [] {
            setenv("__JNI_VENTRIX_DEBUG", "1", 1);
            setenv("__JNI_VENTRIX_ENTRYEXIT", "1", 1);
            // The variables take effect only when this call reads them, so it must follow both
            // setenv calls.
            Ventrix_log_init_dbg();
        });
    const char *expected[] = {
        "> entering: [Ventrix_stringConverterFromUTF8]\n",
        "Converting to charset: [ISO-8859-1]\n",
        "> entering: [Ventrix_stringConverter]\n",
        "Converting to charset: [ISO-8859-1]\n",
        "Converting string from codepage: [UTF-8] to codepage [ISO-8859-1]\n",
        "There was a conversion error during string codepage conversion.  iconv return code: [-1].   errno: [84]\n",
        "< exiting: [Ventrix_stringConverter]\n",
        "< exiting: [Ventrix_stringConverterFromUTF8]\n",
    };
    size_t at = 0;
    for (const char *line : expected) {
        // The "]: " closes the line prefix, which ties each match to the start of a message.
        const size_t found = out.find(std::string("]: ") + line, at);
        ASSERT_NE(std::string::npos, found) << "missing in order: " << line << "\n" << out;
        // Moving past the match enforces the order and makes the charset line, which is expected
        // twice, occur twice.
        at = found + 1;
    }
    // The search alone would tolerate extra lines; the newline count rules them out.
    EXPECT_EQ(sizeof expected / sizeof expected[0], static_cast<size_t>(std::count(out.begin(), out.end(), '\n')));
}

}  // namespace
