// Linux: the library's no-follow mode change (fchmodat2, or glibc's
// fchmodat for older kernels and the O_PATH way for glibc before 2.32) on
// the entry's name below the directory's descriptor in /proc/self/fd, which
// leads to the open directory itself, not to what its path names now.

#include "platform/entry_mode.hpp"

// change_mode_nofollow: the natives' own change, with its test hook.
#include "unix/mode_change.hpp"

#include <limits.h>

#include <cerrno>
#include <cstdio>

namespace ventrix {

ModeChange change_entry_mode(int directory, const char *name, mode_t mode) {
    char path[PATH_MAX];
    const int length = std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", directory, name);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
        errno = ENAMETOOLONG;
        return ModeChange::failed;
    }
    return change_mode_nofollow(path, mode);
}

}  // namespace ventrix
