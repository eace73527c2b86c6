// Built into the libraries for old glibc only (scripts/release.sh), never
// into the host build.
//
// glibc before 2.33 exports no lstat, fstat or fstatat: its headers turned
// every call into one of __lxstat, __fxstat or __fxstatat with the version of
// struct stat they describe, and that is the call made here.  (The stand-in the cross toolchain would link instead
// makes the system call itself and stores errno at a fixed thread-pointer
// offset that is not glibc's errno, so a failure would be reported with a
// stale errno and a word of someone else's thread-local storage overwritten.)

#include <sys/stat.h>

namespace {
#if defined(__x86_64__)
constexpr int STAT_VERSION = 1;  // _STAT_VER_LINUX
#elif defined(__aarch64__)
constexpr int STAT_VERSION = 0;  // _STAT_VER of the generic layout
#else
#error "no struct stat version known for this architecture"
#endif
}  // namespace

extern "C" int __lxstat(int version, const char *path, struct stat *status);
extern "C" int __fxstat(int version, int descriptor, struct stat *status);
extern "C" int __fxstatat(int version, int directory, const char *path, struct stat *status, int flags);

extern "C" __attribute__((visibility("hidden"))) int lstat(const char *path, struct stat *status) noexcept {
    return __lxstat(STAT_VERSION, path, status);
}

extern "C" __attribute__((visibility("hidden"))) int fstat(int descriptor, struct stat *status) noexcept {
    return __fxstat(STAT_VERSION, descriptor, status);
}

extern "C" __attribute__((visibility("hidden"))) int fstatat(int directory, const char *path, struct stat *status,
                                                            int flags) noexcept {
    return __fxstatat(STAT_VERSION, directory, path, status, flags);
}
