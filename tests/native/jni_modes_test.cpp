// The race a mode change must survive: the path is swapped for a symbolic
// link after the native has read its status and before it changes the mode.
// A hook between the two calls does the swap; the link's target must keep its
// mode, and nothing is raised, on both paths of the change.
#include "com_kel_io_file_UnixVentrix.h"
#include "core/test_hooks.hpp"
#include "jvm.hpp"
#include "support.hpp"
#include "posix/nofollow_chmod.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using ventrix_test::JavaException;
using ventrix_test::jni_env;
using ventrix_test::TempDir;

// What the hook swaps in: a link made beside the path, renamed over it.
std::string prepared_link;
int swaps = 0;

void swap_in_link(int, const char *path) {
    if (rename(prepared_link.c_str(), path) == 0) ++swaps;
}

mode_t mode_of(const std::string &path) {
    struct stat status = {};
    EXPECT_EQ(0, lstat(path.c_str(), &status)) << path;
    return status.st_mode;
}

struct Change {
    const char *name;
    void (*call)(JNIEnv *, jstring);
};

const Change CHANGES[] = {
    {"setUserPermissions",
     [](JNIEnv *env, jstring p) { Java_com_kel_io_file_UnixVentrix_setUserPermissions(env, nullptr, p, 7); }},
    {"setGroupPermissions",
     [](JNIEnv *env, jstring p) { Java_com_kel_io_file_UnixVentrix_setGroupPermissions(env, nullptr, p, 7); }},
    {"setWorldPermissions",
     [](JNIEnv *env, jstring p) { Java_com_kel_io_file_UnixVentrix_setWorldPermissions(env, nullptr, p, 7); }},
    {"setPermissions",
     [](JNIEnv *env, jstring p) { Java_com_kel_io_file_UnixVentrix_setPermissions(env, nullptr, p, 7, 7, 7); }},
    {"setUIDBit", [](JNIEnv *env, jstring p) { Java_com_kel_io_file_UnixVentrix_setUIDBit(env, nullptr, p, 1); }},
    {"setGIDBit", [](JNIEnv *env, jstring p) { Java_com_kel_io_file_UnixVentrix_setGIDBit(env, nullptr, p, 1); }},
    {"setStickyBit",
     [](JNIEnv *env, jstring p) { Java_com_kel_io_file_UnixVentrix_setStickyBit(env, nullptr, p, 1); }},
};

class PathSwappedForALink : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        previous_fchmodat2_ = ventrix::test_hooks::set_fchmodat2_enabled(GetParam());
        previous_hook_ = ventrix::test_hooks::set_before_mode_change(swap_in_link);
    }
    void TearDown() override {
        ventrix::test_hooks::set_before_mode_change(previous_hook_);
        ventrix::test_hooks::set_fchmodat2_enabled(previous_fchmodat2_);
    }

private:
    bool previous_fchmodat2_ = true;
    ventrix::test_hooks::BeforeModeChange previous_hook_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Both, PathSwappedForALink, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("fchmodat2") : std::string("fchmodat");
                         });

TEST_P(PathSwappedForALink, ChangesNeitherTheLinkNorItsTarget) {
    JNIEnv *env = jni_env();
    TempDir dir;
    // A target somewhere else that the change must not reach.
    const std::string target = dir.file("secret");
    const int fd = open(target.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_LE(0, fd);
    close(fd);
    ASSERT_EQ(0, chmod(target.c_str(), 0600));

    for (const Change &change : CHANGES) {
        SCOPED_TRACE(change.name);
        const std::string path = dir.file(std::string("file-") + change.name);
        const int file = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_LE(0, file);
        close(file);
        prepared_link = path + ".link";
        ASSERT_EQ(0, symlink(target.c_str(), prepared_link.c_str()));

        swaps = 0;
        jstring jpath = env->NewStringUTF(path.c_str());
        change.call(env, jpath);
        env->DeleteLocalRef(jpath);

        JavaException thrown;
        EXPECT_FALSE(ventrix_test::take_exception(env, thrown)) << thrown.class_name << ": " << thrown.message;
        EXPECT_EQ(1, swaps) << "the hook did not run";
        EXPECT_TRUE(S_ISLNK(mode_of(path))) << "the path is the link now";
        const mode_t target_mode = mode_of(target);
        EXPECT_EQ(static_cast<mode_t>(S_IFREG | 0600), target_mode) << "target now 0" << std::oct << target_mode;
    }
}

}  // namespace
