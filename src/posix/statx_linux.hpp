// The statx system call for the Linux files of src/posix/: C libraries
// before glibc 2.28 (and musl) have no wrapper, and older kernel headers name
// no SYS_statx, so the call is made by its number where the processor's is
// known, and answers ENOSYS where it is not, as a kernel without statx does.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#if defined(SYS_statx)
#define VENTRIX_SYS_STATX SYS_statx
#elif defined(__x86_64__) && !defined(__ILP32__)
#define VENTRIX_SYS_STATX 332
#elif defined(__aarch64__)
#define VENTRIX_SYS_STATX 291
#endif

namespace ventrix {

// The kernel's struct statx (include/uapi/linux/stat.h), 256 bytes, declared
// here since the C libraries' headers differ in whether and how they do.
struct KernelTimestamp {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::int32_t reserved;
};

struct KernelStatx {
    std::uint32_t mask;
    std::uint32_t block_size;
    std::uint64_t attributes;
    std::uint32_t links;
    std::uint32_t uid;
    std::uint32_t gid;
    std::uint16_t mode;
    std::uint16_t spare0;
    std::uint64_t inode;
    std::uint64_t size;
    std::uint64_t blocks;
    std::uint64_t attributes_mask;
    KernelTimestamp access_time;
    KernelTimestamp birth_time;
    KernelTimestamp change_time;
    KernelTimestamp modify_time;
    std::uint32_t special_device_major;
    std::uint32_t special_device_minor;
    std::uint32_t device_major;
    std::uint32_t device_minor;
    std::uint64_t mount_id;
    std::uint64_t spare[13];
};
static_assert(sizeof(KernelStatx) == 256, "struct statx is 256 bytes");
static_assert(offsetof(KernelStatx, attributes_mask) == 0x38, "stx_attributes_mask");
static_assert(offsetof(KernelStatx, mount_id) == 0x90, "stx_mnt_id");

// Whether this build knows the number of the call at all.
constexpr bool statx_known =
#if defined(VENTRIX_SYS_STATX)
    true;
#else
    false;
#endif

// statx(directory, path, flags, request, &record): 0 with record filled, or
// -1 with errno.
inline int statx_call(int directory, const char *path, int flags, unsigned request, KernelStatx &record) {
#if defined(VENTRIX_SYS_STATX)
    return static_cast<int>(syscall(VENTRIX_SYS_STATX, directory, path, flags, request, &record));
#else
    (void)directory;
    (void)path;
    (void)flags;
    (void)request;
    (void)record;
    errno = ENOSYS;
    return -1;
#endif
}

// statx(AT_FDCWD, path, flags, request, &record).
inline int statx_call(const char *path, int flags, unsigned request, KernelStatx &record) {
    return statx_call(AT_FDCWD, path, flags, request, record);
}

}  // namespace ventrix
