// The mount a path is on, found each way the kernel allows (statmount of
// its mount, mountinfo's line of its mount ID, mountinfo alone), on real
// mounts in a private namespace: bind mounts of a directory and of a file,
// a mount over a mount, a mount with a mount below it, names with blanks, a
// newline and backslashes; and the flags a file system reports, each alone.
#include "posix/filesystem_facts.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using ventrix::MountEntry;
using ventrix::test_hooks::MountLookup;
using ventrix_test::in_own_mount_namespace;
using ventrix_test::TempDir;

struct Found {
    std::string mount_point, source, type, options;
};

bool keep(const MountEntry &mount, void *context) {
    static_cast<std::vector<Found> *>(context)->push_back(
        {mount.mount_point, mount.source, mount.type, mount.options});
    return true;
}

std::vector<Found> mount_of(const std::string &path, MountLookup best) {
    const MountLookup previous = ventrix::test_hooks::set_mount_lookup(best);
    std::vector<Found> found;
    EXPECT_EQ(0, ventrix::visit_mount_of(path.c_str(), keep, &found)) << path;
    ventrix::test_hooks::set_mount_lookup(previous);
    return found;
}

TEST(MountOfAPath, EveryWayFindsThePathsOwnMount) {
    VENTRIX_NEEDS_ROOT("a mount namespace");
    const TempDir dir;
    const std::string base = dir.path();
    const std::string out = in_own_mount_namespace([&base] {
        const std::string tmpfs = base + "/blank and\nnewline \\134";
        const std::string over = base + "/over";
        const std::string bind_dir = base + "/bind-dir";
        const std::string bind_file = base + "/bind-file";
        // A mount whose child is mounted on a directory of it: the child's
        // line names the mount's ID as its parent.
        const std::string outer = base + "/outer";
        const std::string below = outer + "/below";
        for (const std::string &made : {tmpfs, over, bind_dir, base + "/source-dir", outer}) {
            ASSERT_EQ(0, mkdir(made.c_str(), 0755)) << made;
        }
        std::ofstream(base + "/source-file") << "x";
        std::ofstream(bind_file) << "";
        ASSERT_EQ(0, mount("tmpfs", tmpfs.c_str(), "tmpfs", MS_NOSUID | MS_NOEXEC, "size=64k,mode=755"));
        ASSERT_EQ(0, mkdir((tmpfs + "/inner").c_str(), 0755));
        ASSERT_EQ(0, mount("first", over.c_str(), "tmpfs", 0, "size=64k"));
        ASSERT_EQ(0, mount("second", over.c_str(), "tmpfs", MS_NODEV, "size=128k"));
        ASSERT_EQ(0, mount((base + "/source-dir").c_str(), bind_dir.c_str(), nullptr, MS_BIND, nullptr));
        ASSERT_EQ(0, mount(nullptr, bind_dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr));
        ASSERT_EQ(0, mount((base + "/source-file").c_str(), bind_file.c_str(), nullptr, MS_BIND, nullptr));
        ASSERT_EQ(0, mount("outer", outer.c_str(), "tmpfs", MS_NOSUID, "size=64k"));
        for (const std::string &made : {below, outer + "/inner"}) ASSERT_EQ(0, mkdir(made.c_str(), 0755)) << made;
        ASSERT_EQ(0, mount("below", below.c_str(), "tmpfs", MS_NODEV, "size=32k"));

        const struct {
            std::string path;
            std::string mount_point;
            std::string source;
        } cases[] = {
            {tmpfs, tmpfs, "tmpfs"},
            {tmpfs + "/inner", tmpfs, "tmpfs"},
            {over, over, "second"},
            {bind_dir, bind_dir, ""},
            {bind_file, bind_file, ""},
            {outer, outer, "outer"},
            {outer + "/inner", outer, "outer"},
            {below, below, "below"},
        };
        for (const auto &c : cases) {
            const std::vector<Found> best = mount_of(c.path, MountLookup::statmount);
            ASSERT_EQ(1u, best.size()) << c.path;
            EXPECT_EQ(c.mount_point, best[0].mount_point) << c.path;
            if (!c.source.empty()) {
                EXPECT_EQ(c.source, best[0].source) << c.path;
            }
            for (const MountLookup older : {MountLookup::mount_id, MountLookup::table}) {
                const std::vector<Found> found = mount_of(c.path, older);
                ASSERT_EQ(1u, found.size()) << c.path;
                EXPECT_EQ(best[0].mount_point, found[0].mount_point) << c.path;
                EXPECT_EQ(best[0].source, found[0].source) << c.path;
                EXPECT_EQ(best[0].type, found[0].type) << c.path;
                EXPECT_EQ(best[0].options, found[0].options) << c.path;
            }
        }
        // The options of each are the table's, as /proc/self/mounts writes them.
        std::vector<Found> table;
        ASSERT_EQ(0, ventrix::visit_mounts(keep, &table));
        for (const auto &c : cases) {
            const Found mount = mount_of(c.path, MountLookup::statmount)[0];
            const Found *listed = nullptr;
            for (const Found &entry : table) {
                if (entry.mount_point == mount.mount_point) listed = &entry;
            }
            ASSERT_NE(nullptr, listed) << c.path;
            EXPECT_EQ(listed->options, mount.options) << c.path;
            EXPECT_EQ(listed->source, mount.source) << c.path;
            EXPECT_EQ(listed->type, mount.type) << c.path;
        }
        const std::vector<Found> tmpfs_mount = mount_of(tmpfs, MountLookup::statmount);
        EXPECT_EQ("tmpfs", tmpfs_mount[0].type);
        EXPECT_EQ("rw,nosuid,noexec,relatime,size=64k,mode=755", tmpfs_mount[0].options);
        EXPECT_EQ(0u, mount_of(bind_dir, MountLookup::statmount)[0].options.rfind("ro,", 0));
    });
    EXPECT_EQ("", out);
}

// Each flag of statfs is its own flag of the library: a mount with one
// option alone reports that flag and none of the others.
TEST(FileSystemFigures, EachFlagOfAMountIsReportedAlone) {
    VENTRIX_NEEDS_ROOT("a mount namespace");
    const TempDir dir;
    const std::string base = dir.path();
    const std::string out = in_own_mount_namespace([&base] {
        constexpr std::int64_t shown = ventrix::MOUNT_READ_ONLY | ventrix::MOUNT_NO_SET_ID |
                                       ventrix::MOUNT_NO_DEVICES | ventrix::MOUNT_NO_EXEC;
        const struct {
            const char *name;
            unsigned long option;
            std::int64_t flag;
        } cases[] = {
            {"none", 0, 0},
            {"nosuid", MS_NOSUID, ventrix::MOUNT_NO_SET_ID},
            {"nodev", MS_NODEV, ventrix::MOUNT_NO_DEVICES},
            {"noexec", MS_NOEXEC, ventrix::MOUNT_NO_EXEC},
            {"ro", MS_RDONLY, ventrix::MOUNT_READ_ONLY},
        };
        for (const auto &c : cases) {
            const std::string mount_point = base + "/" + c.name;
            ASSERT_EQ(0, mkdir(mount_point.c_str(), 0755)) << mount_point;
            ASSERT_EQ(0, mount(c.name, mount_point.c_str(), "tmpfs", c.option, "size=32k")) << mount_point;
            ventrix::FileSystemFigures figures = {};
            ASSERT_EQ(0, ventrix::read_file_system_figures(mount_point.c_str(), figures)) << mount_point;
            EXPECT_EQ(c.flag, figures.flags & shown) << c.name;
        }
    });
    EXPECT_EQ("", out);
}

TEST(MountOfAPath, APathThatNamesNothingIsNoSuchFile) {
    std::vector<Found> found;
    EXPECT_EQ(-1, ventrix::visit_mount_of("/nonexistent/path", keep, &found));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_TRUE(found.empty());
}

TEST(Mounts, TheTableHoldsOneEntryPerLineOfMountinfoInItsOrder) {
    std::vector<Found> found;
    ASSERT_EQ(0, ventrix::visit_mounts(keep, &found));
    std::ifstream table("/proc/self/mountinfo");
    std::size_t lines = 0;
    for (std::string line; std::getline(table, line);) ++lines;
    EXPECT_EQ(lines, found.size());
}

}  // namespace
