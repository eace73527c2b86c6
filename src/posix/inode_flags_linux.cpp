// Inode flags on Linux.  The file is first held by an O_PATH descriptor,
// which opens nothing (a FIFO does not block, a device's driver is not
// called) and with O_NOFOLLOW holds a link itself rather than its target;
// only a regular file or a directory is then opened for reading, through the
// descriptor's /proc/self/fd name, so the file opened is the one checked.
// Without /proc the path is opened again with O_NOFOLLOW and the descriptor
// taken only if it holds the same file: there, a name swapped for a FIFO or
// a device between the two opens is opened (without blocking) and closed
// again before its flags could be touched.

#include "posix/inode_flags.hpp"

#include "core/descriptor.hpp"
#include "core/frame.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ventrix {
namespace {

constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool same_file(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A descriptor for the ioctls of the file at path (relative to directory; what
// a link there leads to when follow), or -1 with errno and refusal.
int open_for_flags(int directory, const char *path, InodeFlagsRefusal &refusal, bool follow) {
    refusal = InodeFlagsRefusal::none;
    const int links = follow ? 0 : O_NOFOLLOW;
    const Descriptor held(retry_on_eintr([&] { return openat(directory, path, O_PATH | links | O_CLOEXEC); }));
    if (!held.is_open()) return -1;
    struct stat status;
    if (fstat(held.number(), &status) != 0) return -1;
    if (S_ISLNK(status.st_mode)) {
        refusal = InodeFlagsRefusal::symbolic_link;
        errno = ELOOP;
        return -1;
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        refusal = InodeFlagsRefusal::special_file;
        errno = ENOTTY;
        return -1;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", held.number());
    int number = retry_on_eintr([&] { return open(name, READ_FLAGS); });
    if (number < 0) {
        if (errno != ENOENT) return -1;
        // No /proc: the path again, as it was opened, and only the same file.
        number = retry_on_eintr([&] { return openat(directory, path, READ_FLAGS | links); });
        if (number < 0) return -1;
    }
    Descriptor file(number);
    struct stat opened;
    if (fstat(file.number(), &opened) != 0) return -1;
    if (!same_file(status, opened)) {
        errno = ESTALE;  // the name was given to another file during the call
        return -1;
    }
    return file.release();
}

struct FlagName {
    const char *name;
    std::uint32_t bit;
};

constexpr FlagName FLAG_NAMES[] = {
    {"SECURE_DELETION", FS_SECRM_FL},
    {"UNDELETABLE", FS_UNRM_FL},
    {"COMPRESSED", FS_COMPR_FL},
    {"SYNC", FS_SYNC_FL},
    {"IMMUTABLE", FS_IMMUTABLE_FL},
    {"APPEND_ONLY", FS_APPEND_FL},
    {"NO_DUMP", FS_NODUMP_FL},
    {"NO_ATIME", FS_NOATIME_FL},
    {"NO_COMPRESSION", FS_NOCOMP_FL},
    {"ENCRYPTED", FS_ENCRYPT_FL},
    {"INDEXED_DIRECTORY", FS_INDEX_FL},
    {"JOURNALED_DATA", FS_JOURNAL_DATA_FL},
    {"NO_TAIL_MERGE", FS_NOTAIL_FL},
    {"DIRECTORY_SYNC", FS_DIRSYNC_FL},
    {"TOP_DIRECTORY", FS_TOPDIR_FL},
    {"EXTENTS", FS_EXTENT_FL},
    {"VERITY", FS_VERITY_FL},
    {"NO_COPY_ON_WRITE", FS_NOCOW_FL},
    {"DAX", FS_DAX_FL},
    {"INLINE_DATA", FS_INLINE_DATA_FL},
    {"PROJECT_INHERIT", FS_PROJINHERIT_FL},
    {"CASEFOLD", FS_CASEFOLD_FL},
};

}  // namespace

int read_inode_flags_at(int directory, const char *path, std::uint32_t &flags, InodeFlagsRefusal &refusal,
                        bool follow) {
    const Descriptor file(open_for_flags(directory, path, refusal, follow));
    if (!file.is_open()) return -1;
    // The kernel reads and writes an int, whatever the ioctl's declared type.
    int bits = 0;
    if (retry_on_eintr([&] { return ioctl(file.number(), FS_IOC_GETFLAGS, &bits); }) != 0) return -1;
    flags = static_cast<std::uint32_t>(bits);
    return 0;
}

int change_inode_flags_at(int directory, const char *path, std::uint32_t clear, std::uint32_t set,
                          std::uint32_t &flags, InodeFlagsRefusal &refusal, bool follow) {
    const Descriptor file(open_for_flags(directory, path, refusal, follow));
    if (!file.is_open()) return -1;
    int bits = 0;
    if (retry_on_eintr([&] { return ioctl(file.number(), FS_IOC_GETFLAGS, &bits); }) != 0) return -1;
    const std::uint32_t before = static_cast<std::uint32_t>(bits);
    const std::uint32_t wanted = (before & ~clear) | set;
    if (wanted != before) {
        int new_bits = static_cast<int>(wanted);
        if (retry_on_eintr([&] { return ioctl(file.number(), FS_IOC_SETFLAGS, &new_bits); }) != 0) return -1;
        if (retry_on_eintr([&] { return ioctl(file.number(), FS_IOC_GETFLAGS, &bits); }) != 0) return -1;
    }
    flags = static_cast<std::uint32_t>(bits);
    return 0;
}

std::uint32_t inode_flag_bit(const char *name) {
    for (const FlagName &row : FLAG_NAMES) {
        if (std::strcmp(row.name, name) == 0) return row.bit;
    }
    return 0;
}

}  // namespace ventrix
