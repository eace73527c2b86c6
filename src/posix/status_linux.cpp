// A file's status on Linux: statx (Linux 4.11 and later), which also tells
// the birth time and the file's attributes and says which fields it filled;
// fstatat where the kernel lacks statx.
//
// statx is called through syscall(): glibc has a wrapper only from 2.28 and
// musl from 1.2.5, and the libraries are built for older ones
// (posix/statx_linux.hpp).

#include "posix/status.hpp"
#include "posix/statx_linux.hpp"

// major() and minor(), which posix/stat_slots.hpp uses, are here on Linux.
#include <sys/sysmacros.h>

#include "posix/stat_slots.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace ventrix {
namespace {

// statx's request and flags (include/uapi/linux/stat.h, fcntl.h).
constexpr unsigned STATX_BASIC_STATS_AND_BIRTH_TIME = 0x7ff | 0x800;
constexpr int STATX_SYMLINK_NOFOLLOW = 0x100;  // AT_SYMLINK_NOFOLLOW
constexpr int STATX_NO_AUTOMOUNT = 0x800;      // AT_NO_AUTOMOUNT: as stat and lstat do

// statx's attribute bits, and the library's for each.
constexpr struct {
    std::uint64_t statx_bit;
    std::int64_t attribute;
} ATTRIBUTES[] = {
    {0x00000004, ATTRIBUTE_COMPRESSED},
    {0x00000010, ATTRIBUTE_IMMUTABLE},
    {0x00000020, ATTRIBUTE_APPEND_ONLY},
    {0x00000040, ATTRIBUTE_NO_DUMP},
    {0x00000800, ATTRIBUTE_ENCRYPTED},
    {0x00001000, ATTRIBUTE_AUTOMOUNT},
    {0x00002000, ATTRIBUTE_MOUNT_ROOT},
    {0x00100000, ATTRIBUTE_VERITY},
    {0x00200000, ATTRIBUTE_DAX},
};

std::int64_t attributes_of(std::uint64_t statx_bits) {
    std::int64_t attributes = 0;
    for (const auto &row : ATTRIBUTES) {
        if ((statx_bits & row.statx_bit) != 0) attributes |= row.attribute;
    }
    return attributes;
}

// Cleared at the first ENOSYS: a kernel without statx pays for the missing
// call once per process.
std::atomic<bool> statx_enabled{statx_known};

void fill_times(std::int64_t (&slots)[STATUS_SLOTS], int seconds_slot, std::int64_t seconds, std::int64_t nanos) {
    slots[seconds_slot] = seconds;
    slots[seconds_slot + 1] = nanos;
}

// -1 with errno ENOSYS where the kernel has no statx.
int status_with_statx(int directory, const char *path, bool follow, std::int64_t (&slots)[STATUS_SLOTS]) {
    KernelStatx status;
    const int flags = STATX_NO_AUTOMOUNT | (follow ? 0 : STATX_SYMLINK_NOFOLLOW);
    if (statx_call(directory, path, flags, STATX_BASIC_STATS_AND_BIRTH_TIME, status) != 0) return -1;
    slots[SLOT_FILLED] = status.mask;
    slots[SLOT_MODE] = status.mode;
    slots[SLOT_LINKS] = status.links;
    slots[SLOT_UID] = status.uid;
    slots[SLOT_GID] = status.gid;
    slots[SLOT_INODE] = static_cast<std::int64_t>(status.inode);
    slots[SLOT_DEVICE] = static_cast<std::int64_t>(makedev(status.device_major, status.device_minor));
    slots[SLOT_DEVICE_MAJOR] = status.device_major;
    slots[SLOT_DEVICE_MINOR] = status.device_minor;
    slots[SLOT_SPECIAL_DEVICE] =
        static_cast<std::int64_t>(makedev(status.special_device_major, status.special_device_minor));
    slots[SLOT_SPECIAL_DEVICE_MAJOR] = status.special_device_major;
    slots[SLOT_SPECIAL_DEVICE_MINOR] = status.special_device_minor;
    slots[SLOT_SIZE] = static_cast<std::int64_t>(status.size);
    slots[SLOT_BLOCKS] = static_cast<std::int64_t>(status.blocks);
    slots[SLOT_BLOCK_SIZE] = status.block_size;
    fill_times(slots, SLOT_ACCESS_SECONDS, status.access_time.seconds, status.access_time.nanoseconds);
    fill_times(slots, SLOT_MODIFY_SECONDS, status.modify_time.seconds, status.modify_time.nanoseconds);
    fill_times(slots, SLOT_CHANGE_SECONDS, status.change_time.seconds, status.change_time.nanoseconds);
    fill_times(slots, SLOT_BIRTH_SECONDS, status.birth_time.seconds, status.birth_time.nanoseconds);
    slots[SLOT_ATTRIBUTES] = attributes_of(status.attributes & status.attributes_mask);
    slots[SLOT_ATTRIBUTES_REPORTED] = attributes_of(status.attributes_mask);
    return 0;
}

// fstatat: every field but the birth time and the attributes.  (The
// libraries for glibc before 2.33 get fstatat from src/compat/.)
int status_with_fstatat(int directory, const char *path, bool follow, std::int64_t (&slots)[STATUS_SLOTS]) {
    struct stat status;
    if (fstatat(directory, path, &status, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return -1;
    slots[SLOT_FILLED] = FILLED_BASIC;
    fill_from_stat(status, slots);
    fill_times(slots, SLOT_ACCESS_SECONDS, status.st_atim.tv_sec, status.st_atim.tv_nsec);
    fill_times(slots, SLOT_MODIFY_SECONDS, status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    fill_times(slots, SLOT_CHANGE_SECONDS, status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    fill_times(slots, SLOT_BIRTH_SECONDS, 0, 0);
    slots[SLOT_ATTRIBUTES] = 0;
    slots[SLOT_ATTRIBUTES_REPORTED] = 0;
    return 0;
}

}  // namespace

int read_entry_status(int directory, const char *name, bool follow, std::int64_t (&slots)[STATUS_SLOTS]) {
    if (statx_enabled.load(std::memory_order_relaxed)) {
        if (status_with_statx(directory, name, follow, slots) == 0) return 0;
        if (errno != ENOSYS) return -1;
        statx_enabled.store(false, std::memory_order_relaxed);
    }
    return status_with_fstatat(directory, name, follow, slots);
}

int read_file_status(const char *path, bool follow, std::int64_t (&slots)[STATUS_SLOTS]) {
    return read_entry_status(AT_FDCWD, path, follow, slots);
}

bool test_hooks::set_extended_status_enabled(bool enabled) {
    if (!statx_known) return false;
    return statx_enabled.exchange(enabled);
}

}  // namespace ventrix
