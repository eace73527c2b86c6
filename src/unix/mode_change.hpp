// The change of a file's mode that never follows a symbolic link.  Its two
// seams (a hook run between the status read and the change, a switch that
// takes the path of kernels without fchmodat2) are in core/test_hooks.hpp.
#pragma once

#include <sys/types.h>

namespace ventrix {

enum class ModeChange {
    changed,        // the file has the new mode
    symbolic_link,  // the path names a link: nothing was changed
    failed,         // errno tells why
};

// Sets the mode of path itself, never of what a link at path points to:
// fchmodat2(AT_SYMLINK_NOFOLLOW), or fchmodat(AT_SYMLINK_NOFOLLOW) where the
// kernel lacks it; each retried on EINTR.  Works on a file of mode 000.
ModeChange change_mode_nofollow(const char *path, mode_t mode);

}  // namespace ventrix
