// The JVM of the JNI tests: one per process, created by main before any test.
#pragma once

#include <jni.h>

#include <string>

namespace ventrix_test {

JNIEnv *jni_env();

// The pending exception, cleared: its class name (with dots) and message.
struct JavaException {
    std::string class_name;
    std::string message;
};
bool take_exception(JNIEnv *env, JavaException &out);

// A Java string from UTF-16 code units.
jstring java_string(JNIEnv *env, const std::u16string &text);

// The UTF-16 content of a Java string.
std::u16string utf16_of(JNIEnv *env, jstring text);

}  // namespace ventrix_test
