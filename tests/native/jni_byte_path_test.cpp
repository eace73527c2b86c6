// BytePath with the real JNIEnv of an embedded JVM: a path handed in as a
// byte[] comes out as exactly its bytes, NUL-terminated, at any length, and
// what cannot be handed on is refused rather than cut to another name.
#include "core/byte_path.hpp"
#include "core/test_hooks.hpp"
#include "jvm.hpp"

#include <gtest/gtest.h>

#include <errno.h>

#include <cstring>
#include <string>

namespace {

using ventrix::BytePath;
using ventrix_test::jni_env;

jbyteArray array_of(JNIEnv *env, const std::string &bytes) {
    const jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte *>(bytes.data()));
    return array;
}

void *no_memory(std::size_t) { return nullptr; }

TEST(BytePath, EveryLengthComesOutAsItsOwnBytes) {
    JNIEnv *env = jni_env();
    // Either side of the room kept inside the holder, and far beyond it.
    for (const std::size_t length : {0u, 1u, 1022u, 1023u, 1024u, 1025u, 2424u, 70000u}) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(1 + i % 255));
        const jbyteArray array = array_of(env, bytes);
        {
            const BytePath path(env, array);
            EXPECT_EQ(0, path.error()) << length;
            EXPECT_EQ(length, path.size());
            EXPECT_EQ(0, std::memcmp(bytes.data(), path.c_str(), length)) << length;
            EXPECT_EQ('\0', path.c_str()[length]) << length;
        }
        env->DeleteLocalRef(array);
    }
}

TEST(BytePath, RefusesWhatWouldNameAnotherFile) {
    JNIEnv *env = jni_env();
    const jbyteArray cut = array_of(env, std::string("x\0y", 3));
    EXPECT_EQ(EINVAL, BytePath(env, cut).error()) << "a NUL inside would cut the name to \"x\"";
    env->DeleteLocalRef(cut);
    EXPECT_EQ(EINVAL, BytePath(env, nullptr).error());

    const jbyteArray long_one = array_of(env, std::string(5000, 'n'));
    const ventrix::test_hooks::Allocator previous = ventrix::test_hooks::set_allocator(no_memory);
    {
        const BytePath path(env, long_one);
        EXPECT_EQ(ENOMEM, path.error());
        EXPECT_STREQ("", path.c_str());
    }
    ventrix::test_hooks::set_allocator(previous);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(long_one);
}

}  // namespace
