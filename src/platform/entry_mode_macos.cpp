// macOS: fchmodat(AT_SYMLINK_NOFOLLOW) relative to the directory is one
// system call that never follows a link.  A name swapped for a link between
// the walk's status read and this call has the link's own mode changed,
// which leads nowhere.

#include "platform/entry_mode.hpp"

#include "core/frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace ventrix {

ModeChange change_entry_mode(int directory, const char *name, mode_t mode) {
    const int result = retry_on_eintr(fchmodat, directory, name, mode, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? ModeChange::changed : ModeChange::failed;
}

}  // namespace ventrix
