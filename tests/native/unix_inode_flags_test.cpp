// The inode flags of the platform floor, on a tmpfs of a mount namespace of
// the test's own: a file's flags read and changed through one descriptor, a
// link refused rather than followed, a FIFO or device never opened, and the
// same without /proc, where the path is opened again only for the same file.
#include "posix/inode_flags.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
// <sys/mount.h> before <linux/fs.h>: glibc before 2.36 declares the MS_* names as an enum,
// which the kernel header's macros of the same names would break if they came first.
#include <sys/mount.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

using ventrix::InodeFlagsRefusal;
using ventrix_test::in_own_mount_namespace;
using ventrix_test::TempDir;

// Every case of the floor on a tmpfs at base: what each kind of file answers.
void check_kinds(const std::string &base) {
    const std::string file = base + "/file", link = base + "/link", fifo = base + "/fifo", device = base + "/null";
    ASSERT_EQ(0, close(open(file.c_str(), O_CREAT | O_WRONLY, 0644)));
    ASSERT_EQ(0, symlink("file", link.c_str()));
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    ASSERT_EQ(0, mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)));

    std::uint32_t flags = 1;
    InodeFlagsRefusal refusal = InodeFlagsRefusal::special_file;
    ASSERT_EQ(0, ventrix::read_inode_flags(file.c_str(), flags, refusal)) << errno;
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(InodeFlagsRefusal::none, refusal);

    // Set, then cleared with an unchanged bit beside it.
    ASSERT_EQ(0, ventrix::change_inode_flags(file.c_str(), 0, FS_NODUMP_FL | FS_NOATIME_FL, flags, refusal)) << errno;
    EXPECT_EQ(static_cast<std::uint32_t>(FS_NODUMP_FL | FS_NOATIME_FL), flags);
    ASSERT_EQ(0, ventrix::change_inode_flags(file.c_str(), FS_NODUMP_FL, 0, flags, refusal)) << errno;
    EXPECT_EQ(static_cast<std::uint32_t>(FS_NOATIME_FL), flags);

    // A flag the file system does not keep: the ioctl's own answer.
    EXPECT_EQ(-1, ventrix::change_inode_flags(file.c_str(), 0, FS_SYNC_FL, flags, refusal));
    EXPECT_EQ(EOPNOTSUPP, errno);
    EXPECT_EQ(InodeFlagsRefusal::none, refusal);

    struct Refused {
        const std::string &path;
        InodeFlagsRefusal refusal;
        int error;
    };
    for (const Refused &c : {Refused{link, InodeFlagsRefusal::symbolic_link, ELOOP},
                             Refused{fifo, InodeFlagsRefusal::special_file, ENOTTY},
                             Refused{device, InodeFlagsRefusal::special_file, ENOTTY}}) {
        SCOPED_TRACE(c.path);
        refusal = InodeFlagsRefusal::none;
        EXPECT_EQ(-1, ventrix::read_inode_flags(c.path.c_str(), flags, refusal));
        EXPECT_EQ(c.error, errno);
        EXPECT_EQ(c.refusal, refusal);
        refusal = InodeFlagsRefusal::none;
        EXPECT_EQ(-1, ventrix::change_inode_flags(c.path.c_str(), 0, FS_NODUMP_FL, flags, refusal));
        EXPECT_EQ(c.error, errno);
        EXPECT_EQ(c.refusal, refusal);
    }
    // The link's target kept its flags.
    ASSERT_EQ(0, ventrix::read_inode_flags(file.c_str(), flags, refusal));
    EXPECT_EQ(static_cast<std::uint32_t>(FS_NOATIME_FL), flags);

    // A name below a file, and nothing at all.
    EXPECT_EQ(-1, ventrix::read_inode_flags((file + "/x").c_str(), flags, refusal));
    EXPECT_EQ(ENOTDIR, errno);
    EXPECT_EQ(-1, ventrix::read_inode_flags((base + "/missing").c_str(), flags, refusal));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(InodeFlagsRefusal::none, refusal);

    // By a name relative to an open directory, which keeps reaching that directory after its
    // path is given to another one: the file moved with it is changed, the decoy is not.
    const std::string sub = base + "/sub", moved = base + "/moved";
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    ASSERT_EQ(0, close(open((sub + "/f").c_str(), O_CREAT | O_WRONLY, 0644)));
    ASSERT_EQ(0, symlink("f", (sub + "/l").c_str()));
    const int directory = open(sub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, directory);
    ASSERT_EQ(0, rename(sub.c_str(), moved.c_str()));
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    ASSERT_EQ(0, close(open((sub + "/f").c_str(), O_CREAT | O_WRONLY, 0644)));
    EXPECT_EQ(0, ventrix::change_inode_flags_at(directory, "f", 0, FS_NODUMP_FL, flags, refusal)) << errno;
    EXPECT_EQ(static_cast<std::uint32_t>(FS_NODUMP_FL), flags);
    ASSERT_EQ(0, ventrix::read_inode_flags((moved + "/f").c_str(), flags, refusal));
    EXPECT_EQ(static_cast<std::uint32_t>(FS_NODUMP_FL), flags);
    ASSERT_EQ(0, ventrix::read_inode_flags((sub + "/f").c_str(), flags, refusal));
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(-1, ventrix::read_inode_flags_at(directory, "l", flags, refusal));
    EXPECT_EQ(ELOOP, errno);
    EXPECT_EQ(InodeFlagsRefusal::symbolic_link, refusal);
    close(directory);
}

TEST(InodeFlags, EachKindOfFileAnswersAsItShould) {
    VENTRIX_NEEDS_ROOT("a tmpfs in a mount namespace");
    const TempDir dir;
    const std::string base = dir.path();
    const std::string out = in_own_mount_namespace([&base] {
        ASSERT_EQ(0, mount("tmpfs", base.c_str(), "tmpfs", 0, "size=64k"));
        check_kinds(base);
    });
    EXPECT_EQ("", out);
}

TEST(InodeFlags, WithoutProcThePathIsOpenedAgainWithoutFollowingALink) {
    VENTRIX_NEEDS_ROOT("a tmpfs in a mount namespace, and /proc covered");
    const TempDir dir;
    const std::string base = dir.path();
    const std::string out = in_own_mount_namespace([&base] {
        ASSERT_EQ(0, mount("tmpfs", base.c_str(), "tmpfs", 0, "size=64k"));
        ASSERT_EQ(0, mount("tmpfs", "/proc", "tmpfs", 0, "size=16k"));
        ASSERT_EQ(-1, access("/proc/self", F_OK));
        check_kinds(base);
    });
    EXPECT_EQ("", out);
}

TEST(InodeFlags, ThePlatformNamesItsBits) {
    EXPECT_EQ(static_cast<std::uint32_t>(FS_IMMUTABLE_FL), ventrix::inode_flag_bit("IMMUTABLE"));
    EXPECT_EQ(static_cast<std::uint32_t>(FS_APPEND_FL), ventrix::inode_flag_bit("APPEND_ONLY"));
    EXPECT_EQ(static_cast<std::uint32_t>(FS_CASEFOLD_FL), ventrix::inode_flag_bit("CASEFOLD"));
    EXPECT_EQ(0u, ventrix::inode_flag_bit("HIDDEN"));
    EXPECT_EQ(0u, ventrix::inode_flag_bit(""));
}

}  // namespace
