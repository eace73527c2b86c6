// A file's status in slots: statx and its fstatat fallback agree on every
// field they share, and a kernel without statx is asked for it once.

#include "posix/status.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ventrix::STATUS_SLOTS;
using Slots = std::int64_t[STATUS_SLOTS];

// Makes the status call through statx (true) or the fallback (false).
struct StatusCall {
    explicit StatusCall(bool extended) : previous(ventrix::test_hooks::set_extended_status_enabled(extended)) {}
    ~StatusCall() { ventrix::test_hooks::set_extended_status_enabled(previous); }
    bool previous;
};

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string regular = dir.file("regular");
        FILE *file = std::fopen(regular.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("twelve bytes", file);
        std::fclose(file);
        ASSERT_EQ(chmod(regular.c_str(), 04751), 0);
        ASSERT_EQ(mkdir(dir.file("directory").c_str(), 0750), 0);
        ASSERT_EQ(symlink("regular", dir.file("link").c_str()), 0);
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        paths = {regular, dir.file("directory"), dir.file("link"), dir.file("fifo"), "/dev/null"};
    }

    ventrix_test::TempDir dir;
    std::vector<std::string> paths;
};

// The slots both calls fill: all but the filled mask, the birth time and the attributes.
constexpr int SHARED_SLOTS[] = {
    ventrix::SLOT_MODE, ventrix::SLOT_LINKS, ventrix::SLOT_UID, ventrix::SLOT_GID, ventrix::SLOT_INODE,
    ventrix::SLOT_DEVICE, ventrix::SLOT_DEVICE_MAJOR, ventrix::SLOT_DEVICE_MINOR, ventrix::SLOT_SPECIAL_DEVICE,
    ventrix::SLOT_SPECIAL_DEVICE_MAJOR, ventrix::SLOT_SPECIAL_DEVICE_MINOR, ventrix::SLOT_SIZE, ventrix::SLOT_BLOCKS,
    ventrix::SLOT_BLOCK_SIZE, ventrix::SLOT_ACCESS_SECONDS, ventrix::SLOT_ACCESS_NANOS, ventrix::SLOT_MODIFY_SECONDS,
    ventrix::SLOT_MODIFY_NANOS, ventrix::SLOT_CHANGE_SECONDS, ventrix::SLOT_CHANGE_NANOS,
};

TEST_F(StatusTest, StatxAndTheFallbackAgreeWithLstatOnEverySharedField) {
    for (const std::string &path : paths) {
        for (bool follow : {false, true}) {
            Slots extended = {};
            Slots fallback = {};
            {
                const StatusCall call(true);
                ASSERT_EQ(ventrix::read_file_status(path.c_str(), follow, extended), 0) << path;
            }
            {
                const StatusCall call(false);
                ASSERT_EQ(ventrix::read_file_status(path.c_str(), follow, fallback), 0) << path;
            }
            for (int slot : SHARED_SLOTS) EXPECT_EQ(extended[slot], fallback[slot]) << path << " slot " << slot;
            EXPECT_EQ(fallback[ventrix::SLOT_FILLED], ventrix::FILLED_BASIC);
            EXPECT_EQ(extended[ventrix::SLOT_FILLED] & ventrix::FILLED_BASIC, ventrix::FILLED_BASIC) << path;
            EXPECT_EQ(fallback[ventrix::SLOT_ATTRIBUTES_REPORTED], 0);

            struct stat status = {};
            ASSERT_EQ(follow ? stat(path.c_str(), &status) : lstat(path.c_str(), &status), 0);
            EXPECT_EQ(extended[ventrix::SLOT_MODE], status.st_mode) << path;
            EXPECT_EQ(extended[ventrix::SLOT_INODE], static_cast<std::int64_t>(status.st_ino)) << path;
            EXPECT_EQ(extended[ventrix::SLOT_SIZE], status.st_size) << path;
            EXPECT_EQ(extended[ventrix::SLOT_DEVICE], static_cast<std::int64_t>(status.st_dev)) << path;
            EXPECT_EQ(extended[ventrix::SLOT_SPECIAL_DEVICE], static_cast<std::int64_t>(status.st_rdev)) << path;
            EXPECT_EQ(extended[ventrix::SLOT_MODIFY_NANOS], status.st_mtim.tv_nsec) << path;
        }
    }
}

TEST_F(StatusTest, ALinkIsFollowedOnlyWhenAsked) {
    Slots own = {};
    Slots target = {};
    ASSERT_EQ(ventrix::read_file_status(dir.file("link").c_str(), false, own), 0);
    ASSERT_EQ(ventrix::read_file_status(dir.file("link").c_str(), true, target), 0);
    EXPECT_TRUE(S_ISLNK(own[ventrix::SLOT_MODE]));
    EXPECT_EQ(own[ventrix::SLOT_SIZE], 7);  // "regular"
    EXPECT_EQ(target[ventrix::SLOT_MODE], S_IFREG | 04751);
    EXPECT_EQ(target[ventrix::SLOT_SIZE], 12);
}

TEST_F(StatusTest, FailuresLeaveErrnoForTheCaller) {
    for (bool extended : {true, false}) {
        const StatusCall call(extended);
        Slots slots = {};
        errno = 0;
        EXPECT_EQ(ventrix::read_file_status(dir.file("missing").c_str(), false, slots), -1);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(ventrix::read_file_status((dir.file("regular") + "/child").c_str(), false, slots), -1);
        EXPECT_EQ(errno, ENOTDIR);
    }
}

// A kernel without statx answers ENOSYS: the status comes from fstatat, and
// statx is not asked again (a second call of it would kill the child).
TEST_F(StatusTest, AKernelWithoutStatxIsAskedOnce) {
    const std::string regular = dir.file("regular");
    const std::string out = ventrix_test::in_child_process([&] {
        if (!ventrix_test::fail_system_call(SYS_statx, ENOSYS)) {
            std::printf("no filter\n");
            return;
        }
        Slots first = {};
        Slots second = {};
        const int first_result = ventrix::read_file_status(regular.c_str(), false, first);
        if (!ventrix_test::kill_on_system_call(SYS_statx)) return;
        const int second_result = ventrix::read_file_status(regular.c_str(), true, second);
        std::printf("%d %d %lld %lld %lld\n", first_result, second_result,
                    static_cast<long long>(first[ventrix::SLOT_FILLED]), static_cast<long long>(second[ventrix::SLOT_SIZE]),
                    static_cast<long long>(first[ventrix::SLOT_MODE] & 07777));
    });
    if (out == "no filter\n") GTEST_SKIP() << "no system-call filter for this machine";
    EXPECT_EQ(out, "0 0 " + std::to_string(ventrix::FILLED_BASIC) + " 12 2537\n");
}

}  // namespace
