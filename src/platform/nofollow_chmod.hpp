// A change of a file's mode that never follows a symbolic link, made with
// the call each system has for it.
#pragma once

#include <sys/types.h>

namespace ventrix {

enum class ModeChange {
    changed,        // the file has the new mode
    symbolic_link,  // the path names a link: nothing was changed
    failed,         // errno tells why
};

// Sets the mode of path itself, never of what a link at path points to,
// each call retried on EINTR.  Works on a file of mode 000.
//   Linux: fchmodat2(AT_SYMLINK_NOFOLLOW), one system call (Linux 6.6 and
//   later); where the kernel lacks it, the C library's
//   fchmodat(AT_SYMLINK_NOFOLLOW), or, for glibc before 2.32, the same made
//   here (an O_PATH | O_NOFOLLOW descriptor, chmod through /proc/self/fd).
//   macOS: fchmodat(AT_SYMLINK_NOFOLLOW), itself one system call.
ModeChange chmod_nofollow(const char *path, mode_t mode);

namespace test_hooks {

// Whether a mode change still tries fchmodat2.  It stops for good at the
// first ENOSYS; a test switches it off to run the fchmodat way on a kernel
// that has fchmodat2.  Answers the setting before; false where the library
// never uses fchmodat2.
bool set_fchmodat2_enabled(bool enabled);

}  // namespace test_hooks
}  // namespace ventrix
