// The seam of the exported permission edits (permission_bits.cpp).  The
// mode changes of the natives are the library's one no-follow change
// (posix/nofollow_chmod.hpp), whose own seams are declared there.
#pragma once

#include <sys/types.h>

namespace ventrix {
namespace test_hooks {

// The function behind the exported UnixVentrix_set*Permissions wrappers,
// which pass it one mode bit per class; a test gives it other values too.
void set_permissions(mode_t *mode, int triplet, int read, int write, int execute);

}  // namespace test_hooks
}  // namespace ventrix
