/*
 * Runs test code under controlled conditions: with its output caught in a temporary file, in a
 * forked child, in a private mount namespace or under a system call filter. The layers build on
 * each other: in_own_mount_namespace wraps its body for in_child_process, with_trace_switches uses
 * capture_stdout, and both ways of capturing read their file back through read_all. Test failures
 * inside a child reach the parent only through the exit status. Two guards at the end own a
 * directory and the process's locale.
 */
#include "support.hpp"

#include "core/test_hooks.hpp"
#include <clocale>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ventrix_test {
namespace {

// The writers share this descriptor's file offset, through dup2 or fork, so it stands at the end
// of the text until it is rewound.
std::string read_all(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
}

#if defined(__x86_64__) || defined(__aarch64__)
#define VENTRIX_TEST_SECCOMP 1
#if defined(__x86_64__)
constexpr unsigned THIS_ARCH = AUDIT_ARCH_X86_64;
#else
constexpr unsigned THIS_ARCH = AUDIT_ARCH_AARCH64;
#endif

// A filter program: calls of another architecture pass, then the
// caller's rules run on the system call number, then everything passes.
class Filter {
public:
    Filter() {
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)));
        // Jump operands count the instructions to skip: a matching architecture skips the return
        // below, another one falls into it. Call numbers differ between architectures, so the
        // rules must not see foreign ones.
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, THIS_ARCH, 1, 0));
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        load_number();
    }
    void load_number() { add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))); }
    void add(sock_filter instruction) { program_.push_back(instruction); }
    // The call number answers with action; the number stays loaded.
    void refuse(long number, unsigned action) {
        // An equal number falls through to the return; any other skips that one instruction and
        // reaches the next rule.
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
        add(BPF_STMT(BPF_RET | BPF_K, action));
    }
    // Call this once, after the last rule, because it appends the final pass. Without no_new_privs
    // the kernel refuses a filter from an unprivileged process.
    bool install() {
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        struct sock_fprog fprog = {static_cast<unsigned short>(program_.size()), program_.data()};
        return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
    }

private:
    std::vector<sock_filter> program_;
};
#endif

}  // namespace

bool refuse_status_reads_by_path() {
#if defined(VENTRIX_TEST_SECCOMP)
    constexpr unsigned FAIL_WITH_EIO = SECCOMP_RET_ERRNO | EIO;
    Filter filter;
#if defined(__NR_lstat)
    // The guard is needed because aarch64 has no lstat or stat call numbers.
    filter.refuse(__NR_lstat, FAIL_WITH_EIO);
    filter.refuse(__NR_stat, FAIL_WITH_EIO);
#endif
    filter.refuse(__NR_statx, FAIL_WITH_EIO);
    // fstat arrives as newfstatat with AT_EMPTY_PATH: only that passes.
    filter.add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_newfstatat, 0, 3));
    // The flags replace the call number in the accumulator, so a rule added after this one would
    // need load_number first. Any call but newfstatat has already jumped three instructions, to
    // the final pass.
    filter.add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[3])));
    // With the flag set, the EIO return is skipped. AT_SYMLINK_NOFOLLOW alone leaves the tested
    // bit 0 and gets EIO.
    filter.add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 1, 0));
    filter.add(BPF_STMT(BPF_RET | BPF_K, FAIL_WITH_EIO));
    return filter.install();
#else
    return false;
#endif
}

bool kill_on_system_call(long number) {
#if defined(VENTRIX_TEST_SECCOMP)
    Filter filter;
    filter.refuse(number, SECCOMP_RET_KILL_PROCESS);
    return filter.install();
#else
    (void)number;
    return false;
#endif
}

bool fail_system_call(long number, int error_number) {
#if defined(VENTRIX_TEST_SECCOMP)
    Filter filter;
    // The low 16 bits of the action carry the errno, so ENOSYS (38) makes the call return -1 with
    // errno 38.
    filter.refuse(number, SECCOMP_RET_ERRNO | static_cast<unsigned>(error_number));
    return filter.install();
#else
    (void)number;
    (void)error_number;
    return false;
#endif
}

void with_trace_switches(bool on, const std::function<void()> &body) {
    ventrix::test_hooks::set_trace_switches(on, on);
    capture_stdout(body);
    ventrix::test_hooks::set_trace_switches(false, false);
}

std::string capture_stdout(const std::function<void()> &body) {
    // Text buffered earlier must reach the real output now, or it would end up in the capture.
    fflush(stdout);
    char name[] = "/tmp/ventrix-stdout-XXXXXX";
    const int fd = mkstemp(name);
    // The file lives on without a name until its last descriptor closes, so nothing is left to
    // remove.
    unlink(name);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    body();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text = read_all(fd);
    close(fd);
    return text;
}

std::string in_child_process(const std::function<void()> &body, const std::function<void()> &before) {
    char name[] = "/tmp/ventrix-child-XXXXXX";
    const int fd = mkstemp(name);
    unlink(name);
    // The child inherits a copy of the stdio buffer; pending text would be written twice, once
    // into the captured file.
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, STDOUT_FILENO);
        before();
        body();
        fflush(stdout);
        // _exit runs no exit handlers or destructors in the child, so a TempDir of the parent is
        // not removed early. A failure recorded before the fork is inherited and also gives 1.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child process failed";
    std::string text = read_all(fd);
    close(fd);
    return text;
}

std::string in_own_mount_namespace(const std::function<void()> &body) {
    return in_child_process([&body] {
        // A failed ASSERT leaves just this lambda: body is then skipped and the child exits with
        // 1.
        ASSERT_EQ(0, unshare(CLONE_NEWNS));
        ASSERT_EQ(0, mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr));
        body();
    });
}

// The null argument only queries. The name is copied because a later setlocale may overwrite the
// returned string.
ScopedLocale::ScopedLocale(const char *name, Missing missing) : saved_(setlocale(LC_ALL, nullptr)) {
    available_ = setlocale(LC_ALL, name) != nullptr;
    if (!available_ && missing == Missing::fails) ADD_FAILURE() << "locale " << name << " is missing";
}

ScopedLocale::~ScopedLocale() { setlocale(LC_ALL, saved_.c_str()); }

TempDir::TempDir() {
    char name[] = "/tmp/ventrix-test-XXXXXX";
    // mkdtemp fills in the name within the local array, and path_ keeps a copy.
    path_ = mkdtemp(name);
}

TempDir::~TempDir() {
    const std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

}  // namespace ventrix_test
