// The exported UnixVentrix_set*Permissions wrappers and the internal function
// behind them, and the mode change that never follows a link, on both of its
// paths (fchmodat2, and glibc's fchmodat where the kernel lacks it).
#include "core/test_hooks.hpp"
#include "support.hpp"
#include "posix/nofollow_chmod.hpp"
#include "posix/permission_bits.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>


#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using ventrix::ModeChange;
using ventrix_test::capture_stdout;
using ventrix_test::in_child_process;
using ventrix_test::TempDir;

using Wrapper = void (*)(mode_t *, int);

struct WrapperCase {
    const char *name;
    Wrapper wrapper;
    mode_t mode;
    int triplet;
    mode_t expected;
};

TEST(PermissionWrappers, SetOrClearTheBitsOfTheirClassOnly) {
    const WrapperCase cases[] = {
        {"group 0", UnixVentrix_setGroupPermissions, 0640, 0, 0600},
        {"group 7", UnixVentrix_setGroupPermissions, 0600, 7, 0670},
        {"user 7", UnixVentrix_setUserPermissions, 0644, 7, 0744},
        {"world 0", UnixVentrix_setWorldPermissions, 0755, 0, 0750},
        {"world 5 keeps the special bits", UnixVentrix_setWorldPermissions, 04755, 5, 04755},
        {"user 1", UnixVentrix_setUserPermissions, 0644, 1, 0144},
        {"world 2", UnixVentrix_setWorldPermissions, 0, 2, 02},
        {"8 clears the class", UnixVentrix_setGroupPermissions, 0777, 8, 0707},
        {"-8 clears the class", UnixVentrix_setUserPermissions, 0777, -8, 0077},
        {"-1 sets the class", UnixVentrix_setWorldPermissions, 0, -1, 07},
        {"bits above 4 are ignored", UnixVentrix_setUserPermissions, 0, 0x7FFFFFF5, 0500},
        {"file type and special bits survive", UnixVentrix_setGroupPermissions, S_IFDIR | 07777, 0, S_IFDIR | 07707},
        {"a link's type bits survive", UnixVentrix_setUserPermissions, S_IFLNK | 0777, 4, S_IFLNK | 0477},
        {"bits above the low 16 are left alone", UnixVentrix_setUserPermissions, 0x30000 | 0644, 1,
         0x30000 | 0144},
    };
    for (const WrapperCase &c : cases) {
        mode_t mode = c.mode;
        c.wrapper(&mode, c.triplet);
        EXPECT_EQ(c.expected, mode) << c.name << std::oct << ": got 0" << mode << ", expected 0" << c.expected;
    }
}

TEST(PermissionWrappers, ClearOnlyAClassValueWhoseBitsAreAllSet) {
    // The wrappers pass one bit per class; the function underneath takes any
    // value and clears it only when every one of its bits is present.
    mode_t mode = S_IRUSR;
    ventrix::test_hooks::set_permissions(&mode, 0, S_IRUSR | S_IWUSR, S_IXUSR, S_IXUSR);
    EXPECT_EQ(static_cast<mode_t>(S_IRUSR), mode);

    mode = S_IRUSR | S_IWUSR;
    ventrix::test_hooks::set_permissions(&mode, 0, S_IRUSR | S_IWUSR, 0, 0);
    EXPECT_EQ(0u, mode);

    // A value reaching above the low 16 bits is never found, so never
    // cleared, and setting it adds only its low 16 bits.
    mode = 0x10000 | 0777;
    ventrix::test_hooks::set_permissions(&mode, 0, 0x10000 | S_IRUSR, 0, 0);
    EXPECT_EQ(static_cast<mode_t>(0x10000 | 0777), mode);
    mode = 0;
    ventrix::test_hooks::set_permissions(&mode, 4, 0x10000 | S_IRUSR, 0, 0);
    EXPECT_EQ(static_cast<mode_t>(S_IRUSR), mode);
}

TEST(PermissionWrappers, WriteNoTraceOfTheirOwnButTheirFunctionDoes) {
    const std::string out = in_child_process(
        [] {
            mode_t mode = 0644;
            UnixVentrix_setGroupPermissions(&mode, 7);
        },
        [] {
            setenv("__JNI_VENTRIX_ENTRYEXIT", "", 1);
            Ventrix_log_init_dbg();
        });
    EXPECT_NE(std::string::npos, out.find("]: > entering: [UnixVentrix_setPermissions]\n")) << out;
    EXPECT_NE(std::string::npos, out.find("]: < exiting: [UnixVentrix_setPermissions]\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("UnixVentrix_setGroupPermissions")) << out;
}

TEST(PermissionWrappers, LeaveANullModeAloneAndSaySo) {
    const Wrapper wrappers[] = {UnixVentrix_setUserPermissions, UnixVentrix_setGroupPermissions,
                                UnixVentrix_setWorldPermissions};
    // With the trace off nothing is written at all.
    for (Wrapper wrapper : wrappers) {
        EXPECT_EQ("", capture_stdout([&] { wrapper(nullptr, 7); }));
    }
    const std::string out = in_child_process(
        [&] {
            for (Wrapper wrapper : wrappers) wrapper(nullptr, 7);
        },
        [] {
            setenv("__JNI_VENTRIX_DEBUG", "", 1);
            setenv("__JNI_VENTRIX_ENTRYEXIT", "", 1);
            Ventrix_log_init_dbg();
        });
    // The line has no line break of its own: the exit line runs on behind it.
    const std::string line = "]: Pointer for mode_t data was NULL, therefore not setting values.Time: [0x";
    size_t count = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++count;
    EXPECT_EQ(3u, count) << out;
    EXPECT_NE(std::string::npos,
              out.find("> entering: [UnixVentrix_setPermissions]\nTime: [0x"))
        << out;
}

// ---- The change itself ------------------------------------------------------

mode_t mode_of(const std::string &path) {
    struct stat status = {};
    EXPECT_EQ(0, lstat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

void make_file(const std::string &path, mode_t mode) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    ASSERT_LE(0, fd) << path;
    close(fd);
    ASSERT_EQ(0, chmod(path.c_str(), mode));
}

// Runs body once with fchmodat2 and once on the path of kernels without it.
class ModeChangePaths : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { previous_ = ventrix::test_hooks::set_fchmodat2_enabled(GetParam()); }
    void TearDown() override { ventrix::test_hooks::set_fchmodat2_enabled(previous_); }

private:
    bool previous_ = true;
};

INSTANTIATE_TEST_SUITE_P(Both, ModeChangePaths, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("fchmodat2") : std::string("fchmodat");
                         });

TEST_P(ModeChangePaths, SetsEveryModeBitOfFilesAndDirectories) {
    TempDir dir;
    const std::string file = dir.file("file");
    make_file(file, 0644);
    for (mode_t mode : {04755, 02644, 01777, 07777, 0, 0600}) {
        EXPECT_EQ(ModeChange::changed, ventrix::change_mode_nofollow(AT_FDCWD, file.c_str(), mode));
        EXPECT_EQ(mode, mode_of(file));
    }
    const std::string sub = dir.file("dir");
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    EXPECT_EQ(ModeChange::changed, ventrix::change_mode_nofollow(AT_FDCWD, sub.c_str(), 01777));
    EXPECT_EQ(01777u, mode_of(sub));
}

TEST_P(ModeChangePaths, LeavesALinkAndItsTargetAlone) {
    TempDir dir;
    const std::string target = dir.file("target");
    const std::string link = dir.file("link");
    make_file(target, 0600);
    ASSERT_EQ(0, symlink("target", link.c_str()));
    EXPECT_EQ(ModeChange::symbolic_link, ventrix::change_mode_nofollow(AT_FDCWD, link.c_str(), 0777));
    EXPECT_EQ(0600u, mode_of(target));
    EXPECT_EQ(0777u, mode_of(link));

    const std::string dangling = dir.file("dangling");
    ASSERT_EQ(0, symlink("nowhere", dangling.c_str()));
    EXPECT_EQ(ModeChange::symbolic_link, ventrix::change_mode_nofollow(AT_FDCWD, dangling.c_str(), 0700));
}

TEST_P(ModeChangePaths, ReportsTheErrnoOfAFailure) {
    TempDir dir;
    const std::string file = dir.file("file");
    make_file(file, 0644);
    const std::string missing = dir.file("missing");
    const std::string through_file = file + "/below";
    const struct {
        const std::string &path;
        int error_number;
    } cases[] = {{missing, ENOENT}, {through_file, ENOTDIR}};
    for (const auto &c : cases) {
        errno = 0;
        EXPECT_EQ(ModeChange::failed, ventrix::change_mode_nofollow(AT_FDCWD, c.path.c_str(), 0644)) << c.path;
        EXPECT_EQ(c.error_number, errno) << c.path;
    }
}

TEST_P(ModeChangePaths, WorksOnAnOwnFileOfMode000AsAnUnprivilegedUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    TempDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    const std::string file = dir.file("file");
    make_file(file, 0);
    ASSERT_EQ(0, chown(file.c_str(), 65534, 65534));
    const bool fchmodat2 = GetParam();
    in_child_process([&] {
        ventrix::test_hooks::set_fchmodat2_enabled(fchmodat2);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        EXPECT_EQ(ModeChange::changed, ventrix::change_mode_nofollow(AT_FDCWD, file.c_str(), 0751));
        // Not the owner: EPERM, and nothing changes.
        EXPECT_EQ(ModeChange::failed, ventrix::change_mode_nofollow(AT_FDCWD, dir.path().c_str(), 0777));
        EXPECT_EQ(EPERM, errno);
    });
    EXPECT_EQ(0751u, mode_of(file));
    EXPECT_EQ(0755u, mode_of(dir.path()));
}

TEST(ModeChangeFallback, ReportsAFileItCouldNotChangeRatherThanTakingItForALink) {
    // Without /proc, glibc's fchmodat answers EOPNOTSUPP for a regular file
    // too; that must surface as a failure, not pass for a link.
    TempDir dir;
    const std::string file = dir.file("file");
    make_file(file, 0644);
    const std::string out = in_child_process([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0) {
            std::printf("NO-NAMESPACE");
            return;
        }
        ventrix::test_hooks::set_fchmodat2_enabled(false);
        errno = 0;
        EXPECT_EQ(ModeChange::failed, ventrix::change_mode_nofollow(AT_FDCWD, file.c_str(), 0700));
        EXPECT_EQ(EOPNOTSUPP, errno);
    });
    if (out.find("NO-NAMESPACE") != std::string::npos) GTEST_SKIP() << "cannot hide /proc here";
    EXPECT_EQ(0644u, mode_of(file));
}

// The path the hook below turns into a link, and where that link waits.
std::string swapped_path;
std::string waiting_link;

// Swaps a link in for the file just before the change, then takes away any
// later look at the path: what the change does next rests on what the
// kernel answered alone.
void swap_in_link_then_forbid_status_reads(int, const char *) {
    if (rename(waiting_link.c_str(), swapped_path.c_str()) != 0) std::printf("NO-SWAP ");
    if (!ventrix_test::refuse_status_reads_by_path()) std::printf("NO-FILTER ");
}

TEST(ModeChangeFchmodat2, TakesAPathTheKernelFoundToBeALinkForALinkWithoutLookingAgain) {
    if (!ventrix::test_hooks::set_fchmodat2_enabled(true)) GTEST_SKIP() << "no fchmodat2 on this kernel or architecture";
    TempDir dir;
    swapped_path = dir.file("file");
    waiting_link = dir.file("link");
    const std::string target = dir.file("target");
    make_file(swapped_path, 0644);
    make_file(target, 0600);
    ASSERT_EQ(0, symlink("target", waiting_link.c_str()));
    const std::string out = in_child_process([&] {
        ventrix::test_hooks::set_before_mode_change(swap_in_link_then_forbid_status_reads);
        errno = 0;
        const ModeChange outcome = ventrix::change_mode_nofollow(AT_FDCWD, swapped_path.c_str(), 0777);
        if (outcome == ModeChange::failed && errno == ENOSYS) {
            std::printf("NO-FCHMODAT2 ");
            return;
        }
        EXPECT_EQ(ModeChange::symbolic_link, outcome) << "errno " << errno;
        // The filter is in place: a second look would have failed.
        struct stat status = {};
        EXPECT_EQ(-1, lstat(swapped_path.c_str(), &status));
    });
    if (out.find("NO-FILTER") != std::string::npos) GTEST_SKIP() << "no system call filter here";
    if (out.find("NO-FCHMODAT2") != std::string::npos) GTEST_SKIP() << "no fchmodat2 on this kernel";
    EXPECT_EQ(std::string::npos, out.find("NO-SWAP")) << out;
    EXPECT_EQ(0600u, mode_of(target));
    struct stat status = {};
    ASSERT_EQ(0, lstat(swapped_path.c_str(), &status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// The hook between status read and change, and the directory and path it is given.
int hooked_directory = -2;
std::string hooked_path;
void remember_path(int directory, const char *path) {
    hooked_directory = directory;
    hooked_path = path;
}

TEST(ModeChangeHook, RunsJustBeforeTheChangeWithThePath) {
    TempDir dir;
    const std::string file = dir.file("file");
    make_file(file, 0644);
    hooked_path.clear();
    const ventrix::test_hooks::BeforeModeChange previous = ventrix::test_hooks::set_before_mode_change(remember_path);
    EXPECT_EQ(nullptr, previous);
    EXPECT_EQ(ModeChange::changed, ventrix::change_mode_nofollow(AT_FDCWD, file.c_str(), 0600));
    EXPECT_EQ(remember_path, ventrix::test_hooks::set_before_mode_change(nullptr));
    EXPECT_EQ(AT_FDCWD, hooked_directory);
    EXPECT_EQ(file, hooked_path);
}

// An entry of an open directory: the change reaches the entry of the
// directory held, whatever its path names by now, never a link's target.
TEST_P(ModeChangePaths, ChangesAnEntryOfTheDirectoryHeldOpenNeverALinksTarget) {
    TempDir dir;
    const std::string held = dir.file("held");
    ASSERT_EQ(0, mkdir(held.c_str(), 0755));
    make_file(held + "/file", 0644);
    make_file(dir.file("target"), 0600);
    ASSERT_EQ(0, symlink("../target", (held + "/link").c_str()));
    const int directory = open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, directory);
    // The directory's path now names a decoy with an entry of the same name.
    ASSERT_EQ(0, rename(held.c_str(), dir.file("moved").c_str()));
    ASSERT_EQ(0, mkdir(held.c_str(), 0755));
    make_file(held + "/file", 0644);

    EXPECT_EQ(ModeChange::changed, ventrix::change_mode_nofollow(directory, "file", 04750));
    EXPECT_EQ(04750u, mode_of(dir.file("moved/file")));
    EXPECT_EQ(0644u, mode_of(held + "/file")) << "the decoy";
    EXPECT_EQ(ModeChange::symbolic_link, ventrix::change_mode_nofollow(directory, "link", 0777));
    EXPECT_EQ(0600u, mode_of(dir.file("target")));
    errno = 0;
    EXPECT_EQ(ModeChange::failed, ventrix::change_mode_nofollow(directory, "missing", 0644));
    EXPECT_EQ(ENOENT, errno);

    hooked_path.clear();
    ventrix::test_hooks::set_before_mode_change(remember_path);
    EXPECT_EQ(ModeChange::changed, ventrix::change_mode_nofollow(directory, "file", 0600));
    ventrix::test_hooks::set_before_mode_change(nullptr);
    EXPECT_EQ(directory, hooked_directory);
    EXPECT_EQ("file", hooked_path);
    EXPECT_EQ(0600u, mode_of(dir.file("moved/file")));
    close(directory);
}

}  // namespace
