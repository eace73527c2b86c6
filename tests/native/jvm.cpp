#include "jvm.hpp"

#include "core/test_hooks.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace ventrix_test {
namespace {

JavaVM *vm = nullptr;
JNIEnv *env = nullptr;

// The bytes are JNI's modified UTF-8, so a character above U+FFFF arrives as two 3-byte sequences.
std::string string_of(JNIEnv *e, jstring s) {
    if (s == nullptr) return "(null)";
    const char *chars = e->GetStringUTFChars(s, nullptr);
    std::string text(chars);
    e->ReleaseStringUTFChars(s, chars);
    return text;
}

}  // namespace

// Null until the first PatchedEnvironment is built; its destructor leaves the pointer set.
const JNINativeInterface_ *jvm_table = nullptr;

JNIEnv *jni_env() { return env; }

// Copies the whole table, so entries a test does not replace still lead where they did.
PatchedEnvironment::PatchedEnvironment(JNIEnv *e) : env_(e), saved_(e->functions), table_(*e->functions) {
    jvm_table = saved_;
    env_->functions = &table_;
}

// table_ dies with this object, so the environment must stop pointing at it here.
PatchedEnvironment::~PatchedEnvironment() { env_->functions = saved_; }

const JNINativeInterface_ *jvm_functions() { return jvm_table; }

void raise_injected_out_of_memory(JNIEnv *e) {
    // Needs a PatchedEnvironment built beforehand, since jvm_table is null until then.
    jclass error = jvm_table->FindClass(e, "java/lang/OutOfMemoryError");
    jvm_table->ThrowNew(e, error, "injected");
}

bool take_exception(JNIEnv *e, JavaException &out) {
    jthrowable thrown = e->ExceptionOccurred();
    if (thrown == nullptr) return false;
    // Cleared before the lookups below, which JNI does not allow while an exception is pending;
    // thrown still holds the object.
    e->ExceptionClear();
    jclass throwable_class = e->GetObjectClass(thrown);
    jclass class_class = e->FindClass("java/lang/Class");
    jmethodID get_name = e->GetMethodID(class_class, "getName", "()Ljava/lang/String;");
    jmethodID get_message = e->GetMethodID(e->FindClass("java/lang/Throwable"), "getMessage", "()Ljava/lang/String;");
    // Each call is checked before the next JNI call, as -Xcheck:jni demands.
    auto call = [e](jobject target, jmethodID method) {
        jobject result = e->CallObjectMethod(target, method);
        if (e->ExceptionCheck()) {
            e->ExceptionClear();
            return std::string("(exception)");
        }
        return string_of(e, static_cast<jstring>(result));
    };
    // getName runs on the class object and gives the dotted form, such as
    // java.lang.OutOfMemoryError.
    out.class_name = call(throwable_class, get_name);
    out.message = call(thrown, get_message);
    e->DeleteLocalRef(class_class);
    e->DeleteLocalRef(throwable_class);
    e->DeleteLocalRef(thrown);
    return true;
}

jstring java_string(JNIEnv *e, const std::u16string &text) {
    // The length counts UTF-16 units, so U+1F600 counts as two and an embedded NUL is kept.
    return e->NewString(reinterpret_cast<const jchar *>(text.data()), static_cast<jsize>(text.size()));
}

std::u16string utf16_of(JNIEnv *e, jstring text) {
    const jsize length = e->GetStringLength(text);
    std::u16string out(static_cast<size_t>(length), u'\0');
    e->GetStringRegion(text, 0, length, reinterpret_cast<jchar *>(&out[0]));
    return out;
}

bool system_property(JNIEnv *env, const char *key, std::string &value, bool &present) {
    jclass system = env->FindClass("java/lang/System");
    jmethodID get = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    jstring name = env->NewStringUTF(key);
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(system, get, name));
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(system);
    if (env->ExceptionCheck()) return false;
    present = text != nullptr;
    value.clear();
    if (text != nullptr) {
        const char *chars = env->GetStringUTFChars(text, nullptr);
        value = chars;
        env->ReleaseStringUTFChars(text, chars);
        env->DeleteLocalRef(text);
    }
    return true;
}

void set_system_property(JNIEnv *env, const char *key, const char *value) {
    jclass system = env->FindClass("java/lang/System");
    jstring name = env->NewStringUTF(key);
    if (value != nullptr) {
        jmethodID set =
            env->GetStaticMethodID(system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
        jstring text = env->NewStringUTF(value);
        jobject old = env->CallStaticObjectMethod(system, set, name, text);
        if (old != nullptr) env->DeleteLocalRef(old);
        env->DeleteLocalRef(text);
    } else {
        jmethodID clear = env->GetStaticMethodID(system, "clearProperty", "(Ljava/lang/String;)Ljava/lang/String;");
        jobject old = env->CallStaticObjectMethod(system, clear, name);
        if (old != nullptr) env->DeleteLocalRef(old);
    }
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(system);
    EXPECT_FALSE(env->ExceptionCheck());
}

ScopedFileCharset::ScopedFileCharset(const char *locale, const char *jnu)
    : saved_locale_(setlocale(LC_ALL, nullptr)) {
    if (setlocale(LC_ALL, locale) == nullptr) ADD_FAILURE() << "locale " << locale << " is missing";
    EXPECT_TRUE(system_property(jni_env(), "sun.jnu.encoding", saved_jnu_, had_jnu_));
    set_system_property(jni_env(), "sun.jnu.encoding", jnu);
    ventrix::test_hooks::forget_file_charset();
}

ScopedFileCharset::~ScopedFileCharset() {
    set_system_property(jni_env(), "sun.jnu.encoding", had_jnu_ ? saved_jnu_.c_str() : nullptr);
    setlocale(LC_ALL, saved_locale_.c_str());
    ventrix::test_hooks::forget_file_charset();
}

namespace {

// The tests call natives from the JVM's main thread, outside any Java frame,
// so nothing frees the local references they and the library make: each
// test runs in a local frame of its own, released when it ends.  Its
// capacity is what -Xcheck:jni holds a test to.
class LocalFramePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { env->PushLocalFrame(1024); }
    void OnTestEnd(const ::testing::TestInfo &) override { env->PopLocalFrame(nullptr); }
};

}  // namespace
}  // namespace ventrix_test

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string class_path = std::string("-Djava.class.path=") + VENTRIX_JAR;
    JavaVMOption options[] = {
        {const_cast<char *>(class_path.c_str()), nullptr},
        {const_cast<char *>("-Xcheck:jni"), nullptr},
        {const_cast<char *>("-Xrs"), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    if (JNI_CreateJavaVM(&ventrix_test::vm, reinterpret_cast<void **>(&ventrix_test::env), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot create the test JVM\n");
        return 2;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ventrix_test::LocalFramePerTest);
    return RUN_ALL_TESTS();
}
