// The no-follow mode change on Linux.

#include "nofollow_chmod.hpp"

#include "core/descriptor.hpp"
#include "core/frame.hpp"
#include "platform/proc_fd_mode_linux.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

// glibc 2.36 has neither a wrapper nor a number for fchmodat2 (Linux 6.6);
// x86-64 and aarch64 both give it 452.
#if defined(SYS_fchmodat2)
#define VENTRIX_SYS_FCHMODAT2 SYS_fchmodat2
#elif (defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__)
#define VENTRIX_SYS_FCHMODAT2 452
#endif

#if defined(__GLIBC__)
#define VENTRIX_GLIBC_BEFORE_2_32 (!__GLIBC_PREREQ(2, 32))
#else
#define VENTRIX_GLIBC_BEFORE_2_32 0
#endif

namespace ventrix {
namespace {

#if defined(VENTRIX_SYS_FCHMODAT2)
// Cleared at the first ENOSYS, so that an older kernel pays for the missing
// call once per process, not once per change.
std::atomic<bool> fchmodat2_enabled{true};

// fchmodat2(AT_FDCWD, path, mode, AT_SYMLINK_NOFOLLOW): one system call.
// The kernel refuses a mode change of a link with EOPNOTSUPP, so that answer
// means path was a link at that instant, whatever it is by now: nothing
// changed.  False, with outcome untouched, where the kernel lacks the call
// or a test switched it off.
bool change_with_fchmodat2(const char *path, mode_t mode, ModeChange &outcome) {
    if (!fchmodat2_enabled.load(std::memory_order_relaxed)) return false;
    const long result =
        retry_on_eintr([&] { return syscall(VENTRIX_SYS_FCHMODAT2, AT_FDCWD, path, mode, AT_SYMLINK_NOFOLLOW); });
    if (result == 0) {
        outcome = ModeChange::changed;
        return true;
    }
    if (errno == ENOSYS) {
        fchmodat2_enabled.store(false, std::memory_order_relaxed);
        return false;
    }
    outcome = errno == EOPNOTSUPP ? ModeChange::symbolic_link : ModeChange::failed;
    return true;
}
#else
bool change_with_fchmodat2(const char *, mode_t, ModeChange &) { return false; }
#endif

#if VENTRIX_GLIBC_BEFORE_2_32
// glibc before 2.32 refuses fchmodat(AT_SYMLINK_NOFOLLOW) with EOPNOTSUPP
// for every file, links or not.  The libraries built for it make the change
// the way later versions of glibc do: open the path itself, never what a
// link names (O_PATH | O_NOFOLLOW); a link is refused with EOPNOTSUPP; any
// other file has its mode set through the descriptor's /proc/self/fd name,
// and where /proc is not mounted that too is EOPNOTSUPP.
int fchmodat_nofollow(const char *path, mode_t mode) {
    const Descriptor file(retry_on_eintr([&] { return open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!file.is_open()) return -1;
    struct stat status = {};
    if (fstat(file.number(), &status) != 0) return -1;
    if (S_ISLNK(status.st_mode)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return change_mode_through_proc(file.number(), mode);
}
#else
int fchmodat_nofollow(const char *path, mode_t mode) { return fchmodat(AT_FDCWD, path, mode, AT_SYMLINK_NOFOLLOW); }
#endif

// The C library's fchmodat(AT_SYMLINK_NOFOLLOW), for kernels without
// fchmodat2: an O_PATH open, fstatat and a chmod through /proc/self/fd.  Its
// EOPNOTSUPP means a link, or a regular file it could not change because
// /proc is not mounted, and that change did not happen: only a path that is
// a link now counts as one.
ModeChange change_with_fchmodat(const char *path, mode_t mode) {
    if (retry_on_eintr(fchmodat_nofollow, path, mode) == 0) {
        return ModeChange::changed;
    }
    if (errno != EOPNOTSUPP) return ModeChange::failed;
    struct stat status = {};
    if (retry_on_eintr(lstat, path, &status) == 0 && S_ISLNK(status.st_mode)) {
        return ModeChange::symbolic_link;
    }
    errno = EOPNOTSUPP;
    return ModeChange::failed;
}

}  // namespace

ModeChange chmod_nofollow(const char *path, mode_t mode) {
    ModeChange outcome = ModeChange::failed;
    if (change_with_fchmodat2(path, mode, outcome)) return outcome;
    return change_with_fchmodat(path, mode);
}

bool test_hooks::set_fchmodat2_enabled(bool enabled) {
#if defined(VENTRIX_SYS_FCHMODAT2)
    return fchmodat2_enabled.exchange(enabled);
#else
    (void)enabled;
    return false;
#endif
}

}  // namespace ventrix
