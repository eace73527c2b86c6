// Java strings into native text: what every native's path argument goes
// through, under a real JVM.
#include "core/text.hpp"
#include "jvm.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using ventrix::TextStatus;
using ventrix_test::java_string;
using ventrix_test::jni_env;
using ventrix_test::ScopedLocale;

struct Native {
    TextStatus status;
    std::string text;
};

Native native_of(const std::u16string &text) {
    JNIEnv *env = jni_env();
    jstring string = java_string(env, text);
    char buffer[NATIVE_PATH_SIZE];
    const TextStatus status = ventrix::native_text_from_jstring(env, buffer, string, NATIVE_PATH_SIZE);
    env->DeleteLocalRef(string);
    return {status, buffer};
}

TEST(NativeText, Utf8LocaleGivesStandardUtf8) {
    const ScopedLocale utf8("C.UTF-8");
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {u"/tmp/caf\u00e9", "/tmp/caf\xC3\xA9"},
        {u"/tmp/\U0001F600", "/tmp/\xF0\x9F\x98\x80"},  // one 4-byte sequence, not two surrogate halves
    };
    for (const Case &c : cases) {
        const Native n = native_of(c.in);
        EXPECT_EQ(TextStatus::complete, n.status);
        EXPECT_EQ(c.out, n.text);
    }
}

TEST(NativeText, Latin1LocaleConvertsAndFallsBackToUtf8) {
    const ScopedLocale latin1("en_US.ISO-8859-1");
    EXPECT_EQ("caf\xE9", native_of(u"caf\u00e9").text);
    // No ISO-8859-1 form: the UTF-8 bytes are used.
    EXPECT_EQ("\xE2\x82\xAC", native_of(u"\u20ac").text);
    EXPECT_EQ("\xF0\x9F\x98\x80", native_of(u"\U0001F600").text);
}

TEST(NativeText, TextThatDoesNotFitIsReportedCut) {
    for (const char *locale : {"C.UTF-8", "en_US.ISO-8859-1", "C"}) {
        const ScopedLocale l(locale);
        const Native fits = native_of(std::u16string(1023, u'a'));
        EXPECT_EQ(TextStatus::complete, fits.status) << locale;
        EXPECT_EQ(1023u, fits.text.size()) << locale;

        const Native cut = native_of(std::u16string(1024, u'a'));
        EXPECT_EQ(TextStatus::cut, cut.status) << locale;
        EXPECT_EQ(std::string(1023, 'a'), cut.text) << locale;  // the exported form keeps cutting

        const Native huge = native_of(std::u16string(100000, u'b'));
        EXPECT_EQ(TextStatus::cut, huge.status) << locale;
        EXPECT_EQ(1023u, huge.text.size()) << locale;
    }
}

TEST(NativeText, FitIsJudgedOnTheNativeForm) {
    // 1000 characters: 2000 bytes of UTF-8, 1000 bytes of ISO-8859-1.
    const std::u16string accents(1000, u'\u00e9');
    {
        const ScopedLocale latin1("en_US.ISO-8859-1");
        const Native n = native_of(accents);
        EXPECT_EQ(TextStatus::complete, n.status);
        EXPECT_EQ(std::string(1000, '\xE9'), n.text);
    }
    {
        const ScopedLocale utf8("C.UTF-8");
        EXPECT_EQ(TextStatus::cut, native_of(accents).status);
    }
    {
        // 255 emoji: 1020 bytes of UTF-8 but 1530 of modified UTF-8.
        const ScopedLocale utf8("C.UTF-8");
        std::u16string emoji;
        for (int i = 0; i < 255; ++i) emoji += u"\U0001F600";
        const Native n = native_of(emoji);
        EXPECT_EQ(TextStatus::complete, n.status);
        EXPECT_EQ(1020u, n.text.size());
    }
}

TEST(NativeText, ExportedConverterFromByteArray) {
    const ScopedLocale latin1("en_US.ISO-8859-1");
    JNIEnv *env = jni_env();
    auto from_bytes = [env](const std::string &bytes) {
        jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                                reinterpret_cast<const jbyte *>(bytes.data()));
        char buffer[NATIVE_PATH_SIZE];
        EXPECT_EQ(buffer, Ventrix_GetNativeStringFromArray(env, buffer, array, NATIVE_PATH_SIZE));
        env->DeleteLocalRef(array);
        return std::string(buffer);
    };
    EXPECT_EQ("caf\xE9", from_bytes(std::string("caf\xC3\xA9\0junk", 10)));
    EXPECT_EQ("no nul", from_bytes("no nul"));  // bounded by the array's length
    EXPECT_EQ("\xE2\x82\xAC", from_bytes(std::string("\xE2\x82\xAC\0", 4)));
}

TEST(JavaText, AnyBytesBecomeAValidJavaString) {
    const ScopedLocale utf8("C.UTF-8");
    JNIEnv *env = jni_env();
    struct Case {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"plain", u"plain"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xFF" "b", u"a\uFFFD" "b"},
        {"caf\xC3\xA9", u"caf\u00e9"},
    };
    for (const Case &c : cases) {
        jstring s = ventrix::new_java_string(env, c.bytes.c_str());
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.expected, ventrix_test::utf16_of(env, s));
        env->DeleteLocalRef(s);
    }
}

}  // namespace
