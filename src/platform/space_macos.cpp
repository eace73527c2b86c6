// statfs on macOS counts blocks in f_bsize units (it has no f_frsize).

#include "space.hpp"

#include "core/frame.hpp"

#include <sys/mount.h>
#include <sys/param.h>

#include <cstring>

namespace ventrix {

bool read_space_figures(const char *path, SpaceFigures &figures) {
    struct statfs record;
    std::memset(&record, 0, sizeof record);
    if (retry_on_eintr(statfs, path, &record) != 0) return false;
    figures.unit = record.f_bsize > 0 ? static_cast<std::uint64_t>(record.f_bsize) : 0;
    figures.blocks = static_cast<std::uint64_t>(record.f_blocks);
    figures.free = static_cast<std::uint64_t>(record.f_bfree);
    figures.available = static_cast<std::uint64_t>(record.f_bavail);
    return true;
}

}  // namespace ventrix
