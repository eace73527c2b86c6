// A file's access and modification times set, as the C library sets them.
#pragma once

#include "core/frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace ventrix {

// utimensat(directory, name, times, ...): times[0] the access time,
// times[1] the modification time, of a symbolic link itself unless follow;
// name relative to the open directory (AT_FDCWD: a path).  Retried on EINTR;
// 0, or -1 with errno.
inline int set_entry_times(int directory, const char *name, const struct timespec (&times)[2], bool follow) {
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    return retry_on_eintr([&] { return utimensat(directory, name, times, flags); });
}

}  // namespace ventrix
