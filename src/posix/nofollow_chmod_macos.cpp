// The no-follow mode change on macOS: fchmodat(AT_SYMLINK_NOFOLLOW) is one
// system call there, relative to the directory given.

#include "posix/nofollow_chmod.hpp"

#include "core/frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>

namespace ventrix {
namespace {

std::atomic<test_hooks::BeforeModeChange> before_mode_change{nullptr};

}  // namespace

// A file system that keeps no mode for links refuses the change of one
// with EOPNOTSUPP: the name is then taken for a link only if it is one now.
ModeChange change_mode_nofollow(int directory, const char *name, mode_t mode) {
    const test_hooks::BeforeModeChange hook = before_mode_change.load(std::memory_order_relaxed);
    if (hook != nullptr) hook(directory, name);
    if (retry_on_eintr(fchmodat, directory, name, mode, AT_SYMLINK_NOFOLLOW) == 0) {
        return ModeChange::changed;
    }
    const int failure = errno;
    struct stat status = {};
    const bool is_link = failure == EOPNOTSUPP &&
                         retry_on_eintr(fstatat, directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(status.st_mode);
    errno = failure;
    return is_link ? ModeChange::symbolic_link : ModeChange::failed;
}

test_hooks::BeforeModeChange test_hooks::set_before_mode_change(BeforeModeChange hook) {
    return before_mode_change.exchange(hook);
}

// There is no fchmodat2 to switch off.
bool test_hooks::set_fchmodat2_enabled(bool) { return false; }

}  // namespace ventrix
