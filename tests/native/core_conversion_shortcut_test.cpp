// With the trace off, conversions whose result is known are made without
// iconv: a pass-through codeset copies, and ASCII text converts to itself in
// a codeset where ASCII stands for itself.  These tests hold the shortcut to
// what the full conversion gives.
#include "core/test_hooks.hpp"
#include "core/text.hpp"
#include "core/trace.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <iconv.h>
#include <locale.h>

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

TEST(AsciiIdentity, EveryListedCodesetKeepsAsciiBothWays) {
    const char *const candidates[] = {
        "ANSI_X3.4-1968", "UTF-8",       "ISO-8859-1",  "ISO-8859-2", "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",
        "ISO-8859-6",     "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14",
        "ISO-8859-15",    "ISO-8859-16", "KOI8-R",      "KOI8-U",     "CP1251",      "CP1255",      "EUC-JP",
        "EUC-KR",         "EUC-TW",      "GB2312",      "GBK",        "GB18030",     "BIG5",        "BIG5-HKSCS",
        "TIS-620",
    };
    const std::string ascii = all_ascii();
    int checked = 0;
    for (const char *codeset : candidates) {
        EXPECT_TRUE(ventrix::ascii_is_identity(codeset)) << codeset;
        std::string there, back;
        // A codeset whose converter is not installed cannot be checked here;
        // the shortcut is still safe for it, since the fallback copies the
        // same bytes.
        if (!convert("UTF-8", codeset, ascii, there)) continue;
        ASSERT_TRUE(convert(codeset, "UTF-8", ascii, back)) << codeset;
        EXPECT_EQ(ascii, there) << "UTF-8 to " << codeset;
        EXPECT_EQ(ascii, back) << codeset << " to UTF-8";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(AsciiIdentity, CodesetsThatDoNotKeepAsciiAreNotListed) {
    for (const char *codeset : {"UTF-16", "UTF-32", "UCS-2", "UCS-4", "UTF-7", "IBM037", "IBM500", "SJIS",
                                "SHIFT_JIS", "ISO-2022-JP", "TCVN5712-1", "VISCII", "utf8", "iso-8859-1", ""}) {
        EXPECT_FALSE(ventrix::ascii_is_identity(codeset)) << codeset;
    }
}

// Both trace switches on for a scope, their lines captured and dropped.
template <typename F>
void with_trace_on(F body) {
    const bool general = Ventrix_log_is_dbg_enabled() != 0;
    const bool entry_exit = Ventrix_log_is_entryexit_enabled() != 0;
    ventrix::test_hooks::set_trace_switches(true, true);
    ventrix_test::capture_stdout(body);
    ventrix::test_hooks::set_trace_switches(general, entry_exit);
}

TEST(ConversionShortcut, TextForJavaIsWhatTheFullConversionGives) {
    const std::string long_ascii(1100, 'a');
    const std::vector<std::string> texts = {
        "/tmp/plain/file.txt", "", all_ascii(), "caf\xE9", "caf\xC3\xA9", "\xF0\x9F\x98\x80", std::string(1023, 'b'),
        long_ascii,
    };
    for (const char *locale : {"C", "POSIX", "C.UTF-8", "en_US.ISO-8859-1"}) {
        const ventrix_test::ScopedLocale scoped(locale, ventrix_test::ScopedLocale::Missing::allowed);
        if (!scoped.available()) continue;
        for (const std::string &text : texts) {
            char quick[NATIVE_PATH_SIZE];
            char full[NATIVE_PATH_SIZE];
            ASSERT_FALSE(ventrix::any_trace_on());
            ventrix::utf8_for_java(quick, text.c_str());
            with_trace_on([&] { ventrix::utf8_for_java(full, text.c_str()); });
            EXPECT_STREQ(full, quick) << locale << ", a text of " << text.size() << " bytes";
            EXPECT_EQ('\0', quick[NATIVE_PATH_SIZE - 1]);
        }
    }
}

TEST(ConversionShortcut, IsTakenOnlyWithTheTraceOff) {
    const ventrix_test::ScopedLocale scoped("C");
    ASSERT_TRUE(scoped.available());
    EXPECT_EQ(ventrix::Shortcut::ascii, ventrix::conversion_shortcut("abc", 3));
    EXPECT_EQ(ventrix::Shortcut::none, ventrix::conversion_shortcut("caf\xC3\xA9", 5));
    ventrix::Shortcut traced = ventrix::Shortcut::ascii;
    with_trace_on([&] { traced = ventrix::conversion_shortcut("abc", 3); });
    EXPECT_EQ(ventrix::Shortcut::none, traced);
    const ventrix_test::ScopedLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.available());
    EXPECT_EQ(ventrix::Shortcut::pass_through, ventrix::conversion_shortcut("caf\xC3\xA9", 5));
}

}  // namespace
