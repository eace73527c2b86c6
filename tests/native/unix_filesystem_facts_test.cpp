// The mount a path is on, found each way the kernel allows (statmount of
// its mount, mountinfo's line of its mount ID, mountinfo alone), on real
// mounts in a private namespace: bind mounts of a directory and of a file,
// a mount over a mount, a mount with a mount below it, names with blanks, a
// newline and backslashes; and the flags a file system reports, each alone.
#include "mount_table_fixture.hpp"
#include "posix/filesystem_facts.hpp"
#include "posix/mount_escapes_linux.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ventrix::MountEntry;
using ventrix::test_hooks::MountLookup;
using ventrix_test::CraftedTable;
using ventrix_test::in_own_mount_namespace;
using ventrix_test::TempDir;

// Owned copies of an entry's text, so that results can be compared after the visit has ended.
struct Found {
    std::string mount_point, source, type, options;
};

// The context is the vector that the caller passed along with this function. Returning true lets
// the visit go on to the next mount, which the tests of the whole table rely on.
bool keep(const MountEntry &mount, void *context) {
    static_cast<std::vector<Found> *>(context)->push_back(
        {mount.mount_point, mount.source, mount.type, mount.options});
    return true;
}

// Forces one way of lookup for a single call and then puts the previous one back, so that the
// cases don't influence each other. A failed visit is recorded but still returns what was found,
// perhaps nothing, so callers check the size before they index.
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
    // errno is checked straight after the call, before anything else can change it, and the empty
    // vector shows that the visitor was never called.
    EXPECT_EQ(-1, ventrix::visit_mount_of("/nonexistent/path", keep, &found));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_TRUE(found.empty());
}

TEST(Mounts, TheTableHoldsOneEntryPerLineOfMountinfoInItsOrder) {
    std::vector<Found> found;
    ASSERT_EQ(0, ventrix::visit_mounts(keep, &found));
    std::ifstream table("/proc/self/mountinfo");
    std::size_t lines = 0;
    // Counting raw lines works even for mount points with a newline in their name, because the
    // kernel writes it as \012.
    for (std::string line; std::getline(table, line);) ++lines;
    EXPECT_EQ(lines, found.size());
}

// Every field of a mount as the one reader of mountinfo gives it, each
// text decoded once.
struct Field {
    std::string mount_point, source, type, options, root, device;
    bool operator==(const Field &other) const {
        return mount_point == other.mount_point && source == other.source && type == other.type &&
               options == other.options && root == other.root && device == other.device;
    }
};

std::ostream &operator<<(std::ostream &out, const Field &f) {
    return out << "[" << f.mount_point << "|" << f.source << "|" << f.type << "|" << f.options << "|" << f.root
               << "|" << f.device << "]";
}

bool keep_fields(const MountEntry &mount, void *context) {
    const std::string device = mount.has_device ? std::to_string(mount.device_major) + ":" +
                                                      std::to_string(mount.device_minor)
                                                : "";
    static_cast<std::vector<Field> *>(context)->push_back(
        {mount.mount_point, mount.source, mount.type, mount.options, mount.root, device});
    return true;
}

// A crafted table through the seam: the fields split at single blanks (an
// empty source shifts nothing), the optional fields up to "-" passed over,
// the four escapes decoded once in every text, the two option fields joined
// as /proc/self/mounts writes them.  A line without the fields the kernel
// writes makes the table unreadable (EIO); a missing table is ENOENT.
TEST(Mounts, ACraftedTableGivesEveryFieldDecodedOnce) {
    {
        const CraftedTable table(
            "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
            "30 22 0:26 /r\\040o\\011o\\012t\\134 /m\\040n\\011t\\012x\\134y\\134040 ro,nosuid,relatime shared:5 "
            "master:2 propagate_from:3 - tmpfs s\\040r\\011c\\012e\\134 rw,sync,size=64k\n"
            "\n"
            "31 22 0:27 / /empty-source rw,noexec - tmpfs  rw\n"
            "32 22 259:65536 / /big-device rw - xfs /dev/x rw");
        std::vector<Field> found;
        ASSERT_EQ(0, ventrix::visit_mounts(keep_fields, &found));
        EXPECT_EQ((std::vector<Field>{
                      {"/", "/dev/sda1", "ext4", "rw,relatime,errors=remount-ro", "/", "8:1"},
                      {"/m n\tt\nx\\y\\040", "s r\tc\ne\\", "tmpfs", "ro,sync,nosuid,relatime,size=64k",
                       "/r o\to\nt\\", "0:26"},
                      {"/empty-source", "", "tmpfs", "rw,noexec", "/", "0:27"},
                      {"/big-device", "/dev/x", "xfs", "rw", "/", "259:65536"},
                  }),
                  found);
    }
    for (const char *line : {"22 1 8:1 / /a rw shared:1 ext4 /dev/sda1 rw\n", "22 1 8:1 / /a rw - ext4\n",
                             "22 1 81 / /a rw - ext4 /dev/sda1 rw\n", "x 1 8:1 / /a rw - ext4 /dev/sda1 rw\n",
                             "22 1 8:1\n"}) {
        const CraftedTable table(std::string("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n") + line);
        std::vector<Field> found;
        errno = 0;
        EXPECT_EQ(-1, ventrix::visit_mounts(keep_fields, &found)) << line;
        EXPECT_EQ(EIO, errno) << line;
    }
    const TempDir dir;
    const CraftedTable missing(CraftedTable::AtPath{}, dir.file("missing"));
    std::vector<Field> found;
    EXPECT_EQ(-1, ventrix::visit_mounts(keep_fields, &found));
    EXPECT_EQ(ENOENT, errno);
}

// Real mounts whose names hold a blank, a tab, a newline and a backslash,
// which the kernel writes as escapes: the table, the exported list and a
// path's mount each give them literally, the table and the list in one
// order, the same as /proc/self/mounts.
TEST(Mounts, RealMountPointsWithEscapedBytesComeBackLiterally) {
    VENTRIX_NEEDS_ROOT("a mount namespace");
    const TempDir dir;
    const std::string base = dir.path();
    const std::string out = in_own_mount_namespace([&base] {
        std::vector<std::string> expected;
        for (const char *name : {"a b", "a\tb", "a\nb", "a\\b", "a\\040b"}) {
            expected.push_back(base + "/" + name);
            ASSERT_EQ(0, mkdir(expected.back().c_str(), 0755)) << expected.back();
            ASSERT_EQ(0, mount("s \t\n\\", expected.back().c_str(), "tmpfs", 0, "size=64k")) << expected.back();
        }
        std::vector<Field> table;
        ASSERT_EQ(0, ventrix::visit_mounts(keep_fields, &table));
        std::vector<std::string> from_table;
        std::vector<std::string> ours;
        for (const Field &mount : table) {
            from_table.push_back(mount.mount_point);
            if (mount.mount_point.compare(0, base.size() + 1, base + "/") != 0) continue;
            ours.push_back(mount.mount_point);
            EXPECT_EQ("s \t\n\\", mount.source) << mount;
            EXPECT_EQ("/", mount.root) << mount;
        }
        EXPECT_EQ(expected, ours);

        std::vector<std::string> listed;
        char **list = UnixVentrix_getMountList(nullptr);
        for (char **entry = list; entry != nullptr && *entry != nullptr; ++entry) listed.emplace_back(*entry);
        UnixVentrix_freeMountList(list);
        EXPECT_EQ(from_table, listed);

        // /proc/self/mounts: the same mounts in the same order, its second
        // field written with the same escapes.
        std::ifstream mounts("/proc/self/mounts");
        std::vector<std::string> escaped;
        for (std::string line; std::getline(mounts, line);) {
            const std::size_t first = line.find(' ');
            escaped.push_back(line.substr(first + 1, line.find(' ', first + 1) - first - 1));
        }
        ASSERT_EQ(from_table.size(), escaped.size());
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            std::string decoded = escaped[i];
            decoded.resize(ventrix::decode_escapes(&decoded[0], decoded.size()));
            EXPECT_EQ(from_table[i], decoded);
        }

        for (const std::string &path : expected) {
            std::vector<Field> own;
            ASSERT_EQ(0, ventrix::visit_mount_of(path.c_str(), keep_fields, &own)) << path;
            ASSERT_EQ(1u, own.size()) << path;
            EXPECT_EQ(path, own[0].mount_point);
        }
    });
    EXPECT_EQ("", out);
}

}  // namespace
