// The frame every native shares, seen from a real JNIEnv: when the JVM
// cannot supply an argument's text, the native ends at once, with the JVM's
// exception and no system call.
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

const char *failing_utf_chars(JNIEnv *env, jstring, jboolean *) {
    ventrix_test::raise_injected_out_of_memory(env);
    return nullptr;
}

TEST(NativeFrame, TextTheJvmCannotSupplyEndsTheNativeWithTheJvmsException) {
    JNIEnv *env = jni_env();
    ventrix_test::TempDir dir;
    const std::string file = dir.file("file");
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0640));
    jstring path = env->NewStringUTF(file.c_str());
    jstring other = env->NewStringUTF("0");

    // Each of these would change or remove the file if it went on.
    const std::pair<const char *, std::function<void()>> natives[] = {
        {"symlinkDelete", [&] { Java_com_kel_io_file_UnixVentrix_symlinkDelete(env, nullptr, path); }},
        {"setWorldPermissions", [&] { Java_com_kel_io_file_UnixVentrix_setWorldPermissions(env, nullptr, path, 7); }},
        {"setUIDBit", [&] { Java_com_kel_io_file_UnixVentrix_setUIDBit(env, nullptr, path, 1); }},
        {"setFileGroup", [&] { Java_com_kel_io_file_UnixVentrix_setFileGroup(env, nullptr, path, other); }},
        {"getGroupPermissions", [&] { Java_com_kel_io_file_UnixVentrix_getGroupPermissions(env, nullptr, path); }},
        {"getFileOwner", [&] { Java_com_kel_io_file_UnixVentrix_getFileOwner(env, nullptr, path); }},
        {"getFreeSpace", [&] { Java_com_kel_io_file_UnixVentrix_getFreeSpace(env, nullptr, path); }},
    };
    for (const auto &native : natives) {
        {
            PatchedEnvironment patched(env);
            patched.table().GetStringUTFChars = failing_utf_chars;
            native.second();
        }
        JavaException e;
        ASSERT_TRUE(ventrix_test::take_exception(env, e)) << native.first;
        EXPECT_EQ("java.lang.OutOfMemoryError", e.class_name) << native.first;
        EXPECT_EQ("injected", e.message) << native.first;
    }
    struct stat status = {};
    ASSERT_EQ(0, lstat(file.c_str(), &status)) << "the file was removed";
    EXPECT_EQ(0640u, status.st_mode & 07777);
    env->DeleteLocalRef(path);
    env->DeleteLocalRef(other);
}

}  // namespace
