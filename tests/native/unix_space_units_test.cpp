// The unit of the space figures on records whose fragment size and block
// size differ.  Linux counts a file system's blocks in f_frsize and gives its
// preferred I/O size as f_bsize; every file system on a usual machine
// reports the two equal, so these records come through the statfs seam.
#include "platform/space.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

using ventrix_test::in_child_process;

struct Record {
    const char *what;
    long fragment_size;  // f_frsize
    long block_size;     // f_bsize
    std::uint64_t blocks, free, available;
    std::int64_t unit;   // the unit the figures must be counted in
};

const Record RECORDS[] = {
    {"fragments smaller than blocks", 1024, 65536, 1000, 600, 500, 1024},
    {"fragments larger than blocks", 4096, 512, 1000, 600, 500, 4096},
    {"no fragment size", 0, 8192, 1000, 600, 500, 8192},
};

const Record *reported = nullptr;

int crafted_statfs(const char *, struct statfs *record) {
    std::memset(record, 0, sizeof *record);
    record->f_frsize = reported->fragment_size;
    record->f_bsize = reported->block_size;
    record->f_blocks = reported->blocks;
    record->f_bfree = reported->free;
    record->f_bavail = reported->available;
    return 0;
}

// statfs answers with record for the scope.
class ReportedRecord {
public:
    explicit ReportedRecord(const Record &record) {
        reported = &record;
        previous_ = ventrix::test_hooks::set_statfs_call(crafted_statfs);
    }
    ~ReportedRecord() {
        ventrix::test_hooks::set_statfs_call(previous_);
        reported = nullptr;
    }
    ReportedRecord(const ReportedRecord &) = delete;
    ReportedRecord &operator=(const ReportedRecord &) = delete;

private:
    ventrix::test_hooks::StatfsCall previous_ = nullptr;
};

TEST(SpaceUnit, TotalSizeCountsBlocksInTheFragmentSizeWhereThereIsOne) {
    for (const Record &record : RECORDS) {
        const ReportedRecord statfs_answers(record);
        int kind = -1;
        EXPECT_EQ(record.unit * 1000, UnixVentrix_getFileSystemSize("/", &kind, nullptr)) << record.what;
        EXPECT_EQ(0, kind) << record.what;
    }
}

// The superuser may fill the blocks held back from others too.
TEST(SpaceUnit, FreeSpaceCountsBlocksInTheFragmentSizeWhereThereIsOne) {
    for (const Record &record : RECORDS) {
        const ReportedRecord statfs_answers(record);
        const std::uint64_t blocks = geteuid() == 0 ? record.free : record.available;
        int kind = -1;
        EXPECT_EQ(record.unit * static_cast<std::int64_t>(blocks), UnixVentrix_getFreeSpace("/", &kind, nullptr))
            << record.what;
        EXPECT_EQ(0, kind) << record.what;
    }
}

TEST(SpaceUnit, FreeSpaceOfAnotherUserCountsAvailableBlocksInTheSameUnit) {
    VENTRIX_NEEDS_ROOT("another user");
    in_child_process([] {
        ASSERT_EQ(0, setgroups(0, nullptr));
        ASSERT_EQ(0, setresgid(65534, 65534, 65534));
        ASSERT_EQ(0, setresuid(65534, 65534, 65534));
        for (const Record &record : RECORDS) {
            const ReportedRecord statfs_answers(record);
            EXPECT_EQ(record.unit * static_cast<std::int64_t>(record.available),
                      UnixVentrix_getFreeSpace("/", nullptr, nullptr))
                << record.what;
        }
    });
}

}  // namespace
