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

// The JVM cannot be made to fail a JNI function on demand.  While one of
// these lives, the environment runs on a copy of its function table whose
// entries a test may replace; jvm_functions() keeps the JVM's own (checked)
// entries for the replacements to call.
class PatchedEnvironment {
public:
    explicit PatchedEnvironment(JNIEnv *env);
    ~PatchedEnvironment();
    PatchedEnvironment(const PatchedEnvironment &) = delete;
    PatchedEnvironment &operator=(const PatchedEnvironment &) = delete;
    JNINativeInterface_ &table() { return table_; }

private:
    JNIEnv *env_;
    const JNINativeInterface_ *saved_;
    JNINativeInterface_ table_;
};
const JNINativeInterface_ *jvm_functions();

// What a failing JNI function does: leaves an OutOfMemoryError with the
// message "injected" pending.
void raise_injected_out_of_memory(JNIEnv *env);

// A Java string from UTF-16 code units.
jstring java_string(JNIEnv *env, const std::u16string &text);

// The UTF-16 content of a Java string.
std::u16string utf16_of(JNIEnv *env, jstring text);

// A system property of the test JVM: its value, or null for none, in
// *value (false with nothing read when the JVM failed).
bool system_property(JNIEnv *env, const char *key, std::string &value, bool &present);
// Sets it (value not null) or clears it.
void set_system_property(JNIEnv *env, const char *key, const char *value);

// The JDK fixes its file-name charset at start from the locale (and names
// it in sun.jnu.encoding); the test JVM started once, in its own locale.
// While one of these lives, the process runs in locale, the property names
// jnu as a JVM started there would (null: no such property), and the
// library has forgotten the charset it learnt, so that its next text learns
// this one.  Afterwards all three are put back.
class ScopedFileCharset {
public:
    ScopedFileCharset(const char *locale, const char *jnu);
    ~ScopedFileCharset();
    ScopedFileCharset(const ScopedFileCharset &) = delete;
    ScopedFileCharset &operator=(const ScopedFileCharset &) = delete;

private:
    std::string saved_locale_;
    std::string saved_jnu_;
    bool had_jnu_ = false;
};

}  // namespace ventrix_test
