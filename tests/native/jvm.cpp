#include "jvm.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace ventrix_test {
namespace {

JavaVM *vm = nullptr;
JNIEnv *env = nullptr;

std::string string_of(JNIEnv *e, jstring s) {
    if (s == nullptr) return "(null)";
    const char *chars = e->GetStringUTFChars(s, nullptr);
    std::string text(chars);
    e->ReleaseStringUTFChars(s, chars);
    return text;
}

}  // namespace

JNIEnv *jni_env() { return env; }

bool take_exception(JNIEnv *e, JavaException &out) {
    jthrowable thrown = e->ExceptionOccurred();
    if (thrown == nullptr) return false;
    e->ExceptionClear();
    jclass throwable_class = e->GetObjectClass(thrown);
    jclass class_class = e->FindClass("java/lang/Class");
    jmethodID get_name = e->GetMethodID(class_class, "getName", "()Ljava/lang/String;");
    jmethodID get_message = e->GetMethodID(e->FindClass("java/lang/Throwable"), "getMessage", "()Ljava/lang/String;");
    // Neither call throws, but -Xcheck:jni wants every call's outcome looked at.
    auto name = static_cast<jstring>(e->CallObjectMethod(throwable_class, get_name));
    if (e->ExceptionCheck()) e->ExceptionClear();
    auto message = static_cast<jstring>(e->CallObjectMethod(thrown, get_message));
    if (e->ExceptionCheck()) e->ExceptionClear();
    out.class_name = string_of(e, name);
    out.message = string_of(e, message);
    return true;
}

jstring java_string(JNIEnv *e, const std::u16string &text) {
    return e->NewString(reinterpret_cast<const jchar *>(text.data()), static_cast<jsize>(text.size()));
}

std::u16string utf16_of(JNIEnv *e, jstring text) {
    const jsize length = e->GetStringLength(text);
    std::u16string out(static_cast<size_t>(length), u'\0');
    e->GetStringRegion(text, 0, length, reinterpret_cast<jchar *>(&out[0]));
    return out;
}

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
    return RUN_ALL_TESTS();
}
