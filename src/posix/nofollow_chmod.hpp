// A change of a file's mode that never follows a symbolic link, made with
// the call each system has for it: the one mode change of the library, for
// a path (relative to the working directory, AT_FDCWD) and for an entry of an
// open directory alike (a walk's step, which cannot be redirected, since the
// directory is the one held open, whatever its path names by now).
#pragma once

#include "core/frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace ventrix {

enum class ModeChange {
    changed,        // the file has the new mode
    symbolic_link,  // the name is a link's: nothing was changed
    failed,         // errno tells why
};

// Sets the mode of name in directory (AT_FDCWD: name is a path) itself,
// never of what a link there points to, each call retried on EINTR.  Works
// on a file of mode 000.
//   Linux: fchmodat2(directory, name, AT_SYMLINK_NOFOLLOW), one system call
//   (Linux 6.6 and later); where the kernel lacks it, the C library's
//   fchmodat(AT_SYMLINK_NOFOLLOW), or, for glibc before 2.32, the same made
//   here: name opened relative to directory with O_PATH | O_NOFOLLOW, a link
//   refused, the mode set through /proc/self/fd of that descriptor.
//   macOS: fchmodat(directory, name, AT_SYMLINK_NOFOLLOW), one system call.
ModeChange change_mode_nofollow(int directory, const char *name, mode_t mode);

// The mode change of name in directory (AT_FDCWD: name is a path) for a
// caller that may follow a link: with follow, fchmodat(directory, name, 0),
// retried on EINTR, which changes what a link there points to; without,
// change_mode_nofollow.
inline ModeChange change_entry_mode(int directory, const char *name, mode_t mode, bool follow) {
    if (!follow) return change_mode_nofollow(directory, name, mode);
    return retry_on_eintr(fchmodat, directory, name, mode, 0) == 0 ? ModeChange::changed : ModeChange::failed;
}

namespace test_hooks {

// Called with the directory and name just before the change (for the
// natives, after the status was read); nullptr (the default) for none.  It
// lets a test replace the file between the two calls.
using BeforeModeChange = void (*)(int directory, const char *name);
BeforeModeChange set_before_mode_change(BeforeModeChange hook);

// Whether a mode change still tries fchmodat2.  It stops for good at the
// first ENOSYS; a test switches it off to run the fchmodat way on a kernel
// that has fchmodat2.  Answers the setting before; false where the library
// never uses fchmodat2.
bool set_fchmodat2_enabled(bool enabled);

}  // namespace test_hooks
}  // namespace ventrix
