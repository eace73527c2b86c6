// How user and group texts are read, and the lookups into a buffer that
// starts on the stack and grows on the heap, below the JNI layer.
#include "core/test_hooks.hpp"
#include "support.hpp"
#include "posix/ownership.hpp"

#include <gtest/gtest.h>

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Present in a build with LeakSanitizer only.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

using ventrix_test::in_child_process;
using ventrix_test::TempDir;

using ventrix::IdText;

struct TextCase {
    const char *text;
    IdText expected;
    unsigned id;
};

TEST(ClassifyIdText, DigitsOnlyUpTo2147483647AreIds) {
    const TextCase cases[] = {
        {"0", IdText::id, 0},
        {"007", IdText::id, 7},
        {"", IdText::id, 0},  // empty: numeric, id 0
        {"501", IdText::id, 501},
        {"2147483647", IdText::id, 2147483647u},
        {"00000000000000000000002147483647", IdText::id, 2147483647u},
        {"2147483648", IdText::out_of_range, 0},
        {"4294967294", IdText::out_of_range, 0},
        {"99999999999999999999999999", IdText::out_of_range, 0},  // beyond any long
        {"-2", IdText::name, 0},
        {"+5", IdText::name, 0},
        {" 5", IdText::name, 0},
        {"5 ", IdText::name, 0},
        {"0x10", IdText::name, 0},
        {"root", IdText::name, 0},
        {"\xd9\xa3", IdText::name, 0},  // ARABIC-INDIC DIGIT THREE in UTF-8
        {"\xb2", IdText::name, 0},      // SUPERSCRIPT TWO in ISO-8859-1
        {"1\xff", IdText::name, 0},
    };
    for (const TextCase &c : cases) {
        unsigned id = 12345;
        EXPECT_EQ(c.expected, ventrix::classify_id_text(c.text, id)) << "[" << c.text << "]";
        if (c.expected == IdText::id) {
            EXPECT_EQ(c.id, id) << "[" << c.text << "]";
        }
    }
}

TEST(ClassifyIdText, IgnoresAnErrnoLeftOverFromEarlierCalls) {
    unsigned id = 0;
    errno = ERANGE;
    EXPECT_EQ(IdText::id, ventrix::classify_id_text("5", id));
    EXPECT_EQ(5u, id);
}

using ventrix::Lookup;

// The name of a user or group id, or "(absent)" or "(failed)".
std::string name_of(Lookup (*lookup)(unsigned, ventrix::LookupBuffer &, const char *&), unsigned id,
                    ventrix::LookupBuffer &buffer) {
    const char *name = nullptr;
    switch (lookup(id, buffer, name)) {
        case Lookup::found:
            return name;
        case Lookup::absent:
            return "(absent)";
        case Lookup::failed:
            break;
    }
    return "(failed)";
}

TEST(Lookups, FindRootBothWays) {
    ventrix::LookupBuffer scratch;
    EXPECT_EQ("root", name_of(ventrix::user_name, 0, scratch));
    EXPECT_EQ("root", name_of(ventrix::group_name, 0, scratch));

    unsigned id = 99;
    ASSERT_EQ(Lookup::found, ventrix::user_id("root", scratch, id));
    EXPECT_EQ(0u, id);
    id = 99;
    ASSERT_EQ(Lookup::found, ventrix::group_id("root", scratch, id));
    EXPECT_EQ(0u, id);
}

TEST(Lookups, UnknownIdsAndNamesAreAbsent) {
    ventrix::LookupBuffer scratch;
    if (getpwuid(4294967294u) == nullptr) {
        EXPECT_EQ("(absent)", name_of(ventrix::user_name, 4294967294u, scratch));
    }
    if (getgrgid(4294967294u) == nullptr) {
        EXPECT_EQ("(absent)", name_of(ventrix::group_name, 4294967294u, scratch));
    }
    unsigned id = 99;
    EXPECT_EQ(Lookup::absent, ventrix::user_id("no-such-user-here", scratch, id));
    EXPECT_EQ(Lookup::absent, ventrix::group_id("no-such-group-here", scratch, id));
    EXPECT_EQ(Lookup::absent, ventrix::user_id("", scratch, id));
    EXPECT_EQ(99u, id);
    EXPECT_EQ(0, scratch.failure());
}

// The names every uid and gid from 0 to 1000 has, looked up over and over by
// many threads at once, each with its own scratch buffer.
TEST(Lookups, ManyThreadsAtOnceGetTheirOwnAnswers) {
    std::vector<std::string> users(1001), groups(1001);
    for (unsigned i = 0; i <= 1000; ++i) {
        ventrix::LookupBuffer scratch;
        users[i] = name_of(ventrix::user_name, i, scratch);
        groups[i] = name_of(ventrix::group_name, i, scratch);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (unsigned i = static_cast<unsigned>(t); i <= 1000; i += 7) {
                    ventrix::LookupBuffer scratch;
                    if (name_of(ventrix::user_name, i, scratch) != users[i]) ++wrong;
                    if (name_of(ventrix::group_name, i, scratch) != groups[i]) ++wrong;
                    unsigned id = 0;
                    if (users[i] != "(absent)" &&
                        (ventrix::user_id(users[i].c_str(), scratch, id) != Lookup::found || id != i)) {
                        ++wrong;
                    }
                }
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(0, wrong.load());
}

// ---- Databases with large records --------------------------------------------

// A comma-separated list of count member names of 11 bytes each.
std::string members(int count) {
    std::string list;
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "%smember%05d", i == 0 ? "" : ",", i);
        list += name;
    }
    return list;
}

void write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs body in a child process that sees the given group and user files in
// place of /etc/group and /etc/passwd (bind mounts in a mount namespace of
// its own; the machine's files are never touched).  Skips where the child
// cannot have a namespace, or where the databases are not read from those
// files.
void with_databases(const std::string &group, const std::string &passwd, const std::function<void()> &body) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
    TempDir dir;
    write_file(dir.file("group"), group);
    write_file(dir.file("passwd"), passwd);
    const std::string out = in_child_process([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(dir.file("group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0 ||
            mount(dir.file("passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
            std::printf("NO-NAMESPACE");
            return;
        }
        // The C library's own non-reentrant lookups grow their buffers
        // without limit: they show whether the crafted records are in use.
        if (getgrnam("ventrix-wanted") == nullptr || getpwnam("ventrix-wanted") == nullptr) {
            std::printf("NOT-IN-USE");
            return;
        }
        body();
        if (__lsan_do_recoverable_leak_check != nullptr) {
            EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << "the heap room was not released";
        }
    });
    if (out.find("NO-NAMESPACE") != std::string::npos) GTEST_SKIP() << "cannot bind-mount over /etc here";
    if (out.find("NOT-IN-USE") != std::string::npos) GTEST_SKIP() << "the databases are not read from /etc";
}

// Before the wanted group, a group of 5,000 members (55 KB) and one of
// 120,000 (1.3 MB, more than a lookup's room held before it grew to
// 64 MiB); the same for users, with large comment fields.
const std::string LARGE_GROUPS = "root:x:0:\n"
                                 "ventrix-crowd:x:5001:" + members(5000) + "\n"
                                 "ventrix-colossal:x:5003:" + members(120000) + "\n"
                                 "ventrix-wanted:x:5002:\n";
const std::string LARGE_USERS = "root:x:0:0:root:/root:/bin/sh\n"
                                "ventrix-crowd:x:5101:5101:" + std::string(60000, 'g') + ":/:/bin/sh\n"
                                "ventrix-colossal:x:5103:5103:" + std::string(1300000, 'g') + ":/:/bin/sh\n"
                                "ventrix-wanted:x:5102:5102::/:/bin/sh\n";

TEST(LargeRecords, ANameAfterALargeRecordResolvesBothWays) {
    with_databases(LARGE_GROUPS, LARGE_USERS, [] {
        ventrix::LookupBuffer buffer;
        EXPECT_EQ("ventrix-wanted", name_of(ventrix::group_name, 5002, buffer));
        ventrix::LookupBuffer user_buffer;
        EXPECT_EQ("ventrix-wanted", name_of(ventrix::user_name, 5102, user_buffer));

        unsigned id = 0;
        ventrix::LookupBuffer by_name;
        EXPECT_EQ(Lookup::found, ventrix::group_id("ventrix-wanted", by_name, id));
        EXPECT_EQ(5002u, id);
        EXPECT_EQ(Lookup::found, ventrix::user_id("ventrix-wanted", by_name, id));
        EXPECT_EQ(5102u, id);
        // Absent is absent, however large the records read on the way.
        EXPECT_EQ(Lookup::absent, ventrix::group_id("ventrix-nobody", by_name, id));
        EXPECT_EQ("(absent)", name_of(ventrix::group_name, 5999, by_name));
    });
}

TEST(LargeRecords, LargeRecordsHaveTheirNames) {
    with_databases(LARGE_GROUPS, LARGE_USERS, [] {
        ventrix::LookupBuffer buffer;
        EXPECT_EQ("ventrix-crowd", name_of(ventrix::group_name, 5001, buffer));
        EXPECT_LE(55000u, buffer.size());
        EXPECT_EQ("ventrix-colossal", name_of(ventrix::group_name, 5003, buffer));
        EXPECT_LE(1320000u, buffer.size());
        EXPECT_GE(ventrix::LOOKUP_BUFFER_LIMIT, buffer.size());
        EXPECT_EQ("ventrix-crowd", name_of(ventrix::user_name, 5101, buffer));
        EXPECT_EQ("ventrix-colossal", name_of(ventrix::user_name, 5103, buffer));
        unsigned id = 0;
        EXPECT_EQ(Lookup::found, ventrix::group_id("ventrix-colossal", buffer, id));
        EXPECT_EQ(5003u, id);
    });
}

// A room that may not grow beyond 1 MiB, as before: the 1.3 MB record, and
// every name after it, is a failed lookup (ERANGE), never an absent one.
TEST(LargeRecords, ARecordBeyondTheLimitIsAFailureNotAnAbsence) {
    with_databases(LARGE_GROUPS, LARGE_USERS, [] {
        ventrix::LookupBuffer buffer(1024 * 1024);
        EXPECT_EQ("(failed)", name_of(ventrix::group_name, 5003, buffer));
        EXPECT_EQ(ERANGE, buffer.failure());
        EXPECT_EQ(1024u * 1024u, buffer.size());
        EXPECT_EQ("(failed)", name_of(ventrix::group_name, 5002, buffer));
        EXPECT_EQ("(failed)", name_of(ventrix::user_name, 5103, buffer));
        unsigned id = 99;
        EXPECT_EQ(Lookup::failed, ventrix::group_id("ventrix-wanted", buffer, id));
        EXPECT_EQ(Lookup::failed, ventrix::user_id("ventrix-colossal", buffer, id));
        EXPECT_EQ(ERANGE, buffer.failure());
        EXPECT_EQ(99u, id);
    });
}

void *no_memory(std::size_t) { return nullptr; }

TEST(LargeRecords, WithoutHeapRoomANameAfterALargeRecordIsAFailure) {
    with_databases(LARGE_GROUPS, LARGE_USERS, [] {
        const ventrix::test_hooks::Allocator previous = ventrix::test_hooks::set_allocator(no_memory);
        ventrix::LookupBuffer buffer;
        EXPECT_EQ("(failed)", name_of(ventrix::group_name, 5002, buffer));
        EXPECT_EQ(ENOMEM, buffer.failure());
        EXPECT_EQ(ventrix::LOOKUP_SCRATCH_SIZE, buffer.size());
        unsigned id = 99;
        EXPECT_EQ(Lookup::failed, ventrix::user_id("ventrix-wanted", buffer, id));
        ventrix::test_hooks::set_allocator(previous);
        // The common case needs no heap at all.
        ventrix::test_hooks::set_allocator(no_memory);
        EXPECT_EQ("root", name_of(ventrix::group_name, 0, buffer));
        ventrix::test_hooks::set_allocator(previous);
    });
}

TEST(LookupBuffer, DoublesFromTheScratchSizeUpToTheLimit) {
    ventrix::LookupBuffer buffer;
    EXPECT_EQ(ventrix::LOOKUP_SCRATCH_SIZE, buffer.size());
    std::vector<std::size_t> sizes;
    while (buffer.grow()) sizes.push_back(buffer.size());
    std::vector<std::size_t> expected;
    for (std::size_t size = 2 * ventrix::LOOKUP_SCRATCH_SIZE; size < ventrix::LOOKUP_BUFFER_LIMIT; size *= 2) {
        expected.push_back(size);
    }
    expected.push_back(ventrix::LOOKUP_BUFFER_LIMIT);
    EXPECT_EQ(expected, sizes);
    EXPECT_EQ(67108864u, ventrix::LOOKUP_BUFFER_LIMIT);
    EXPECT_EQ(ERANGE, buffer.failure());
    // The whole room is writable.
    buffer.data()[buffer.size() - 1] = 'x';
}

}  // namespace
