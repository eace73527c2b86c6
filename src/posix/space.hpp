// The figures of the file system holding a path, from statfs, in the unit
// the system counts its blocks in.
#pragma once

#include <cstdint>

struct statfs;

namespace ventrix {

struct SpaceFigures {
    std::uint64_t unit;       // bytes per counted block
    std::uint64_t blocks;     // f_blocks
    std::uint64_t free;       // f_bfree
    std::uint64_t available;  // f_bavail
};

// statfs(path), retried on EINTR.  False, with errno, when it failed.
bool read_space_figures(const char *path, SpaceFigures &figures);

// The ExceptionKind reported for a statfs that failed with error_number.
int space_failure_kind(int error_number);

// unit x blocks in bytes, exact, saturating at INT64_MAX where a file system
// reports counts no real one can hold (a signed overflow is no answer).
std::int64_t byte_count(std::uint64_t unit, std::uint64_t blocks);

// The counts of a statfs record in the given unit (0 where the record's is
// not positive).
template <typename Record, typename Unit>
SpaceFigures figures_in_unit(const Record &record, Unit unit) {
    SpaceFigures figures;
    figures.unit = unit > 0 ? static_cast<std::uint64_t>(unit) : 0;
    figures.blocks = static_cast<std::uint64_t>(record.f_blocks);
    figures.free = static_cast<std::uint64_t>(record.f_bfree);
    figures.available = static_cast<std::uint64_t>(record.f_bavail);
    return figures;
}

// Linux's record counts its blocks in fragments of f_frsize bytes; its f_bsize
// is the preferred I/O size, which need not be the same.  A file system that
// leaves f_frsize 0 counts in f_bsize.
template <typename Record>
SpaceFigures figures_counted_in_fragments(const Record &record) {
    return figures_in_unit(record, record.f_frsize != 0 ? record.f_frsize : record.f_bsize);
}

// macOS's record has no f_frsize: its blocks are of f_bsize bytes, and
// f_iosize is the preferred I/O size.
template <typename Record>
SpaceFigures figures_counted_in_blocks(const Record &record) {
    return figures_in_unit(record, record.f_bsize);
}

namespace test_hooks {

// Replaces the statfs behind read_space_figures, for records no file system
// here reports (a fragment size other than the block size); nullptr
// restores statfs.  Returns the call it replaces.
using StatfsCall = int (*)(const char *path, struct statfs *record);
StatfsCall set_statfs_call(StatfsCall call);

}  // namespace test_hooks
}  // namespace ventrix
