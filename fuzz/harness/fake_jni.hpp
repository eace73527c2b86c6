// A JNIEnv of the harness's own, so that the natives and the text helpers
// run without a JVM, thousands of times a second.
//
// Every string, array and class function JNI defines for the objects the
// library meets is implemented as JNI defines it: a string
// holds UTF-16, GetStringUTFChars hands out modified UTF-8, NewStringUTF
// decodes it.  What a checking JVM (-Xcheck:jni) would object to is a
// finding here: bytes that are not modified UTF-8 handed to NewStringUTF,
// ThrowNew or FindClass; a JNI call (other than the few JNI allows) with an
// exception pending or inside a critical region; a release of what was
// never handed out; anything still held when the native returns; more than
// 16 local references without EnsureLocalCapacity.  Every other slot of the
// function table aborts, naming itself.
#pragma once

#include "reference.hpp"

#include <jni.h>

#include <string>
#include <vector>

namespace fuzz {

struct Thrown {
    std::string class_name;
    std::string message;  // the bytes ThrowNew was given
};

class FakeJvm {
public:
    // The one instance; the fuzzers run single-threaded.
    static FakeJvm &instance();

    JNIEnv *env();

    // Forgets every object and exception: the start of one native call.
    void reset();
    // Aborts with a finding when the native left anything held.
    void check_released() const;

    // Objects the caller hands to a native (they count as the caller's).
    jstring string(const Utf16 &text);
    jstring string_from_latin1(const std::string &bytes);
    jbyteArray byte_array(const std::string &bytes);

    // The k-th (from 1) call that asks the JVM for memory (GetStringUTFChars,
    // GetStringChars, GetStringCritical, Get<Type>ArrayElements,
    // GetPrimitiveArrayCritical, NewString, NewStringUTF, NewObjectArray)
    // returns NULL with an OutOfMemoryError pending; 0 for never.
    void fail_allocation_at(int k);
    // True when a failure was injected during this call.
    bool allocation_failed() const;

    // FindClass fails (NoClassDefFoundError pending) for names matching.
    void hide_classes(bool package_classes, bool java_lang_exception);

    // ThrowNew takes its message without checking it (for a caller's
    // message the run was told to tolerate); reset() checks again.
    void accept_any_throw_message(bool accept);

    bool exception_pending() const;
    // What ThrowNew raised in this call, in order.
    const std::vector<Thrown> &thrown() const;

    // What a jstring or a String[] holds; abort when it is no such object.
    Utf16 text_of(jobject string) const;
    std::vector<Utf16> texts_of(jobject array) const;

private:
    FakeJvm();

    JNIEnv_ env_;
    JNINativeInterface_ table_;
};

}  // namespace fuzz
