// The mode change of one entry of an open directory, never of what a
// symbolic link there leads to: the step of a walk that cannot be redirected,
// since the directory is the one held open, whatever its path names by now.
#pragma once

#include "platform/nofollow_chmod.hpp"  // ModeChange

#include <sys/types.h>

namespace ventrix {

// Sets the mode of name (one component) in the open directory.
ModeChange change_entry_mode(int directory, const char *name, mode_t mode);

}  // namespace ventrix
