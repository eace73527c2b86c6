// The unit of the space figures on records whose fragment size and block
// size differ.  Linux counts a file system's blocks in f_frsize and gives its
// preferred I/O size as f_bsize; every file system on a usual machine
// reports the two equal, so these records come through the statfs seam.
// macOS's record, whose unit is f_bsize beside a preferred I/O size
// f_iosize, is fed to the same choice as a record of its shape.
#include "posix/space.hpp"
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

// The two shapes of record the unit is chosen on, as the systems declare
// them: Linux's with a fragment size, macOS's with a preferred I/O size
// beside the block size and no fragment size.
struct LinuxShape {
    long f_bsize, f_frsize;
    std::uint64_t f_blocks, f_bfree, f_bavail;
};
struct MacosShape {
    std::uint32_t f_bsize;
    std::int32_t f_iosize;
    std::uint64_t f_blocks, f_bfree, f_bavail;
};

TEST(SpaceUnit, LinuxRecordsCountInTheFragmentSizeElseTheBlockSize) {
    for (const Record &record : RECORDS) {
        const LinuxShape shape{record.block_size, record.fragment_size, record.blocks, record.free, record.available};
        const ventrix::SpaceFigures figures = ventrix::figures_counted_in_fragments(shape);
        EXPECT_EQ(static_cast<std::uint64_t>(record.unit), figures.unit) << record.what;
        EXPECT_EQ(record.blocks, figures.blocks) << record.what;
        EXPECT_EQ(record.free, figures.free) << record.what;
        EXPECT_EQ(record.available, figures.available) << record.what;
    }
}

TEST(SpaceUnit, MacosRecordsCountInTheBlockSizeNotThePreferredIoSize) {
    const struct {
        const char *what;
        MacosShape shape;
    } records[] = {
        {"I/O size larger than blocks", {4096, 1048576, 1000, 600, 500}},
        {"I/O size smaller than blocks", {65536, 4096, 1000, 600, 500}},
        {"no I/O size", {512, 0, 1000, 600, 500}},
    };
    for (const auto &record : records) {
        const ventrix::SpaceFigures figures = ventrix::figures_counted_in_blocks(record.shape);
        EXPECT_EQ(record.shape.f_bsize, figures.unit) << record.what;
        EXPECT_EQ(1000u, figures.blocks) << record.what;
        EXPECT_EQ(600u, figures.free) << record.what;
        EXPECT_EQ(500u, figures.available) << record.what;
    }
}

}  // namespace
