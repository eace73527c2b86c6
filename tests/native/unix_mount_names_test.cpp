// Mount points whose names, once decoded, still look like the table's
// escapes: a backslash before three octal digits, two backslashes, a
// backslash at the end.  The kernel writes each such backslash as \134; one
// decoding gives the name back, a second one would turn it into another.
#include "mount_table_fixture.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ventrix_test::CraftedTable;
using ventrix_test::mount_line;
using ventrix_test::in_own_mount_namespace;
using ventrix_test::TempDir;

struct Name {
    const char *in_table;  // as the kernel writes it
    const char *literal;   // the mount point's name
};

const Name NAMES[] = {
    {"octal\\134040blank", "octal\\040blank"},
    {"octal\\134011tab", "octal\\011tab"},
    {"octal\\134012newline", "octal\\012newline"},
    {"octal\\134134backslash", "octal\\134backslash"},
    {"two\\134\\134backslashes", "two\\\\backslashes"},
    {"end\\134", "end\\"},
};

std::vector<std::string> mount_points() {
    char **list = UnixVentrix_getMountList(nullptr);
    std::vector<std::string> entries;
    for (char **entry = list; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    UnixVentrix_freeMountList(list);
    return entries;
}

TEST(MountNames, EscapesInADecodedNameAreKeptLiterally) {
    std::string content;
    std::vector<std::string> expected;
    for (const Name &name : NAMES) {
        content += mount_line(std::string("/mnt/") + name.in_table, "tmpfs", "tmpfs");
        expected.push_back(std::string("/mnt/") + name.literal);
    }
    const CraftedTable table(content);
    EXPECT_EQ(expected, mount_points());
}

TEST(MountNames, RealMountPointsWithEscapeLikeNamesComeBackLiterally) {
    VENTRIX_NEEDS_ROOT("a mount namespace");
    const TempDir dir;
    const std::string base = dir.path();
    const std::string out = in_own_mount_namespace([&base] {
        std::vector<std::string> expected;
        for (const Name &name : NAMES) {
            expected.push_back(base + "/" + name.literal);
            ASSERT_EQ(0, mkdir(expected.back().c_str(), 0755)) << expected.back();
            ASSERT_EQ(0, mount("tmpfs", expected.back().c_str(), "tmpfs", 0, "size=64k")) << expected.back();
        }
        const std::vector<std::string> entries = mount_points();
        for (const std::string &mount_point : expected) {
            if (std::find(entries.begin(), entries.end(), mount_point) == entries.end()) {
                std::printf("missing: %s\n", mount_point.c_str());
                ADD_FAILURE() << mount_point;
            }
        }
    });
    EXPECT_EQ("", out);
}

}  // namespace
