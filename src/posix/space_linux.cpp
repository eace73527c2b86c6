// statfs on Linux, whose record counts blocks in f_frsize units
// (figures_counted_in_fragments).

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
    figures = figures_counted_in_fragments(record);
    return true;
}

}  // namespace ventrix
