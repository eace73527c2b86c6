// The change of a file's mode that never follows a symbolic link, as the
// natives of modes.cpp make it: a test's hook, then the system's own call
// (platform/nofollow_chmod.hpp, with its switch for kernels without
// fchmodat2).
#pragma once

#include "platform/nofollow_chmod.hpp"

#include <sys/types.h>

namespace ventrix {

// Sets the mode of path itself, never of what a link at path points to.
ModeChange change_mode_nofollow(const char *path, mode_t mode);

namespace test_hooks {

// Called with the native path just before the change, after the status was
// read; nullptr (the default) for none.  It lets a test replace the path
// between the two calls.
using BeforeModeChange = void (*)(const char *path);
BeforeModeChange set_before_mode_change(BeforeModeChange hook);

// The function behind the exported UnixVentrix_set*Permissions wrappers,
// which pass it one mode bit per class; a test gives it other values too.
void set_permissions(mode_t *mode, int triplet, int read, int write, int execute);

}  // namespace test_hooks
}  // namespace ventrix
