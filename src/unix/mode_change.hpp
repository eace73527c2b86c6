// The change of a file's mode that never follows a symbolic link, with the
// two seams its tests need: a hook run between the status read and the
// change (to swap the path for a link), and a switch that takes the path of
// kernels without fchmodat2.
#pragma once

#include <sys/types.h>

namespace ventrix {

enum class ModeChange {
    changed,        // the file has the new mode
    symbolic_link,  // the path names a link: nothing was changed
    failed,         // errno tells why
};

// The work of the exported UnixVentrix_set*Permissions wrappers: the class's
// read, write and execute bits of *mode set or cleared after the triplet's
// bits 4, 2 and 1.  A class value is cleared only when all its bits are set,
// and only the low 16 bits of *mode take part.  A NULL mode is traced and
// left alone.
void UnixVentrix_setPermissions(mode_t *mode, int triplet, int read, int write, int execute);

// Sets the mode of path itself, never of what a link at path points to:
// fchmodat2(AT_SYMLINK_NOFOLLOW), or fchmodat(AT_SYMLINK_NOFOLLOW) where the
// kernel lacks it; each retried on EINTR.  Works on a file of mode 000.
ModeChange change_mode_nofollow(const char *path, mode_t mode);

// Called with the native path just before the change, after the status was
// read; nullptr (the default) for none.  Returns the previous hook.  Tests
// only: it lets them replace the path between the two calls.
using BeforeModeChange = void (*)(const char *path);
BeforeModeChange set_before_mode_change(BeforeModeChange hook);

// Whether change_mode_nofollow still tries fchmodat2.  It stops for good at
// the first ENOSYS; tests switch it off to run the fallback on a new kernel.
// Returns the previous value.
bool set_fchmodat2_enabled(bool enabled);

}  // namespace ventrix
