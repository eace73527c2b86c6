// A native's string argument takes a quicker way while the trace is off (no
// copy out of the JVM, no iconv where the result is known).  Whatever the
// way, the text, its status and the exported converter's buffer must be
// those of the full way that the trace shows.
#include "../../src/core/frame.hpp"
#include "com_kel_io_file_UnixVentrix.h"
#include "jvm.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <locale.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ventrix::NativePath;
using ventrix_test::java_string;
using ventrix_test::jni_env;

class ScopedLocale {
public:
    explicit ScopedLocale(const char *name) : saved_(setlocale(LC_ALL, nullptr)) {
        available_ = setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { setlocale(LC_ALL, saved_.c_str()); }
    bool available() const { return available_; }

private:
    std::string saved_;
    bool available_;
};

// Both trace switches on for a scope, their lines captured and dropped.
template <typename F>
void with_trace_on(F body) {
    const int dbg = ventrix::__ventrix_dbg_enabled;
    const int entryexit = ventrix::__ventrix_entryexit_enabled;
    ventrix::__ventrix_dbg_enabled = 1;
    ventrix::__ventrix_entryexit_enabled = 1;
    ventrix_test::capture_stdout(body);
    ventrix::__ventrix_dbg_enabled = dbg;
    ventrix::__ventrix_entryexit_enabled = entryexit;
}

struct Outcome {
    bool too_long;
    bool unavailable;
    std::string text;

    bool operator==(const Outcome &o) const {
        return too_long == o.too_long && unavailable == o.unavailable && text == o.text;
    }
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
    out << (o.too_long ? "too long, " : "") << (o.unavailable ? "unavailable, " : "") << o.text.size() << " bytes";
    return out;
}

Outcome outcome_of(JNIEnv *env, jstring string) {
    const NativePath path(env, string);
    return {path.too_long(), path.unavailable(), path.c_str()};
}

std::vector<std::u16string> texts() {
    return {
        u"/tmp/plain/file.txt",
        u"",
        u"caf\u00e9",                            // é: one byte in ISO-8859-1, two in UTF-8
        u"price \u20ac",                         // the euro sign: not in ISO-8859-1
        u"smile \xD83D\xDE00",                   // U+1F600: a surrogate pair
        std::u16string(u"nul\0inside", 10),      // JNI writes NUL as C0 80
        u"\x01\x1f\x7f controls",
        std::u16string(1023, u'a'),              // fits exactly
        std::u16string(1024, u'a'),              // one byte too long
        std::u16string(1022, u'a') + u"\u00e9",  // 1024 bytes of UTF-8, 1023 of ISO-8859-1
        std::u16string(600, u'\u00e9'),          // 1200 bytes of UTF-8, 600 of ISO-8859-1
        std::u16string(1100, u'a'),              // more characters than the quick way takes
    };
}

TEST(TextPaths, ANativePathIsTheTextOfTheFullConversion) {
    JNIEnv *env = jni_env();
    ASSERT_FALSE(ventrix::any_trace_on());
    for (const char *locale : {"C.UTF-8", "C", "POSIX", "en_US.ISO-8859-1"}) {
        const ScopedLocale scoped(locale);
        if (!scoped.available()) continue;
        for (const std::u16string &text : texts()) {
            jstring string = java_string(env, text);
            const Outcome quick = outcome_of(env, string);
            Outcome full{};
            with_trace_on([&] { full = outcome_of(env, string); });
            EXPECT_EQ(full, quick) << locale << ", a text of " << text.size() << " characters";
            env->DeleteLocalRef(string);
        }
    }
}

TEST(TextPaths, TheExportedConverterFillsItsBufferAsTheFullConversionDoes) {
    JNIEnv *env = jni_env();
    for (const char *locale : {"C.UTF-8", "C", "en_US.ISO-8859-1"}) {
        const ScopedLocale scoped(locale);
        if (!scoped.available()) continue;
        for (const std::u16string &text : texts()) {
            jstring string = java_string(env, text);
            // The whole buffer, past the text's NUL too, starting from the same bytes.
            char quick[NATIVE_PATH_SIZE];
            char full[NATIVE_PATH_SIZE];
            std::memset(quick, 'Z', sizeof quick);
            std::memset(full, 'Z', sizeof full);
            Ventrix_GetNativeStringFromJString(env, quick, string, NATIVE_PATH_SIZE);
            with_trace_on([&] { Ventrix_GetNativeStringFromJString(env, full, string, NATIVE_PATH_SIZE); });
            EXPECT_EQ(0, std::memcmp(full, quick, sizeof quick))
                << locale << ", a text of " << text.size() << " characters";
            env->DeleteLocalRef(string);
        }
    }
}

const char *failing_utf_chars(JNIEnv *env, jstring, jboolean *) {
    ventrix_test::raise_injected_out_of_memory(env);
    return nullptr;
}

void failing_utf_region(JNIEnv *env, jstring, jsize, jsize, char *) {
    ventrix_test::raise_injected_out_of_memory(env);
}

// Either way, a text the JVM cannot supply ends the native with the JVM's
// exception; a long text takes the full way with the trace off too.
TEST(TextPaths, EitherWayATextTheJvmCannotSupplyEndsTheNative) {
    JNIEnv *env = jni_env();
    const std::u16string names[] = {u"/tmp/short", std::u16string(1100, u'a')};
    for (const bool traced : {false, true}) {
        for (const std::u16string &name : names) {
            jstring path = java_string(env, name);
            const auto call = [&] {
                ventrix_test::PatchedEnvironment patched(env);
                patched.table().GetStringUTFChars = failing_utf_chars;
                patched.table().GetStringUTFRegion = failing_utf_region;
                Java_com_kel_io_file_UnixVentrix_getGroupPermissions(env, nullptr, path);
            };
            if (traced) {
                with_trace_on(call);
            } else {
                call();
            }
            ventrix_test::JavaException e;
            ASSERT_TRUE(ventrix_test::take_exception(env, e)) << traced << ", " << name.size();
            EXPECT_EQ("java.lang.OutOfMemoryError", e.class_name);
            env->DeleteLocalRef(path);
        }
    }
}

TEST(TextPaths, AsciiGoesBackToJavaUnchanged) {
    JNIEnv *env = jni_env();
    const std::string ascii = "/tmp/plain/link-target.txt";
    jstring made = ventrix::new_java_string(env, ascii.c_str());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(std::u16string(u"/tmp/plain/link-target.txt"), ventrix_test::utf16_of(env, made));
    env->DeleteLocalRef(made);
}

}  // namespace
