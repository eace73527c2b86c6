// A whole path's name made, removed or resolved, as the C library does it:
// a symbolic link made, a name unlinked, the working directory and a real
// path learnt.  Each answers as its call does; the ones that can be
// interrupted are retried on EINTR.
#pragma once

#include "core/frame.hpp"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>

namespace ventrix {

// symlink(target, link): a link at link holding target.  0, or -1 with errno.
inline int make_symbolic_link(const char *target, const char *link) {
    return retry_on_eintr(symlink, target, link);
}

// unlink(path): the name removed, never a directory.  0, or -1 with errno.
inline int remove_name(const char *path) {
    return retry_on_eintr(unlink, path);
}

// getcwd into buffer (size bytes): the working directory's absolute path,
// NUL-ended; buffer, or nullptr with errno (ERANGE: it is longer than size).
inline char *working_directory(char *buffer, std::size_t size) {
    return getcwd(buffer, size);
}

// realpath(path): every link, "." and ".." resolved into resolved, which
// holds PATH_MAX bytes; resolved, or nullptr with errno.
inline char *real_path(const char *path, char (&resolved)[PATH_MAX]) {
    return realpath(path, resolved);
}

}  // namespace ventrix
