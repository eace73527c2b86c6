// Preloaded into a child JVM (LD_PRELOAD) to put another process's step
// between the making of a FIFO and what the library does with its name next,
// which no timing can promise: each mkfifo of a path below a directory the
// test names, once it has succeeded, runs the test's shell command to its
// end before it returns.  Every other mkfifo runs as it always does.
//   VENTRIX_AFTER_MKFIFO_UNDER  a directory: FIFOs made below it
//   VENTRIX_AFTER_MKFIFO        the command, run as sh -c COMMAND sh PATH,
//                               without LD_PRELOAD (a sanitizer runtime
//                               preloaded for the JVM is not for tools)
// A command that cannot be started or that fails writes a line saying so to
// standard error; mkfifo still returns what the real call returned.
#include <dlfcn.h>
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char **environ;

namespace {

bool below_directory(const char *path) {
    const char *directory = std::getenv("VENTRIX_AFTER_MKFIFO_UNDER");
    if (directory == nullptr || path == nullptr) return false;
    const std::size_t length = std::strlen(directory);
    return std::strncmp(path, directory, length) == 0 && path[length] == '/';
}

// Runs the command for path and waits for it.
void run_command(const char *path) {
    const char *command = std::getenv("VENTRIX_AFTER_MKFIFO");
    if (command == nullptr) return;
    std::vector<char *> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "LD_PRELOAD=", 11) != 0) environment.push_back(*entry);
    }
    environment.push_back(nullptr);
    char *arguments[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(command),
                         const_cast<char *>("sh"), const_cast<char *>(path), nullptr};
    pid_t child = 0;
    const int started = posix_spawn(&child, "/bin/sh", nullptr, nullptr, arguments, environment.data());
    if (started != 0) {
        std::fprintf(stderr, "after mkfifo %s: cannot start the command: %s\n", path, std::strerror(started));
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "after mkfifo %s: the command failed (status %d)\n", path, status);
    }
}

}  // namespace

extern "C" int mkfifo(const char *path, mode_t mode) {
    using Mkfifo = int (*)(const char *, mode_t);
    const int result = reinterpret_cast<Mkfifo>(dlsym(RTLD_NEXT, "mkfifo"))(path, mode);
    if (result == 0 && below_directory(path)) {
        const int error_number = errno;
        run_command(path);
        errno = error_number;
    }
    return result;
}
