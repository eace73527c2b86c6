// The no-follow mode change on macOS: fchmodat(AT_SYMLINK_NOFOLLOW) is one
// system call there.

#include "nofollow_chmod.hpp"

#include "core/frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace ventrix {

// A file system that keeps no mode for links refuses the change of one
// with EOPNOTSUPP: the path is then taken for a link only if it is one now.
ModeChange chmod_nofollow(const char *path, mode_t mode) {
    if (retry_on_eintr(fchmodat, AT_FDCWD, path, mode, AT_SYMLINK_NOFOLLOW) == 0) {
        return ModeChange::changed;
    }
    const int failure = errno;
    struct stat status = {};
    const bool is_link = failure == EOPNOTSUPP && retry_on_eintr(lstat, path, &status) == 0 &&
                         S_ISLNK(status.st_mode);
    errno = failure;
    return is_link ? ModeChange::symbolic_link : ModeChange::failed;
}

// There is no fchmodat2 to switch off.
bool test_hooks::set_fchmodat2_enabled(bool) { return false; }

}  // namespace ventrix
