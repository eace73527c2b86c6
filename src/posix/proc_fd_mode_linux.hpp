// The mode change of a file held by a descriptor, for the Linux files of
// src/posix/ that hold an O_PATH descriptor, which takes no fchmod.
#pragma once

#include "core/frame.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace ventrix {

// chmod of the descriptor's /proc/self/fd name changes the file the
// descriptor holds, whatever its path names now.  0, or -1 with errno;
// EOPNOTSUPP where /proc is not mounted.
inline int change_mode_through_proc(int descriptor, mode_t mode) {
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", descriptor);
    const int result = retry_on_eintr(chmod, name, mode);
    if (result != 0 && errno == ENOENT) errno = EOPNOTSUPP;
    return result;
}

}  // namespace ventrix
