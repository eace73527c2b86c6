// The no-follow mode change on Linux.

#include "posix/nofollow_chmod.hpp"

#include "core/descriptor.hpp"
#include "core/frame.hpp"
#include "posix/proc_fd_mode_linux.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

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

std::atomic<test_hooks::BeforeModeChange> before_mode_change{nullptr};

#if defined(VENTRIX_SYS_FCHMODAT2)
// Cleared at the first ENOSYS, so that an older kernel pays for the missing
// call once per process, not once per change.
std::atomic<bool> fchmodat2_enabled{true};

// fchmodat2(directory, name, mode, AT_SYMLINK_NOFOLLOW): one system call.
// The kernel refuses a mode change of a link with EOPNOTSUPP, so that answer
// means name was a link at that instant, whatever it is by now: nothing
// changed.  False, with outcome untouched, where the kernel lacks the call
// or a test switched it off.
bool change_with_fchmodat2(int directory, const char *name, mode_t mode, ModeChange &outcome) {
    if (!fchmodat2_enabled.load(std::memory_order_relaxed)) return false;
    const long result =
        retry_on_eintr([&] { return syscall(VENTRIX_SYS_FCHMODAT2, directory, name, mode, AT_SYMLINK_NOFOLLOW); });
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
bool change_with_fchmodat2(int, const char *, mode_t, ModeChange &) { return false; }
#endif

#if VENTRIX_GLIBC_BEFORE_2_32
// glibc before 2.32 refuses fchmodat(AT_SYMLINK_NOFOLLOW) with EOPNOTSUPP
// for every file, links or not.  The libraries built for it make the change
// the way later versions of glibc do: open name relative to directory, the
// file itself, never what a link names (O_PATH | O_NOFOLLOW); a link is
// refused; any other file has its mode set through that descriptor's
// /proc/self/fd name, the file held, whatever name leads to by now; where
// /proc is not mounted that is EOPNOTSUPP.
ModeChange change_with_fchmodat(int directory, const char *name, mode_t mode) {
    const Descriptor file(retry_on_eintr([&] { return openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!file.is_open()) return ModeChange::failed;
    struct stat status = {};
    if (fstat(file.number(), &status) != 0) return ModeChange::failed;
    if (S_ISLNK(status.st_mode)) return ModeChange::symbolic_link;
    return change_mode_through_proc(file.number(), mode) == 0 ? ModeChange::changed : ModeChange::failed;
}
#else
// The C library's fchmodat(AT_SYMLINK_NOFOLLOW), for kernels without
// fchmodat2: the same O_PATH open relative to directory, a status and a
// chmod through /proc/self/fd.  Its EOPNOTSUPP means a link, or a file it
// could not change because /proc is not mounted, and that change did not
// happen: only a name that is a link now counts as one.
ModeChange change_with_fchmodat(int directory, const char *name, mode_t mode) {
    if (retry_on_eintr(fchmodat, directory, name, mode, AT_SYMLINK_NOFOLLOW) == 0) {
        return ModeChange::changed;
    }
    if (errno != EOPNOTSUPP) return ModeChange::failed;
    struct stat status = {};
    if (retry_on_eintr(fstatat, directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
        return ModeChange::symbolic_link;
    }
    errno = EOPNOTSUPP;
    return ModeChange::failed;
}
#endif

}  // namespace

ModeChange change_mode_nofollow(int directory, const char *name, mode_t mode) {
    const test_hooks::BeforeModeChange hook = before_mode_change.load(std::memory_order_relaxed);
    if (hook != nullptr) hook(directory, name);
    ModeChange outcome = ModeChange::failed;
    if (change_with_fchmodat2(directory, name, mode, outcome)) return outcome;
    return change_with_fchmodat(directory, name, mode);
}

test_hooks::BeforeModeChange test_hooks::set_before_mode_change(BeforeModeChange hook) {
    return before_mode_change.exchange(hook);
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
