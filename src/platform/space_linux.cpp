// statfs on Linux counts blocks in f_frsize units; f_bsize is the preferred
// I/O size, which need not be the same.  A record without f_frsize counts
// in f_bsize.

#include "space.hpp"

#include "core/frame.hpp"

#include <sys/vfs.h>

#include <atomic>
#include <cstring>

namespace ventrix {
namespace {

std::atomic<test_hooks::StatfsCall> statfs_call{nullptr};

int read_statfs(const char *path, struct statfs *record) {
    const test_hooks::StatfsCall call = statfs_call.load(std::memory_order_relaxed);
    return call != nullptr ? call(path, record) : statfs(path, record);
}

}  // namespace

test_hooks::StatfsCall test_hooks::set_statfs_call(StatfsCall call) { return statfs_call.exchange(call); }

bool read_space_figures(const char *path, SpaceFigures &figures) {
    struct statfs record;
    std::memset(&record, 0, sizeof record);
    if (retry_on_eintr(read_statfs, path, &record) != 0) return false;
    const auto unit = record.f_frsize != 0 ? record.f_frsize : record.f_bsize;
    figures.unit = unit > 0 ? static_cast<std::uint64_t>(unit) : 0;
    figures.blocks = static_cast<std::uint64_t>(record.f_blocks);
    figures.free = static_cast<std::uint64_t>(record.f_bfree);
    figures.available = static_cast<std::uint64_t>(record.f_bavail);
    return true;
}

}  // namespace ventrix
