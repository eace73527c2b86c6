// statfs on macOS, whose record counts blocks in f_bsize units and has no
// f_frsize (figures_counted_in_blocks).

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
    figures = figures_counted_in_blocks(record);
    return true;
}

}  // namespace ventrix
