// The exported file-system functions: the mount list read from a crafted
// table (and from the real one), its allocation failures, and the space
// figures against statfs.
#include "core/test_hooks.hpp"
#include "mount_table_fixture.hpp"
#include "support.hpp"
#include "posix/mount_table.hpp"
#include "posix/space.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <mntent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ventrix_test::CraftedTable;
using ventrix_test::in_child_process;
using ventrix_test::in_own_mount_namespace;
using ventrix_test::mount_line;
using ventrix_test::TempDir;

constexpr uid_t NOBODY = 65534;

// An allocator that records the size of every call and fails the call with
// the index fail_at (counting from 0), or every call of the size fail_size.
struct AllocationLog {
    static int fail_at;
    static std::size_t fail_size;
    static std::vector<std::size_t> sizes;

    static void *allocate(std::size_t size) {
        const int index = static_cast<int>(sizes.size());
        sizes.push_back(size);
        if (index == fail_at || size == fail_size) return nullptr;
        return std::malloc(size);
    }
};
int AllocationLog::fail_at = -1;
std::size_t AllocationLog::fail_size = 0;
std::vector<std::size_t> AllocationLog::sizes;

// A seam's replacement for a scope: what was installed before comes back at
// its end.
template <typename Hook, Hook (*set)(Hook)>
class Installed {
public:
    explicit Installed(Hook hook) : previous_(set(hook)) {}
    ~Installed() { set(previous_); }
    Installed(const Installed &) = delete;
    Installed &operator=(const Installed &) = delete;

private:
    Hook previous_;
};

using AllocatorInstalled = Installed<ventrix::test_hooks::Allocator, ventrix::test_hooks::set_allocator>;

// The allocation log, fresh, in place for the scope of the answer: the call
// fail_at (from 0) fails, and every call of fail_size bytes.
AllocatorInstalled logged_allocations(int fail_at = -1, std::size_t fail_size = 0) {
    AllocationLog::fail_at = fail_at;
    AllocationLog::fail_size = fail_size;
    AllocationLog::sizes.clear();
    return AllocatorInstalled(AllocationLog::allocate);
}

std::vector<std::string> entries_of(char **list) {
    std::vector<std::string> entries;
    for (char **entry = list; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

// The list from the current table, released; kind receives the kind slot.
std::vector<std::string> mount_list(int &kind, bool &is_null) {
    kind = -1;
    char **list = UnixVentrix_getMountList(&kind);
    is_null = list == nullptr;
    std::vector<std::string> entries = entries_of(list);
    UnixVentrix_freeMountList(list);
    return entries;
}

void switch_traces_on() {
    setenv("__JNI_VENTRIX_DEBUG", "", 1);
    setenv("__JNI_VENTRIX_ENTRYEXIT", "", 1);
    Ventrix_log_init_dbg();
}

// The trace lines' messages, without their time and thread prefix.
std::vector<std::string> trace_messages(const std::string &output) {
    std::vector<std::string> messages;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        const std::size_t prefix_end = line.find("]: ");
        messages.push_back(prefix_end == std::string::npos ? line : line.substr(prefix_end + 3));
        start = end + 1;
    }
    return messages;
}

void become_nobody() {
    ASSERT_EQ(0, setgroups(0, nullptr));
    ASSERT_EQ(0, setresgid(NOBODY, NOBODY, NOBODY));
    ASSERT_EQ(0, setresuid(NOBODY, NOBODY, NOBODY));
}

const std::string THREE_FILE_SYSTEMS =
    "22 1 252:1 / /first rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "\n"
    "23 22 0:21 / /second rw,nosuid shared:2 - tmpfs tmpfs rw\n"
    "24 22 0:22 / /third rw - nfs4 server:/export rw,vers=4.2\n";

// ---- The mount list --------------------------------------------------------------

TEST(MountList, HoldsTheMountPointOfEveryRecordInTheTablesOrder) {
    const CraftedTable table(THREE_FILE_SYSTEMS);
    int kind;
    bool is_null;
    EXPECT_EQ((std::vector<std::string>{"/first", "/second", "/third"}), mount_list(kind, is_null));
    EXPECT_EQ(0, kind);
}

// The kernel's format: fields separated by one blank each, the mount point
// fifth.  So an empty field (an empty source, an empty root) shifts
// nothing, a line starting with '#' is a line like any other, a line of
// fewer than five fields has an empty mount point, and only an empty line
// is no record.  \040, \011, \012 and \134 decode to a blank, a tab, a
// newline and a backslash, once: "\134040" is a backslash and "040", and
// any other backslash is kept.  The last line needs no newline.
TEST(MountList, ReadsFieldsAsTheKernelWritesThem) {
    const CraftedTable table(
        "20 1 8:1 / /one rw - ext4 first rw\n"
        "21 20 0:30 / /empty-source rw,relatime shared:4 master:1 - tmpfs  rw\n"
        "#22 20 0:31 / /hash-source rw - tmpfs #hash rw\n"
        "23\n"
        "24 20 0:32 / \n"
        "25 20 0:33  /empty-root rw - tmpfs x rw\n"
        "\n"
        "26 20 8:2 /r\\040oot /with\\040blank\\011tab\\012newline\\134backslash\\134040once rw - ext4 spaced rw\n"
        "27 20 8:3 / /kept\\x\\0\\\\\\04 rw - ext4 other rw\n"
        "28 20 8:4 / /end");
    int kind;
    bool is_null;
    EXPECT_EQ((std::vector<std::string>{"/one", "/empty-source", "/hash-source", "", "", "/empty-root",
                                        "/with blank\ttab\nnewline\\backslash\\040once",
                                        "/kept\\x\\0\\\\\\04", "/end"}),
              mount_list(kind, is_null));
    EXPECT_EQ(0, kind);
}

// The list holds mount points whole, however long: cutting them for Java is
// the native's business.  A record at the kernel's limits (source and mount
// point a page each, every byte escaped) is read whole too.
TEST(MountList, KeepsLongMountPointsWhole) {
    std::string escaped_source;
    std::string escaped_mount_point = "/";
    for (int i = 0; i < 4095; ++i) escaped_source += "\\040";
    for (int i = 0; i < 4094; ++i) escaped_mount_point += "\\040";
    const std::string long_mount_point = "/" + std::string(2999, 'm');
    const CraftedTable table(mount_line(long_mount_point) + mount_line(escaped_mount_point, escaped_source) +
                             mount_line("/after"));
    int kind;
    bool is_null;
    const std::vector<std::string> entries = mount_list(kind, is_null);
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(long_mount_point, entries[0]);
    EXPECT_EQ("/" + std::string(4094, ' '), entries[1]);
    EXPECT_EQ("/after", entries[2]);
}

// A line longer than the reader's first room (16 KB) takes room from the
// heap through the library's allocator; when none is given the list so far
// comes back with EXC_OUT_OF_MEMORY.
TEST(MountList, ALineWithoutRoomEndsTheListWithOutOfMemory) {
    const CraftedTable table(mount_line("/before") + mount_line("/" + std::string(40000, 'm')) + mount_line("/after"));
    const auto failing = logged_allocations(-1, 32 * 1024);
    int kind;
    bool is_null;
    EXPECT_EQ((std::vector<std::string>{"/before"}), mount_list(kind, is_null));
    EXPECT_EQ(EXC_OUT_OF_MEMORY, kind);
}

// Mounts the kernel lists, in a mount namespace of a child's own: a tmpfs
// with an empty source (its line starts with a blank) and one whose mount
// point is 10,000 characters long, mostly blanks, so that the kernel writes
// it as about 40 KB of \040 escapes.  Each comes back whole, in the
// table's order, with the mounts around it.
TEST(MountList, KeepsRealMountsWithAnEmptySourceOrAVeryLongMountPoint) {
    VENTRIX_NEEDS_ROOT("a mount namespace");
    const TempDir dir;
    const std::string base = dir.path();
    const std::string out = in_own_mount_namespace([&base] {
        // Everything made below goes with the namespace.
        ASSERT_EQ(0, mount("base", base.c_str(), "tmpfs", 0, "size=1m"));
        const std::string empty_source = base + "/empty source";
        ASSERT_EQ(0, mkdir(empty_source.c_str(), 0755));
        ASSERT_EQ(0, mount("", empty_source.c_str(), "tmpfs", 0, "size=64k"));
        // 40 names of 249 blanks and a letter, made one below the other.
        std::string deep = base;
        ASSERT_EQ(0, chdir(base.c_str()));
        for (int i = 0; i < 40; ++i) {
            const std::string name = std::string(249, ' ') + static_cast<char>('a' + i % 26);
            ASSERT_EQ(0, mkdir(name.c_str(), 0755));
            ASSERT_EQ(0, chdir(name.c_str()));
            deep += "/" + name;
        }
        ASSERT_LT(10000u, deep.size());
        ASSERT_EQ(0, mount("deep", ".", "tmpfs", 0, "size=64k"));
        ASSERT_EQ(0, chdir("/"));
        const std::string after = base + "/after";
        ASSERT_EQ(0, mkdir(after.c_str(), 0755));
        ASSERT_EQ(0, mount("tmpfs", after.c_str(), "tmpfs", 0, "size=64k"));

        int kind;
        bool is_null;
        const std::vector<std::string> entries = mount_list(kind, is_null);
        EXPECT_EQ(0, kind);
        std::vector<std::string> ours;
        for (const std::string &entry : entries) {
            if (entry.compare(0, base.size(), base) == 0) ours.push_back(entry);
        }
        EXPECT_EQ((std::vector<std::string>{base, empty_source, deep, after}), ours);
        for (const std::string &entry : entries) EXPECT_NE("tmpfs", entry);
    });
}

TEST(MountList, AnUnreadableOrEmptyTableGivesNullAndNoError) {
    const TempDir dir;
    const std::string missing = dir.file("missing");
    const std::string empty = dir.file("empty");
    const std::string comments = dir.file("comments");
    std::ofstream(empty).flush();
    std::ofstream(comments) << "\n\n\n";
    // A directory opens but cannot be read.
    for (const std::string &path : {missing, empty, comments, dir.path()}) {
        const CraftedTable table(CraftedTable::AtPath{}, path);
        int kind;
        bool is_null;
        EXPECT_TRUE(mount_list(kind, is_null).empty()) << path;
        EXPECT_TRUE(is_null) << path;
        EXPECT_EQ(0, kind) << path;
    }
}

TEST(MountList, AcceptsANullKindSlot) {
    const CraftedTable table(THREE_FILE_SYSTEMS);
    char **list = UnixVentrix_getMountList(nullptr);
    EXPECT_EQ((std::vector<std::string>{"/first", "/second", "/third"}), entries_of(list));
    UnixVentrix_freeMountList(list);

    const auto failing = logged_allocations(2);
    list = UnixVentrix_getMountList(nullptr);
    EXPECT_EQ((std::vector<std::string>{"/first"}), entries_of(list));
    UnixVentrix_freeMountList(list);
}

// The first entry allocates an array of 32 pointers, then its string of
// length + 1 bytes; each later entry its string, and the array is replaced
// by one twice as large only when full: 1,000 entries move the array six
// times, not a thousand.
TEST(MountList, GrowsItsArrayGeometrically) {
    {
        const CraftedTable table(THREE_FILE_SYSTEMS);
        const auto recording = logged_allocations();
        int kind;
        bool is_null;
        mount_list(kind, is_null);
        EXPECT_EQ((std::vector<std::size_t>{32 * sizeof(char *), 7, 8, 7}), AllocationLog::sizes);
    }
    std::string content;
    for (int i = 0; i < 1000; ++i) content += mount_line("/m" + std::to_string(100000 + i));
    const CraftedTable table(content);
    const auto recording = logged_allocations();
    int kind;
    bool is_null;
    EXPECT_EQ(1000u, mount_list(kind, is_null).size());
    std::vector<std::size_t> arrays;
    for (std::size_t size : AllocationLog::sizes) {
        if (size != 9) arrays.push_back(size);  // each string "/m1nnnnn" takes 9 bytes
    }
    const std::size_t pointer = sizeof(char *);
    EXPECT_EQ((std::vector<std::size_t>{32 * pointer, 64 * pointer, 128 * pointer, 256 * pointer, 512 * pointer,
                                        1024 * pointer}),
              arrays);
    EXPECT_EQ(1006u, AllocationLog::sizes.size());
}

// A failed allocation ends the reading: the list holds the entries stored
// before it (NULL when the very first array fails, the terminator alone
// when the first string fails) and the kind is EXC_OUT_OF_MEMORY.  The
// sanitizer build checks that nothing leaks on any of these paths.
TEST(MountList, AFailedAllocationLeavesTheEntriesSoFar) {
    struct Case {
        int failing_call;
        const char *what;
        bool is_null;
        std::vector<std::string> entries;
        int kind;
        std::size_t calls;
    };
    const Case cases[] = {
        {0, "array of entry 0", true, {}, EXC_OUT_OF_MEMORY, 1},
        {1, "string of entry 0", false, {}, EXC_OUT_OF_MEMORY, 2},
        {2, "string of entry 1", false, {"/first"}, EXC_OUT_OF_MEMORY, 3},
        {3, "string of entry 2", false, {"/first", "/second"}, EXC_OUT_OF_MEMORY, 4},
        {4, "none", false, {"/first", "/second", "/third"}, 0, 4},
    };
    const CraftedTable table(THREE_FILE_SYSTEMS);
    for (const Case &c : cases) {
        const auto failing = logged_allocations(c.failing_call);
        int kind;
        bool is_null;
        EXPECT_EQ(c.entries, mount_list(kind, is_null)) << c.what;
        EXPECT_EQ(c.is_null, is_null) << c.what;
        EXPECT_EQ(c.kind, kind) << c.what;
        // No record after the failure is looked at.
        EXPECT_EQ(c.calls, AllocationLog::sizes.size()) << c.what;
    }
}

// The second array, for entry 31 (the first holds 31 entries and the
// terminator): the first 31 entries stay, whole and terminated.
TEST(MountList, AFailedGrowthKeepsTheArrayItCouldNotReplace) {
    std::string content;
    std::vector<std::string> first;
    for (int i = 0; i < 40; ++i) {
        const std::string mount_point = "/m" + std::to_string(10 + i);
        if (i < 31) first.push_back(mount_point);
        content += mount_line(mount_point);
    }
    const CraftedTable table(content);
    const auto failing = logged_allocations(-1, 64 * sizeof(char *));
    int kind;
    bool is_null;
    EXPECT_EQ(first, mount_list(kind, is_null));
    EXPECT_EQ(EXC_OUT_OF_MEMORY, kind);
}

// A releaser that records every block the library releases, then frees it.
struct ReleaseLog {
    static std::vector<void *> blocks;
    static void release(void *block) {
        blocks.push_back(block);
        std::free(block);
    }
};
std::vector<void *> ReleaseLog::blocks;

using ReleaserInstalled = Installed<ventrix::test_hooks::Releaser, ventrix::test_hooks::set_releaser>;

// The release log, fresh, in place for the scope of the answer.
ReleaserInstalled releases_recorded() {
    ReleaseLog::blocks.clear();
    return ReleaserInstalled(ReleaseLog::release);
}

// Null releases nothing; a list releases each string in slot order, then
// the array; a list of the terminator alone, its array alone.
TEST(MountList, FreeAcceptsNullAndATerminatorOnlyList) {
    {
        const auto recording = releases_recorded();
        UnixVentrix_freeMountList(nullptr);
        EXPECT_TRUE(ReleaseLog::blocks.empty());
    }
    auto **terminator_only = static_cast<char **>(std::malloc(sizeof(char *)));
    terminator_only[0] = nullptr;
    {
        const auto recording = releases_recorded();
        UnixVentrix_freeMountList(terminator_only);
        EXPECT_EQ((std::vector<void *>{terminator_only}), ReleaseLog::blocks);
    }
    auto **list = static_cast<char **>(std::malloc(3 * sizeof(char *)));
    list[0] = strdup("/a");
    list[1] = strdup("/b");
    list[2] = nullptr;
    const std::vector<void *> expected = {list[0], list[1], list};
    {
        const auto recording = releases_recorded();
        UnixVentrix_freeMountList(list);
        EXPECT_EQ(expected, ReleaseLog::blocks);
    }
}

TEST(MountList, ReadsTheRealTableInItsOrder) {
    // The table may change under a test; retry until two readings agree.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<std::string> expected;
        FILE *mounts = setmntent("/proc/self/mounts", "r");
        ASSERT_NE(nullptr, mounts);
        while (const struct mntent *record = getmntent(mounts)) expected.emplace_back(record->mnt_dir);
        endmntent(mounts);
        int kind;
        bool is_null;
        const std::vector<std::string> entries = mount_list(kind, is_null);
        if (entries != expected && attempt < 4) continue;
        EXPECT_EQ(expected, entries);
        EXPECT_EQ(0, kind);
        EXPECT_FALSE(entries.empty());
        return;
    }
}

TEST(MountList, ThreadsReadingAtOnceEachGetTheWholeList) {
    std::string content;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        expected.push_back("/mnt/" + std::to_string(i));
        content += mount_line(expected.back());
    }
    const CraftedTable table(content);
    std::vector<std::vector<std::string>> results(16 * 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&results, t] {
            for (int round = 0; round < 20; ++round) {
                char **list = UnixVentrix_getMountList(nullptr);
                results[static_cast<std::size_t>(t * 20 + round)] = entries_of(list);
                UnixVentrix_freeMountList(list);
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (const std::vector<std::string> &result : results) EXPECT_EQ(expected, result);
}

TEST(MountList, TracesItsStepsUnderItsOwnName) {
    const CraftedTable table(THREE_FILE_SYSTEMS);
    const std::string output = in_child_process(
        [] {
            UnixVentrix_freeMountList(UnixVentrix_getMountList(nullptr));
            UnixVentrix_freeMountList(nullptr);
        },
        switch_traces_on);
    EXPECT_EQ((std::vector<std::string>{
                  "> entering: [UnixVentrix_getMountList]",
                  "Processing [3] mount entries for potential return.",
                  "< exiting: [UnixVentrix_getMountList]",
                  "> entering: [UnixVentrix_freeMountList]",
                  "< exiting: [UnixVentrix_freeMountList]",
                  "> entering: [UnixVentrix_freeMountList]",
                  "< exiting: [UnixVentrix_freeMountList]",
              }),
              trace_messages(output));
}

TEST(MountList, TracesAnEmptyTableAndEachKindOfFailedAllocation) {
    const TempDir dir;
    const std::string missing = dir.file("missing");
    {
        const CraftedTable table(CraftedTable::AtPath{}, missing);
        const std::string output = in_child_process([] { UnixVentrix_getMountList(nullptr); }, switch_traces_on);
        EXPECT_EQ((std::vector<std::string>{"> entering: [UnixVentrix_getMountList]",
                                            "Processing [0] mount entries for potential return.",
                                            "< exiting: [UnixVentrix_getMountList]"}),
                  trace_messages(output));
    }
    // Trace lines allocate too, so these fail by size: the first array (32
    // pointers), or the string of "/second".
    const CraftedTable table(THREE_FILE_SYSTEMS);
    struct Case {
        std::size_t failing_size;
        const char *message;
    };
    const Case cases[] = {
        {32 * sizeof(char *), "Failed to allocate memory for a resized mount list array."},
        {8, "Failed to allocate memory for a new string for the mount list."},
    };
    for (const Case &c : cases) {
        const std::string output = in_child_process(
            [&c] {
                const auto failing = logged_allocations(-1, c.failing_size);
                UnixVentrix_freeMountList(UnixVentrix_getMountList(nullptr));
            },
            switch_traces_on);
        const std::vector<std::string> messages = trace_messages(output);
        ASSERT_GE(messages.size(), 4u) << output;
        EXPECT_EQ("Processing [3] mount entries for potential return.", messages[1]);
        EXPECT_EQ(c.message, messages[2]);
        EXPECT_EQ("< exiting: [UnixVentrix_getMountList]", messages[3]);
    }
}

// ---- Space ----------------------------------------------------------------------

using SpaceFunction = int64_t (*)(const char *, int *, int *);

struct SpaceFunctionCase {
    const char *name;
    SpaceFunction function;
};
const SpaceFunctionCase SPACE_FUNCTIONS[] = {
    {"UnixVentrix_getFreeSpace", UnixVentrix_getFreeSpace},
    {"UnixVentrix_getFileSystemSize", UnixVentrix_getFileSystemSize},
};

std::uint64_t unit_of(const struct statfs &record) {
    return static_cast<std::uint64_t>(record.f_frsize != 0 ? record.f_frsize : record.f_bsize);
}

TEST(FileSystemSpace, ANullPathGivesZeroAndReportsNothing) {
    for (const SpaceFunctionCase &f : SPACE_FUNCTIONS) {
        int kind = -1;
        int error_number = -1;
        EXPECT_EQ(0, f.function(nullptr, &kind, &error_number)) << f.name;
        EXPECT_EQ(0, kind) << f.name;
        EXPECT_EQ(0, error_number) << f.name;
        EXPECT_EQ(0, f.function(nullptr, nullptr, nullptr)) << f.name;
    }
}

TEST(FileSystemSpace, AFailedStatfsGivesZeroWithItsKindAndErrno) {
    const TempDir dir;
    std::ofstream(dir.file("file")) << "x";
    ASSERT_EQ(0, symlink("loop-b", dir.file("loop-a").c_str()));
    ASSERT_EQ(0, symlink("loop-a", dir.file("loop-b").c_str()));
    struct Case {
        std::string path;
        int kind;
        int error_number;
    };
    const Case cases[] = {
        {dir.file("missing"), EXC_FILE_NOT_FOUND, ENOENT},
        {dir.file("file") + "/below", EXC_FILE_NOT_FOUND, ENOTDIR},
        {dir.file(std::string(300, 'n')), EXC_FILE_NOT_FOUND, ENAMETOOLONG},
        {dir.file("loop-a"), EXC_EXTENDED_IO, ELOOP},
        {"", EXC_FILE_NOT_FOUND, ENOENT},
    };
    for (const SpaceFunctionCase &f : SPACE_FUNCTIONS) {
        for (const Case &c : cases) {
            int kind = -1;
            int error_number = -1;
            EXPECT_EQ(0, f.function(c.path.c_str(), &kind, &error_number)) << f.name << " " << c.path;
            EXPECT_EQ(c.kind, kind) << f.name << " " << c.path;
            EXPECT_EQ(c.error_number, error_number) << f.name << " " << c.path;
            // Without slots a failure is just 0.
            EXPECT_EQ(0, f.function(c.path.c_str(), nullptr, nullptr)) << f.name << " " << c.path;
            kind = -1;
            EXPECT_EQ(0, f.function(c.path.c_str(), &kind, nullptr)) << f.name << " " << c.path;
            EXPECT_EQ(c.kind, kind);
        }
    }
}

TEST(FileSystemSpace, ABlockedSearchIsAccessDenied) {
    VENTRIX_NEEDS_ROOT("another user");
    const TempDir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.file("locked").c_str(), 0700));
    ASSERT_EQ(0, mkdir(dir.file("locked/inner").c_str(), 0755));
    const std::string path = dir.file("locked/inner");
    in_child_process([&path] {
        become_nobody();
        for (const SpaceFunctionCase &f : SPACE_FUNCTIONS) {
            int kind = -1;
            int error_number = -1;
            EXPECT_EQ(0, f.function(path.c_str(), &kind, &error_number)) << f.name;
            EXPECT_EQ(EXC_ACCESS_DENIED, kind) << f.name;
            EXPECT_EQ(EACCES, error_number) << f.name;
        }
    });
}

TEST(FileSystemSpace, EveryErrnoHasItsKind) {
    const struct {
        int error_number;
        int kind;
    } cases[] = {
        {ENOENT, EXC_FILE_NOT_FOUND}, {ENOTDIR, EXC_FILE_NOT_FOUND}, {ENAMETOOLONG, EXC_FILE_NOT_FOUND},
        {EACCES, EXC_ACCESS_DENIED},  {ENOSYS, EXC_NOT_SUPPORTED},   {ELOOP, EXC_EXTENDED_IO},
        {EIO, EXC_EXTENDED_IO},       {EPERM, EXC_EXTENDED_IO},      {EOVERFLOW, EXC_EXTENDED_IO},
    };
    for (const auto &c : cases) EXPECT_EQ(c.kind, ventrix::space_failure_kind(c.error_number)) << c.error_number;
}

TEST(FileSystemSpace, TotalSizeIsTheBlockUnitTimesTheBlocks) {
    const TempDir dir;
    std::ofstream(dir.file("file")) << "x";
    for (const std::string &path : {std::string("/"), dir.path(), dir.file("file"), std::string("/proc")}) {
        struct statfs record = {};
        ASSERT_EQ(0, statfs(path.c_str(), &record));
        int kind = -1;
        int error_number = -1;
        EXPECT_EQ(static_cast<int64_t>(unit_of(record) * record.f_blocks),
                  UnixVentrix_getFileSystemSize(path.c_str(), &kind, &error_number))
            << path;
        EXPECT_EQ(0, kind);
        EXPECT_EQ(0, error_number);
    }
}

// A private tmpfs of 2,441,406 pages of 4096 bytes: 9,999,998,976 bytes,
// beyond 32 bits, and nobody else writes to it, so free space is exact too.
TEST(FileSystemSpace, FiguresBeyond32BitsAreExact) {
    VENTRIX_NEEDS_ROOT("a mount namespace");
    const TempDir dir;
    const std::string mount_point = dir.path();
    in_own_mount_namespace([&mount_point] {
        ASSERT_EQ(0, mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=9999998976,mode=777"));
        ASSERT_EQ(4096, sysconf(_SC_PAGESIZE)) << "the figures below assume 4096-byte pages";
        const int64_t total = 9999998976;
        EXPECT_EQ(total, UnixVentrix_getFileSystemSize(mount_point.c_str(), nullptr, nullptr));
        EXPECT_EQ(total, UnixVentrix_getFreeSpace(mount_point.c_str(), nullptr, nullptr));

        // One MiB written: 256 pages fewer are free.
        const std::string file = mount_point + "/data";
        std::ofstream(file, std::ios::binary) << std::string(1 << 20, 'd');
        EXPECT_EQ(total - (1 << 20), UnixVentrix_getFreeSpace(file.c_str(), nullptr, nullptr));
        struct statfs record = {};
        ASSERT_EQ(0, statfs(mount_point.c_str(), &record));
        EXPECT_EQ(static_cast<int64_t>(unit_of(record) * record.f_bfree),
                  UnixVentrix_getFreeSpace(mount_point.c_str(), nullptr, nullptr));

        become_nobody();
        EXPECT_EQ(static_cast<int64_t>(unit_of(record) * record.f_bavail),
                  UnixVentrix_getFreeSpace(mount_point.c_str(), nullptr, nullptr));
        EXPECT_EQ(total, UnixVentrix_getFileSystemSize(mount_point.c_str(), nullptr, nullptr));
    });
}

// Where free and available counts are the same (a tmpfs holds nothing back)
// it does not matter who asks, and the answer costs statfs alone: a child
// that dies at any geteuid still gets it.
TEST(FileSystemSpace, FreeSpaceAsksWhoAsksOnlyWhenTheCountsDiffer) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
    const TempDir dir;
    const std::string mount_point = dir.path();
    const std::string out = in_own_mount_namespace([&mount_point] {
        ASSERT_EQ(0, mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=16m"));
        struct statfs record = {};
        ASSERT_EQ(0, statfs(mount_point.c_str(), &record));
        ASSERT_EQ(record.f_bfree, record.f_bavail);
        if (!ventrix_test::kill_on_system_call(SYS_geteuid)) {
            std::printf("NO-FILTER");
            return;
        }
        int kind = -1;
        EXPECT_EQ(static_cast<int64_t>(unit_of(record) * record.f_bavail),
                  UnixVentrix_getFreeSpace(mount_point.c_str(), &kind, nullptr));
        EXPECT_EQ(0, kind);
    });
    if (out.find("NO-FILTER") != std::string::npos) GTEST_SKIP() << "no system call filter here";
}

TEST(FileSystemSpace, ByteCountsAreExactOrSaturate) {
    const struct {
        std::uint64_t unit;
        std::uint64_t blocks;
        int64_t bytes;
    } cases[] = {
        {4096, 2441406, 9999998976},
        {1024, 0, 0},
        {0, 123456, 0},
        {1u << 20, 1u << 31, int64_t{1} << 51},
        {std::uint64_t{1} << 32, (std::uint64_t{1} << 31) - 1, INT64_MAX - (int64_t{1} << 32) + 1},
        {1, static_cast<std::uint64_t>(INT64_MAX), INT64_MAX},
        {2, std::uint64_t{1} << 62, INT64_MAX},
        {4096, UINT64_MAX, INT64_MAX},
        {UINT64_MAX, 1, INT64_MAX},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.bytes, ventrix::byte_count(c.unit, c.blocks)) << c.unit << " x " << c.blocks;
    }
}

TEST(FileSystemSpace, TracesUnderItsOwnNames) {
    const std::string output = in_child_process(
        [] {
            UnixVentrix_getFreeSpace("/", nullptr, nullptr);
            UnixVentrix_getFileSystemSize(nullptr, nullptr, nullptr);
        },
        switch_traces_on);
    EXPECT_EQ((std::vector<std::string>{
                  "> entering: [UnixVentrix_getFreeSpace]",
                  "< exiting: [UnixVentrix_getFreeSpace]",
                  "> entering: [UnixVentrix_getFileSystemSize]",
                  "< exiting: [UnixVentrix_getFileSystemSize]",
              }),
              trace_messages(output));
}

}  // namespace
