// Helpers shared by the native tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

// Skips the calling test (or fixture), saying why, unless the process runs as
// root: for cases that become another user, enter a mount namespace or give
// files away, so that anybody can run the rest.
#define VENTRIX_NEEDS_ROOT(why) \
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: " << (why)

namespace ventrix_test {

// Runs body with standard output captured, and returns what it wrote.
std::string capture_stdout(const std::function<void()> &body);

// Runs body with both trace switches on (or off), its lines captured and
// dropped: with a switch on, every step of a call runs and traces.  The
// switches are off again afterwards, as the tests run them.
void with_trace_switches(bool on, const std::function<void()> &body);

// Runs body in a child process with the given environment variables set
// (before the trace switches are read there) and returns its standard output.
std::string in_child_process(const std::function<void()> &body,
                             const std::function<void()> &before = [] {});

// Runs body as in_child_process does, in a mount namespace of the child's
// own whose mounts never reach the parent's (every mount made private): what
// body mounts goes with the child.
std::string in_own_mount_namespace(const std::function<void()> &body);

// System-call filters for a child of in_child_process: once installed, a
// filter stays for the life of the process.  Each returns false where this
// machine's system calls are not known to it (nothing is installed then).
//
// Every later lstat, stat or statx of a path fails with EIO; fstat of a
// descriptor still works.
bool refuse_status_reads_by_path();
// Every later call of the system call number kills the process (SIGSYS):
// for calls such as geteuid that cannot fail, a call that should not
// happen at all shows as a child that did not exit.
bool kill_on_system_call(long number);
// Every later call of the system call number fails with error_number, as on
// a kernel that lacks the call (ENOSYS).
bool fail_system_call(long number, int error_number);

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Switches the process's locale (LC_ALL) for a scope and restores the one
// before it at the end. A locale that is not installed fails the test, unless
// the guard is told that it may be missing; available() then says so.
class ScopedLocale {
public:
    enum class Missing { fails, allowed };
    explicit ScopedLocale(const char *name, Missing missing = Missing::fails);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;
    bool available() const { return available_; }

private:
    std::string saved_;
    bool available_;
};

}  // namespace ventrix_test
