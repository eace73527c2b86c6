// The string crossing under a real JVM: Java strings into native text, as
// every native's arguments take it, and native text back into Java strings,
// in the four kinds of locale that behave differently.  With the trace off
// the crossing takes its shortest way; every case is also run with both
// trace switches on, where every step runs, and must come out the same.
#include "core/codesets.hpp"
#include "core/frame.hpp"
#include "core/test_hooks.hpp"
#include "core/text.hpp"
#include "core/trace.hpp"
#include "jvm.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using ventrix::TextStatus;
using ventrix_test::java_string;
using ventrix_test::jni_env;

using Locale = ventrix_test::ScopedLocale;

const char *name_of(TextStatus status) {
    switch (status) {
    case TextStatus::complete:
        return "complete";
    case TextStatus::too_long:
        return "too long";
    case TextStatus::unwritable:
        return "unwritable";
    case TextStatus::unavailable:
        return "unavailable";
    }
    return "?";
}

struct Native {
    std::string status;
    std::string text;  // what a complete text hands the system
};

Native native_once(const std::u16string &text) {
    JNIEnv *env = jni_env();
    jstring string = java_string(env, text);
    const ventrix::NativePath path(env, string);
    TextStatus status = TextStatus::complete;
    if (path.unavailable()) status = TextStatus::unavailable;
    if (path.too_long()) status = TextStatus::too_long;
    if (path.unwritable()) status = TextStatus::unwritable;
    Native native = {name_of(status), status == TextStatus::complete ? path.c_str() : ""};
    env->DeleteLocalRef(string);
    return native;
}

// The native form with the trace off, checked against the traced steps.
Native native_of(const std::u16string &text) {
    EXPECT_FALSE(ventrix::any_trace_on());
    const Native quick = native_once(text);
    Native traced;
    ventrix_test::with_trace_switches(true, [&] { traced = native_once(text); });
    EXPECT_EQ(traced.status, quick.status) << "traced and quick ways differ";
    EXPECT_EQ(traced.text, quick.text) << "traced and quick ways differ";
    return quick;
}

std::u16string repeat(const std::u16string &part, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

struct Case {
    std::u16string in;
    const char *status;
    std::string out;
};

// The charset a JDK started in each locale names in sun.jnu.encoding, as
// JDK 17 and 25 were seen to: EUC-JP's is the JDK's own EUC-JP-LINUX, and
// where the codeset has no JDK charset Temurin 25 takes UTF-8 (JDK 17 does
// not start there).
const char *jdk_name(const char *locale) {
    const struct {
        const char *locale;
        const char *jnu;
    } names[] = {
        {"C", "ANSI_X3.4-1968"},        {"C.UTF-8", "UTF-8"},        {"en_US.ISO-8859-1", "ISO-8859-1"},
        {"zh_CN.GB18030", "GB18030"},   {"zh_TW.BIG5", "BIG5"},      {"ja_JP.EUC-JP", "EUC-JP-LINUX"},
        {"yi_US.CP1255", "UTF-8"},      {"hy_AM.ARMSCII-8", "UTF-8"},
    };
    for (const auto &name : names) {
        if (std::string(name.locale) == locale) return name.jnu;
    }
    ADD_FAILURE() << "no JDK charset known for " << locale;
    return "UTF-8";
}

void check_cases(const char *locale, const std::vector<Case> &cases, const char *jnu = nullptr) {
    const ventrix_test::ScopedFileCharset scoped(locale, jnu != nullptr ? jnu : jdk_name(locale));
    for (const Case &c : cases) {
        const Native n = native_of(c.in);
        EXPECT_EQ(c.status, n.status) << locale << ", a text of " << c.in.size() << " units";
        EXPECT_EQ(c.out, n.text) << locale << ", a text of " << c.in.size() << " units";
    }
}

// Texts every locale treats alike.
std::vector<Case> common_cases() {
    return {
        {u"", "complete", ""},
        {u"/tmp/plain", "complete", "/tmp/plain"},
        {std::u16string(1023, u'a'), "complete", std::string(1023, 'a')},
        {std::u16string(1024, u'a'), "too long", ""},
        {std::u16string(100000, u'b'), "too long", ""},
        // U+0000 names no file: JNI's C0 80 would be another name.
        {std::u16string(u"a\0b", 3), "unwritable", ""},
        {std::u16string(u"\0", 1), "unwritable", ""},
        // Too long wins over U+0000.
        {std::u16string(1024, u'\0'), "too long", ""},
    };
}

std::string times(const std::string &part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

TEST(NativeText, Utf8LocaleHandsOverStandardUtf8) {
    std::vector<Case> cases = common_cases();
    const std::vector<Case> own = {
        {u"/tmp/caf\u00e9", "complete", "/tmp/caf\xC3\xA9"},
        // One 4-byte sequence, not two surrogate halves.
        {u"/tmp/\U0001F600", "complete", "/tmp/\xF0\x9F\x98\x80"},
        // A lone half has no UTF-8 form and goes as JNI writes it.
        {u"\xD800x", "complete", "\xED\xA0\x80x"},
        // The fit is that of the UTF-8 form: 511 e acute and an a are 1023 bytes.
        {std::u16string(511, u'\u00e9') + u"a", "complete", times("\xC3\xA9", 511) + "a"},
        {std::u16string(512, u'\u00e9'), "too long", ""},
        // 255 emoji: 1020 bytes of UTF-8, though 1530 of modified UTF-8.
        {repeat(u"\U0001F600", 255), "complete", times("\xF0\x9F\x98\x80", 255)},
        {repeat(u"\U0001F600", 256), "too long", ""},
        // Sequences of every width across the eight-byte words the length is counted in.
        {u"aaaaaaa\u00e9" + repeat(u"\u4e2d", 9) + u"\U0001F600z" + repeat(u"\u00e9x", 5),
         "complete", "aaaaaaa\xC3\xA9" + times("\xE4\xB8\xAD", 9) + "\xF0\x9F\x98\x80z" + times("\xC3\xA9x", 5)},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    check_cases("C.UTF-8", cases);
}

TEST(NativeText, CLocaleKeepsUtf8NamesWorking) {
    std::vector<Case> cases = common_cases();
    const std::vector<Case> own = {
        // Its codeset writes no byte above 0x7F: the UTF-8 bytes collide with
        // nothing, and UTF-8 names on disk stay reachable.
        {u"/tmp/caf\u00e9", "complete", "/tmp/caf\xC3\xA9"},
        {u"\U0001F600", "complete", "\xF0\x9F\x98\x80"},
        // Their fit is judged as they go out.
        {std::u16string(512, u'\u00e9'), "too long", ""},
        {std::u16string(1021, u'x') + u"\u00e9", "complete", std::string(1021, 'x') + "\xC3\xA9"},
        {std::u16string(1022, u'x') + u"\u00e9", "too long", ""},
        // glibc's iconv drops a tag character into ASCII and reports success:
        // the name would be "important".
        {u"important\U000E0001", "complete", "important\xF3\xA0\x80\x81"},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    check_cases("C", cases);
}

TEST(NativeText, Latin1LocaleRefusesWhatItCannotWrite) {
    std::vector<Case> cases = common_cases();
    const std::vector<Case> own = {
        {u"caf\u00e9", "complete", "caf\xE9"},
        // Its UTF-8 bytes C3 A9 E2 82 AC are a name of five characters there.
        {u"\u00e9\u20ac", "unwritable", ""},
        {u"\U0001F600", "unwritable", ""},
        {u"\xD800", "unwritable", ""},
        // 1023 e acute: 2046 bytes of UTF-8, 1023 bytes here.
        {std::u16string(1023, u'\u00e9'), "complete", std::string(1023, '\xE9')},
        {std::u16string(1024, u'\u00e9'), "too long", ""},
        // glibc's iconv drops tag characters here and reports success: these
        // would be "important" and "..".
        {u"important\U000E0001", "unwritable", ""},
        {u".\U000E0001.", "unwritable", ""},
        {u"\u00ff\u0100", "unwritable", ""},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    // A unit it cannot write (or U+0000), wherever it stands: in the blocks
    // the narrowing takes whole, at their edges, and in the units after them.
    for (const std::size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 39u}) {
        for (const char16_t unit : {u'\u0100', u'\uFFFF', u'\0'}) {
            std::u16string text(40, u'\u00e9');
            text[at] = unit;
            cases.push_back({text, "unwritable", ""});
        }
    }
    cases.push_back({std::u16string(40, u'\u00ff'), "complete", std::string(40, '\xFF')});
    cases.push_back({std::u16string(33, u'\u0001'), "complete", std::string(33, '\x01')});
    check_cases("en_US.ISO-8859-1", cases);
}

TEST(NativeText, Gb18030LocaleJudgesTheFitOnItsOwnForm) {
    std::vector<Case> cases = common_cases();
    // A grave takes 4 bytes in GB18030 and 2 in UTF-8.
    const std::string graves = times("\x81\x30\x86\x38", 255);
    const std::vector<Case> own = {
        {u"\u4e2d\u6587", "complete", "\xD6\xD0\xCE\xC4"},
        {u"\U0001F600", "complete", "\x94\x39\xFC\x36"},
        {u"\xD800", "unwritable", ""},
        // 255 of them are 1020 bytes and fit, with three more ASCII bytes.
        {std::u16string(255, u'\u00c0') + u"abc", "complete", graves + "abc"},
        {std::u16string(255, u'\u00c0') + u"abcd", "too long", ""},
        // 400 are 800 bytes of UTF-8 but 1600 here: the UTF-8 bytes would be another name.
        {std::u16string(400, u'\u00c0'), "too long", ""},
        // Where glibc's table and the JDK's differ, the JDK's bytes: glibc
        // writes U+20087 as FE 51, the name the JDK reads as U+E816.
        {u"\U00020087", "complete", "\x95\x32\x90\x31"},
        {u"\uE816", "complete", "\xFE\x51"},
        {u"important\U000E0001", "complete", "important\xD3\x36\x95\x39"},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    check_cases("zh_CN.GB18030", cases);
}

TEST(NativeText, Big5LocaleWritesWhatTheJdkWrites) {
    std::vector<Case> cases = common_cases();
    const std::vector<Case> own = {
        {u"\u4e2d\u6587", "complete", "\xA4\xA4\xA4\xE5"},
        {u"\uFF0F", "complete", "\xA2\x41"},
        // glibc writes U+2215 as A2 41, the name of U+FF0F; the JDK has no
        // form for it.
        {u"\u2215", "unwritable", ""},
        {u"\U0001F600", "unwritable", ""},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    check_cases("zh_TW.BIG5", cases);
}

TEST(NativeText, EucJpLocaleWritesTheJdksEucJpLinux) {
    std::vector<Case> cases = common_cases();
    const std::vector<Case> own = {
        {u"\u65e5\u672c", "complete", "\xC6\xFC\xCB\xDC"},
        {u"\u301c", "complete", "\xA1\xC1"},
        {u"\\~", "complete", "\\~"},
        // JIS X 0212, which glibc's EUC-JP writes (8F B8 A2) and the JDK's
        // EUC-JP-LINUX has not: NIO refuses it.
        {u"\u580d", "unwritable", ""},
        {u"x\u00e9", "unwritable", ""},
        // The JDK writes the yen sign as 5C, which reads back as a backslash.
        {u"\u00a5", "unwritable", ""},
        {u"\U0001F600", "unwritable", ""},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    check_cases("ja_JP.EUC-JP", cases);
}

// A codeset the JDK has no charset of: Temurin 25 names files in UTF-8 there,
// and says so in sun.jnu.encoding; a JVM that kept the codeset's name gets
// the same fallback.  Never the locale's own bytes (windows-1255 would write
// alef as E0, another file), and never every text refused.
TEST(NativeText, LocalesWithoutAJdkCharsetNameFilesInUtf8) {
    std::vector<Case> cases = common_cases();
    const std::vector<Case> own = {
        {u"/tmp", "complete", "/tmp"},
        {u"nio-\u05d0", "complete", "nio-\xD7\x90"},
        {u"\u0561\u00e9", "complete", "\xD5\xA1\xC3\xA9"},
        {u"\\", "complete", "\\"},
        {u"\U0001F600", "complete", "\xF0\x9F\x98\x80"},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    check_cases("yi_US.CP1255", cases);
    check_cases("hy_AM.ARMSCII-8", cases);
    check_cases("hy_AM.ARMSCII-8", cases, "ARMSCII-8");
    check_cases("yi_US.CP1255", cases, "no such charset");
}

// The exported function keeps its own rule: the UTF-8 bytes stand in for a
// text that cannot be converted, and a long text is cut.
TEST(NativeText, ExportedConverterFallsBackAndCuts) {
    JNIEnv *env = jni_env();
    auto exported = [env](const std::u16string &text) {
        jstring string = java_string(env, text);
        char buffer[NATIVE_PATH_SIZE];
        EXPECT_EQ(buffer, Ventrix_GetNativeStringFromJString(env, buffer, string, NATIVE_PATH_SIZE));
        env->DeleteLocalRef(string);
        return std::string(buffer);
    };
    {
        const Locale latin1("en_US.ISO-8859-1");
        EXPECT_EQ("caf\xE9", exported(u"caf\u00e9"));
        EXPECT_EQ("\xE2\x82\xAC", exported(u"\u20ac"));
        EXPECT_EQ("\xF0\x9F\x98\x80", exported(u"\U0001F600"));
        EXPECT_EQ(std::string(1023, 'a'), exported(std::u16string(1024, u'a')));
    }
    {
        const Locale utf8("C.UTF-8");
        EXPECT_EQ("a\xC0\x80" "b", exported(std::u16string(u"a\0b", 3)));
        EXPECT_EQ(std::string(1023, 'b'), exported(std::u16string(100000, u'b')));
    }
}

TEST(NativeText, ExportedConverterFromByteArray) {
    const Locale latin1("en_US.ISO-8859-1");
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

// ---- Back to Java -------------------------------------------------------------------

std::u16string java_once(const std::string &native) {
    JNIEnv *env = jni_env();
    const ventrix::Crossing crossing = ventrix::Crossing::of_locale();
    ventrix::JavaText text;
    text.from_native(native.c_str(), crossing);
    jstring string = text.to_java(env);
    EXPECT_NE(nullptr, string);
    if (string == nullptr) return u"(null)";
    std::u16string units = ventrix_test::utf16_of(env, string);
    env->DeleteLocalRef(string);
    return units;
}

std::u16string java_of(const std::string &native) {
    const std::u16string quick = java_once(native);
    std::u16string traced;
    ventrix_test::with_trace_switches(true, [&] { traced = java_once(native); });
    EXPECT_EQ(traced, quick) << "traced and quick ways differ";
    return quick;
}

struct BackCase {
    const char *locale;
    std::string native;
    std::u16string java;
};

TEST(JavaText, AnyBytesBecomeAValidJavaStringWhole) {
    const std::string long_text = std::string(4000, 'l') + "\xC3\xA9";
    const std::string longer_than_a_path = std::string(5000, 'm') + "\xF0\x9F\x98\x80";
    const BackCase cases[] = {
        {"C.UTF-8", "plain", u"plain"},
        {"C.UTF-8", "", u""},
        {"C.UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"C.UTF-8", "a\xFF" "b", u"a\uFFFD" "b"},
        {"C.UTF-8", "caf\xC3\xA9", u"caf\u00e9"},
        // Surrogate halves are no UTF-8: the JDK reads each 3-byte half as one U+FFFD.
        {"C.UTF-8", "\xED\xA0\xBD\xED\xB8\x80", std::u16string(2, u'\uFFFD')},
        {"C.UTF-8", "\xC0\x80", u"\uFFFD\uFFFD"},                              // an overlong NUL
        {"C.UTF-8", "ab\xC3", u"ab\uFFFD"},                                    // a character cut at the end
        {"C.UTF-8", "\xF4\x90\x80\x80", std::u16string(4, u'\uFFFD')},          // above U+10FFFF
        {"C.UTF-8", long_text, std::u16string(4000, u'l') + u"\u00e9"},
        {"C.UTF-8", longer_than_a_path, std::u16string(5000, u'm') + u"\U0001F600"},
        {"C", "plain", u"plain"},
        {"C", "caf\xC3\xA9", u"caf\u00e9"},  // not convertible: the bytes as they are
        {"C", "caf\xE9", u"caf\uFFFD"},
        {"en_US.ISO-8859-1", "caf\xE9 \xFF", u"caf\u00e9 \u00ff"},
        {"en_US.ISO-8859-1", std::string(4095, '\xE9'), std::u16string(4095, u'\u00e9')},
        {"zh_CN.GB18030", "\xD6\xD0\xCE\xC4", u"\u4e2d\u6587"},
        {"zh_CN.GB18030", "\x94\x39\xFC\x36", u"\U0001F600"},
        {"zh_CN.GB18030", "\x81", u"\uFFFD"},
        // Not GB18030: as the JDK reads it, never as UTF-8 ("\u20ac" would
        // name the file A2 E3).
        {"zh_CN.GB18030", "\xE2\x82\xAC", u"\u9227\uFFFD"},
        {"zh_CN.GB18030", "\xFE\x51", u"\uE816"},
        {"zh_CN.GB18030", "\x95\x32\x90\x31", u"\U00020087"},
        {"zh_TW.BIG5", "\xA2\x41", u"\uFF0F"},
        {"zh_TW.BIG5", "\xE2\x82\xAC", u"\uFFFD\uFFFD"},
        {"C.UTF-8", "\xE2\x82" "A", u"\uFFFD" "A"},  // one U+FFFD for a cut sequence, as the JDK reads it
        {"C", "caf\xC3\xA9\xFF", u"caf\uFFFD\uFFFD\uFFFD"},  // not UTF-8: as the JDK reads ASCII
        // The JDK's EUC-JP-LINUX has no JIS X 0212: 8F B8 A2 (U+580D in
        // glibc's EUC-JP and the JDK's EUC-JP) reads as NIO reads it.
        {"ja_JP.EUC-JP", "\x8F\xB8\xA2", u"\uFFFD"},
        {"ja_JP.EUC-JP", "\xC6\xFC\xCB\xDC", u"\u65e5\u672c"},
        {"ja_JP.EUC-JP", "\\", u"\\"},
        // Where the JDK took UTF-8 for the locale's codeset, names read as UTF-8.
        {"yi_US.CP1255", "nio-\xD7\x90", u"nio-\u05d0"},
        {"yi_US.CP1255", "nio-\xE0", u"nio-\uFFFD"},
        {"hy_AM.ARMSCII-8", "/tmp", u"/tmp"},
        {"hy_AM.ARMSCII-8", "\xD5\xA1\xB2", u"\u0561\uFFFD"},
    };
    for (const BackCase &c : cases) {
        const ventrix_test::ScopedFileCharset scoped(c.locale, jdk_name(c.locale));
        EXPECT_EQ(c.java, java_of(c.native)) << c.locale << ", " << c.native.size() << " bytes";
    }
}

// Only a text longer than PATH_MAX (a mount point) takes heap room; when
// that cannot be had, the JVM's OutOfMemoryError is raised, never a cut text.
TEST(JavaText, ATextWithoutRoomRaisesOutOfMemory) {
    const Locale utf8("C.UTF-8");
    JNIEnv *env = jni_env();
    const ventrix::Crossing crossing = ventrix::Crossing::of_locale();
    const std::string long_text = std::string(5000, 'p') + "\xC3\xA9";
    const ventrix::test_hooks::Allocator previous = ventrix::test_hooks::set_allocator([](std::size_t) -> void * { return nullptr; });
    {
        ventrix::JavaText within;
        within.from_native(std::string(PATH_MAX - 2, 'w').append("\xC3\xA9").c_str(), crossing);
        jstring string = within.to_java(env);
        ASSERT_NE(nullptr, string);
        EXPECT_EQ(static_cast<jsize>(PATH_MAX - 1), env->GetStringLength(string));
        env->DeleteLocalRef(string);

        ventrix::JavaText beyond;
        beyond.from_native(long_text.c_str(), crossing);
        EXPECT_EQ(nullptr, beyond.to_java(env));
    }
    ventrix::test_hooks::set_allocator(previous);
    ventrix_test::JavaException raised;
    ASSERT_TRUE(ventrix_test::take_exception(env, raised));
    EXPECT_EQ("java.lang.OutOfMemoryError", raised.class_name);
}

// The charset is the JDK's, learnt on the first text and kept: neither the
// locale's codeset nor a later change of the property moves it.
TEST(NativeText, TheCharsetIsLearntOnceFromTheJdk) {
    const ventrix_test::ScopedFileCharset scoped("en_US.ISO-8859-1", "GB18030");
    EXPECT_EQ("\xD6\xD0", native_of(u"\u4e2d").text);
    ventrix_test::set_system_property(jni_env(), "sun.jnu.encoding", "ISO-8859-1");
    setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ("\xD6\xD0", native_of(u"\u4e2d").text);
    EXPECT_EQ(u"\u4e2d", java_of("\xD6\xD0"));
}

// The JDK charsets the crossing writes from the forms of their characters:
// for a sample of characters, each before each of a few followers (combining
// marks among them), the JVM writes the pair as each alone, one after the
// other, and reads that back as the pair.
TEST(NativeText, ListedJdkCharsetsWriteEachCharacterOnItsOwn) {
    JNIEnv *env = jni_env();
    jclass charset_class = env->FindClass("java/nio/charset/Charset");
    jclass string_class = env->FindClass("java/lang/String");
    jmethodID for_name =
        env->GetStaticMethodID(charset_class, "forName", "(Ljava/lang/String;)Ljava/nio/charset/Charset;");
    jmethodID get_bytes = env->GetMethodID(string_class, "getBytes", "(Ljava/nio/charset/Charset;)[B");
    jmethodID from_bytes = env->GetMethodID(string_class, "<init>", "([BLjava/nio/charset/Charset;)V");
    jmethodID equals = env->GetMethodID(string_class, "equals", "(Ljava/lang/Object;)Z");
    // Its bytes when they read back as text; "" otherwise.
    auto form = [&](jobject charset, const std::u16string &text) {
        env->PushLocalFrame(8);
        jstring string = java_string(env, text);
        auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(string, get_bytes, charset));
        EXPECT_FALSE(env->ExceptionCheck());
        jobject back = env->NewObject(string_class, from_bytes, bytes, charset);
        EXPECT_FALSE(env->ExceptionCheck());
        const jboolean same = env->CallBooleanMethod(string, equals, back);
        EXPECT_FALSE(env->ExceptionCheck());
        std::string out;
        if (same == JNI_TRUE) {
            out.resize(static_cast<std::size_t>(env->GetArrayLength(bytes)));
            env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte *>(&out[0]));
        }
        env->PopLocalFrame(nullptr);
        return out;
    };
    const std::u16string followers[] = {u"a", u"\u00e9", u"\u0300", u"\u0301", u"\u0304", u"\u030c",
                                        u"\u05bc", u"\u4e2d", u"\u3099", u"\uff9e", u"\U00020087"};
    int checked = 0;
    for (const char *name : {"GB18030", "GBK", "GB2312", "EUC-KR", "x-EUC-TW", "x-euc-jp-linux", "EUC-JP", "Big5",
                             "TIS-620", "KOI8-R", "KOI8-U", "windows-1251", "ISO-8859-2", "ISO-8859-5", "ISO-8859-7",
                             "ISO-8859-15", "ISO-8859-16"}) {
        EXPECT_TRUE(ventrix::jdk_writes_each_character(name)) << name;
        jstring jname = env->NewStringUTF(name);
        jobject charset = env->CallStaticObjectMethod(charset_class, for_name, jname);
        env->DeleteLocalRef(jname);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            continue;  // not a charset of this JDK
        }
        std::vector<std::u16string> sample = {u"\U00020087", u"\U0001F600", u"\u00ca", u"\u00a5"};
        for (char16_t c = 0x80; c < 0xFFF0; c = static_cast<char16_t>(c + 997)) {
            if (c < 0xD800 || c >= 0xE000) sample.push_back(std::u16string(1, c));
        }
        for (const std::u16string &first : sample) {
            const std::string alone = form(charset, first);
            if (alone.empty()) continue;
            for (const std::u16string &next : followers) {
                const std::string after = form(charset, next);
                if (after.empty()) continue;
                ASSERT_EQ(alone + after, form(charset, first + next)) << name << ": U+" << std::hex
                                                                      << static_cast<unsigned>(first[0]);
                ++checked;
            }
        }
        env->DeleteLocalRef(charset);
    }
    EXPECT_GT(checked, 500);
}

}  // namespace
