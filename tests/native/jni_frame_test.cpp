// The frame every native shares, seen from a real JNIEnv: when the JVM
// cannot supply an argument's text, the native ends at once, with the JVM's
// exception and no system call.
#include "core/trace.hpp"
#include "com_kel_io_file_UnixVentrix.h"
#include "jvm.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using ventrix_test::JavaException;
using ventrix_test::jni_env;
using ventrix_test::PatchedEnvironment;

// Every function through which the JVM supplies a string's text fails, as
// the JVM fails, from the text numbered failing_text on (counted from 1):
// its exception pending, nothing supplied.  Texts before it are supplied.
int texts_before_failure = 0;

// Tests the counter before lowering it, whichever of the five functions asks. Starting from 1 it
// reads 1 (supplied), then 0 (fails), then -1, so once one text has failed the later ones fail
// too.
bool fails() { return texts_before_failure-- <= 0; }

// A supplied text goes through the JVM's own table, because env->GetStringUTFChars would come
// straight back here while the environment is patched. Null with an exception pending is how JNI
// reports this failure.
const char *failing_utf_chars(JNIEnv *env, jstring string, jboolean *copy) {
    if (!fails()) return ventrix_test::jvm_functions()->GetStringUTFChars(env, string, copy);
    ventrix_test::raise_injected_out_of_memory(env);
    return nullptr;
}
const jchar *failing_chars(JNIEnv *env, jstring string, jboolean *copy) {
    if (!fails()) return ventrix_test::jvm_functions()->GetStringChars(env, string, copy);
    ventrix_test::raise_injected_out_of_memory(env);
    return nullptr;
}
// The exception is raised instead of entering the critical region, inside which other JNI calls
// are not allowed.
const jchar *failing_critical(JNIEnv *env, jstring string, jboolean *copy) {
    if (!fails()) return ventrix_test::jvm_functions()->GetStringCritical(env, string, copy);
    ventrix_test::raise_injected_out_of_memory(env);
    return nullptr;
}
// The region functions return nothing, so the pending exception is the only sign of failure; out
// stays as the caller had it.
void failing_utf_region(JNIEnv *env, jstring string, jsize start, jsize length, char *out) {
    if (!fails()) return ventrix_test::jvm_functions()->GetStringUTFRegion(env, string, start, length, out);
    ventrix_test::raise_injected_out_of_memory(env);
}
void failing_region(JNIEnv *env, jstring string, jsize start, jsize length, jchar *out) {
    if (!fails()) return ventrix_test::jvm_functions()->GetStringRegion(env, string, start, length, out);
    ventrix_test::raise_injected_out_of_memory(env);
}

// Replaces all five entries, so it does not matter which of them a native uses. A failing_text of
// 1 sets the counter to 0 and the first text fails; 2 sets it to 1 and lets one through. The
// natives use the counter up, so this must run again before each call.
void fail_texts_from(JNINativeInterface_ &table, int failing_text) {
    texts_before_failure = failing_text - 1;
    table.GetStringUTFChars = failing_utf_chars;
    table.GetStringChars = failing_chars;
    table.GetStringCritical = failing_critical;
    table.GetStringUTFRegion = failing_utf_region;
    table.GetStringRegion = failing_region;
}

TEST(NativeFrame, TextTheJvmCannotSupplyEndsTheNativeWithTheJvmsException) {
    JNIEnv *env = jni_env();
    ventrix_test::TempDir dir;
    const std::string file = dir.file("file");
    const std::string link = dir.file("link");
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0640));
    // The argument strings are made once, before any patching, and serve every round.
    jstring path = env->NewStringUTF(file.c_str());
    jstring new_link = env->NewStringUTF(link.c_str());
    jstring group = env->NewStringUTF("0");

    // Each of these would change or remove the file, or make the link, if it
    // went on; the number is the text that fails.
    const struct {
        const char *name;
        // Natives that take two strings are listed twice, so that the failure is also met with one
        // text already supplied.
        int failing_text;
        std::function<void()> call;
    } natives[] = {
        {"symlinkDelete", 1, [&] { Java_com_kel_io_file_UnixVentrix_symlinkDelete(env, nullptr, path); }},
        {"setWorldPermissions", 1,
         [&] { Java_com_kel_io_file_UnixVentrix_setWorldPermissions(env, nullptr, path, 7); }},
        {"setUIDBit", 1, [&] { Java_com_kel_io_file_UnixVentrix_setUIDBit(env, nullptr, path, 1); }},
        {"setFileGroup", 1, [&] { Java_com_kel_io_file_UnixVentrix_setFileGroup(env, nullptr, path, group); }},
        {"setFileGroup", 2, [&] { Java_com_kel_io_file_UnixVentrix_setFileGroup(env, nullptr, path, group); }},
        {"getGroupPermissions", 1,
         [&] { Java_com_kel_io_file_UnixVentrix_getGroupPermissions(env, nullptr, path); }},
        {"getFileOwner", 1, [&] { Java_com_kel_io_file_UnixVentrix_getFileOwner(env, nullptr, path); }},
        {"getSymLinkValue", 1, [&] { Java_com_kel_io_file_UnixVentrix_getSymLinkValue(env, nullptr, path); }},
        {"getFreeSpace", 1, [&] { Java_com_kel_io_file_UnixVentrix_getFreeSpace(env, nullptr, path); }},
        {"createSymLink", 1, [&] { Java_com_kel_io_file_UnixVentrix_createSymLink(env, nullptr, new_link, path); }},
        {"createSymLink", 2, [&] { Java_com_kel_io_file_UnixVentrix_createSymLink(env, nullptr, new_link, path); }},
    };
    // Eleven entries, each with the trace off and on, make 22 calls on the same file; its state is
    // checked once, after the last.
    for (const bool trace : {false, true}) {
        for (const auto &native : natives) {
            ventrix_test::with_trace_switches(trace, [&] {
                // The patch ends with this lambda, before take_exception below has to read the
                // class name and message through working string functions.
                PatchedEnvironment patched(env);
                fail_texts_from(patched.table(), native.failing_text);
                native.call();
            });
            // The text number is part of the label because setFileGroup and createSymLink appear
            // twice under the same name.
            const std::string which = std::string(native.name) + ", text " + std::to_string(native.failing_text) +
                                      (trace ? ", trace on" : ", trace off");
            JavaException e;
            ASSERT_TRUE(ventrix_test::take_exception(env, e)) << which;
            EXPECT_EQ("java.lang.OutOfMemoryError", e.class_name) << which;
            EXPECT_EQ("injected", e.message) << which;
        }
    }
    struct stat status = {};
    ASSERT_EQ(0, lstat(file.c_str(), &status)) << "the file was removed";
    // The mask keeps the set-id and sticky bits, so a setUIDBit that went on would show as 04640,
    // and setWorldPermissions as 0647.
    EXPECT_EQ(0640u, status.st_mode & 07777);
    // lstat looks at the link itself, so one with a wrong target would be noticed too.
    EXPECT_NE(0, lstat(link.c_str(), &status)) << "the link was made";
    env->DeleteLocalRef(path);
    env->DeleteLocalRef(new_link);
    env->DeleteLocalRef(group);
}

}  // namespace
