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

namespace test_hooks {

// Replaces the statfs behind read_space_figures, for records no file system
// here reports (a fragment size other than the block size); nullptr
// restores statfs.  Returns the call it replaces.
using StatfsCall = int (*)(const char *path, struct statfs *record);
StatfsCall set_statfs_call(StatfsCall call);

}  // namespace test_hooks
}  // namespace ventrix
