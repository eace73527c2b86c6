// Preloaded into a child JVM (LD_PRELOAD) to hand the library's system calls
// EINTR on demand, which no file system does: each interposed C library
// function fails with EINTR the first VENTRIX_EINTR_TIMES times it is called
// for one argument, then calls the real function.  Only arguments the test
// names are touched, so the JVM's own calls run as they always do:
//   VENTRIX_EINTR_UNDER  a directory: paths below it (lstat, fchmodat,
//                        syscall(fchmodat2), chown, symlink, unlink, statfs,
//                        readlink; __lxstat and an O_PATH open (or openat) for libraries
//                        built for older glibc)
//   VENTRIX_EINTR_KEYS   user and group names and ids, comma-separated
//                        (getpwnam_r, getgrnam_r, getpwuid_r, getgrgid_r,
//                        which report EINTR as their result)
//   VENTRIX_EINTR_LOG    a file that gets "function argument" per EINTR handed out
//   VENTRIX_EINTR_NO_FCHMODAT2  when set, fchmodat2 below the directory
//                        answers ENOSYS, as on a kernel without it; set to
//                        "all", every fchmodat2 does, a name relative to an
//                        open directory's descriptor too
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

struct Counter {
    std::string function;
    std::string argument;
    long interrupted;
};

std::vector<Counter> &counters() {
    static std::vector<Counter> all;
    return all;
}

long times() {
    const char *text = std::getenv("VENTRIX_EINTR_TIMES");
    return text != nullptr ? std::strtol(text, nullptr, 10) : 1;
}

bool below_directory(const char *path) {
    const char *directory = std::getenv("VENTRIX_EINTR_UNDER");
    if (directory == nullptr || path == nullptr) return false;
    const std::size_t length = std::strlen(directory);
    return std::strncmp(path, directory, length) == 0 && path[length] == '/';
}

bool named_key(const std::string &key) {
    const char *keys = std::getenv("VENTRIX_EINTR_KEYS");
    if (keys == nullptr) return false;
    const std::string list = std::string(",") + keys + ",";
    return list.find("," + key + ",") != std::string::npos;
}

// Whether this call of function for argument is one to interrupt; counts it
// and writes it to the log when it is.
bool interrupt(const char *function, const std::string &argument) {
    pthread_mutex_lock(&lock);
    Counter *counter = nullptr;
    for (Counter &candidate : counters()) {
        if (candidate.function == function && candidate.argument == argument) counter = &candidate;
    }
    if (counter == nullptr) {
        counters().push_back({function, argument, 0});
        counter = &counters().back();
    }
    const bool now = counter->interrupted < times();
    if (now) {
        ++counter->interrupted;
        if (const char *log = std::getenv("VENTRIX_EINTR_LOG")) {
            if (FILE *file = std::fopen(log, "a")) {
                std::fprintf(file, "%s %s\n", function, argument.c_str());
                std::fclose(file);
            }
        }
    }
    pthread_mutex_unlock(&lock);
    return now;
}

bool interrupt_path(const char *function, const char *path) {
    return below_directory(path) && interrupt(function, path);
}

template <typename Function>
Function real(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The lookup name of the C library after key's interruptions; Lookup is the
// type of the function interposed.
template <typename Lookup, typename Key, typename Record>
int interrupted_lookup(const char *name, const std::string &key, Key value, Record *record, char *buffer,
                       std::size_t size, Record **result) {
    if (named_key(key) && interrupt(name, key)) {
        *result = nullptr;
        return EINTR;
    }
    return real<Lookup>(name)(value, record, buffer, size, result);
}

}  // namespace

#define VENTRIX_INTERRUPT_PATH(name, path) \
    if (interrupt_path(name, path)) {      \
        errno = EINTR;                     \
        return -1;                         \
    }

extern "C" {

int lstat(const char *path, struct stat *status) {
    VENTRIX_INTERRUPT_PATH("lstat", path);
    return real<int (*)(const char *, struct stat *)>("lstat")(path, status);
}

// Libraries built for glibc before 2.33 reach lstat as __lxstat, and make
// the mode change of glibc before 2.32 themselves, starting with an O_PATH
// open of the path: logged as the lstat and the fchmodat they stand for.
int __lxstat(int version, const char *path, struct stat *status) {
    VENTRIX_INTERRUPT_PATH("lstat", path);
    return real<int (*)(int, const char *, struct stat *)>("__lxstat")(version, path, status);
}

int open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & O_PATH) != 0 && (flags & O_NOFOLLOW) != 0) VENTRIX_INTERRUPT_PATH("fchmodat", path);
    return real<int (*)(const char *, int, ...)>("open")(path, flags, mode);
}

// The same O_PATH open relative to a directory: a path's change passes
// AT_FDCWD and the path itself.
int openat(int directory, const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & O_PATH) != 0 && (flags & O_NOFOLLOW) != 0) VENTRIX_INTERRUPT_PATH("fchmodat", path);
    return real<int (*)(int, const char *, int, ...)>("openat")(directory, path, flags, mode);
}

int fchmodat(int directory, const char *path, mode_t mode, int flags) {
    VENTRIX_INTERRUPT_PATH("fchmodat", path);
    return real<int (*)(int, const char *, mode_t, int)>("fchmodat")(directory, path, mode, flags);
}

int chown(const char *path, uid_t owner, gid_t group) {
    VENTRIX_INTERRUPT_PATH("chown", path);
    return real<int (*)(const char *, uid_t, gid_t)>("chown")(path, owner, group);
}

int symlink(const char *target, const char *link) {
    VENTRIX_INTERRUPT_PATH("symlink", link);
    return real<int (*)(const char *, const char *)>("symlink")(target, link);
}

int unlink(const char *path) {
    VENTRIX_INTERRUPT_PATH("unlink", path);
    return real<int (*)(const char *)>("unlink")(path);
}

int statfs(const char *path, struct statfs *record) {
    VENTRIX_INTERRUPT_PATH("statfs", path);
    return real<int (*)(const char *, struct statfs *)>("statfs")(path, record);
}

ssize_t readlink(const char *path, char *buffer, size_t size) {
    VENTRIX_INTERRUPT_PATH("readlink", path);
    return real<ssize_t (*)(const char *, char *, size_t)>("readlink")(path, buffer, size);
}

// The library reaches fchmodat2 through syscall(); every other number is
// passed on with six arguments, as many as any Linux system call takes.
long syscall(long number, ...) {
    va_list arguments;
    va_start(arguments, number);
    long words[6];
    for (long &word : words) word = va_arg(arguments, long);
    va_end(arguments);
#if defined(SYS_fchmodat2)
    const long fchmodat2 = SYS_fchmodat2;
#else
    const long fchmodat2 = 452;  // x86-64 and aarch64
#endif
    const char *path = reinterpret_cast<const char *>(words[1]);
    const char *no_fchmodat2 = std::getenv("VENTRIX_EINTR_NO_FCHMODAT2");
    if (number == fchmodat2 && no_fchmodat2 != nullptr && std::strcmp(no_fchmodat2, "all") == 0) {
        errno = ENOSYS;
        return -1;
    }
    if (number == fchmodat2 && below_directory(path)) {
        if (no_fchmodat2 != nullptr) {
            errno = ENOSYS;
            return -1;
        }
        VENTRIX_INTERRUPT_PATH("fchmodat2", path);
    }
    return real<long (*)(long, ...)>("syscall")(number, words[0], words[1], words[2], words[3], words[4], words[5]);
}

int getpwnam_r(const char *name, struct passwd *record, char *buffer, size_t size, struct passwd **result) {
    return interrupted_lookup<decltype(&getpwnam_r)>("getpwnam_r", name, name, record, buffer, size, result);
}

int getgrnam_r(const char *name, struct group *record, char *buffer, size_t size, struct group **result) {
    return interrupted_lookup<decltype(&getgrnam_r)>("getgrnam_r", name, name, record, buffer, size, result);
}

int getpwuid_r(uid_t uid, struct passwd *record, char *buffer, size_t size, struct passwd **result) {
    return interrupted_lookup<decltype(&getpwuid_r)>("getpwuid_r", std::to_string(uid), uid, record, buffer, size, result);
}

int getgrgid_r(gid_t gid, struct group *record, char *buffer, size_t size, struct group **result) {
    return interrupted_lookup<decltype(&getgrgid_r)>("getgrgid_r", std::to_string(gid), gid, record, buffer, size, result);
}

}  // extern "C"
