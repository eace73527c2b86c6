// The facts of mounted file systems that differ by system: the figures and
// flags of the file system holding a path, the mount it is on, every mount
// of the table, a FIFO made with an exact mode, and the umask.
//
// Each function answers 0, or -1 with errno set.  The reading of a path's
// figures is not retried on EINTR (the caller does that); the others retry
// each of their steps themselves.
#pragma once

#include "posix/space.hpp"

#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace ventrix {

// Mount flags, one bit each, in the order of the Java enum UnixMountFlag.
constexpr std::int64_t MOUNT_READ_ONLY = 1 << 0;
constexpr std::int64_t MOUNT_NO_SET_ID = 1 << 1;
constexpr std::int64_t MOUNT_NO_DEVICES = 1 << 2;
constexpr std::int64_t MOUNT_NO_EXEC = 1 << 3;
constexpr std::int64_t MOUNT_SYNCHRONOUS = 1 << 4;
constexpr std::int64_t MOUNT_MANDATORY_LOCKS = 1 << 5;
constexpr std::int64_t MOUNT_NO_ACCESS_TIME = 1 << 6;
constexpr std::int64_t MOUNT_NO_DIRECTORY_ACCESS_TIME = 1 << 7;
constexpr std::int64_t MOUNT_RELATIVE_ACCESS_TIME = 1 << 8;
constexpr std::int64_t MOUNT_NO_SYMBOLIC_LINK_FOLLOW = 1 << 9;

// The figures of a file system as the system counts them.
struct FileSystemFigures {
    std::int64_t flags;           // MOUNT_* bits, as the file system itself reports them
    std::uint64_t block_size;     // the preferred size of a transfer
    std::uint64_t fragment_size;  // the unit of the block counts
    std::uint64_t blocks;
    std::uint64_t free_blocks;       // free for the superuser
    std::uint64_t available_blocks;  // free for everybody else
    std::uint64_t inodes;
    std::uint64_t free_inodes;
    std::uint64_t available_inodes;
    std::uint64_t max_name_length;
    std::uint64_t id;  // the file-system id, as stat -f %i writes it
    std::uint64_t type_number;  // f_type: the kernel's magic number of the file system's type
};

// The figures of the file system holding path (a link at path followed).
int read_file_system_figures(const char *path, FileSystemFigures &figures);

// The counts of a statfs record, its blocks counted in space's unit (as
// figures_counted_in_fragments or figures_counted_in_blocks chose it).
// Neither system holds inodes back from anybody: statvfs's f_favail is
// f_ffree there.
template <typename Record>
void put_counts(const Record &record, const SpaceFigures &space, FileSystemFigures &figures) {
    figures.fragment_size = space.unit;
    figures.blocks = space.blocks;
    figures.free_blocks = space.free;
    figures.available_blocks = space.available;
    figures.inodes = static_cast<std::uint64_t>(record.f_files);
    figures.free_inodes = static_cast<std::uint64_t>(record.f_ffree);
    figures.available_inodes = static_cast<std::uint64_t>(record.f_ffree);
}

// One mount of the table (posix/mount_table.hpp), its texts as the system
// names them (decoded), valid only during the visit that is handed it.
struct MountEntry {
    const char *mount_point;
    const char *source;
    const char *type;
    const char *options;  // comma-separated, as the mount was made
    const char *root;     // the directory of its file system mounted there; "" where not told
    bool has_device;      // the device numbers are known (Linux)
    unsigned device_major;
    unsigned device_minor;
};

// Called for each mount in table order; false stops the reading (the
// reading then answers -1 with errno as the visitor left it).
using MountVisitor = bool (*)(const MountEntry &mount, void *context);

// Reads the mount table once and visits every mount.
int visit_mounts(MountVisitor visit, void *context);

// Visits the one mount path is on (a link at path followed): the mount of
// path's mount ID where the system gives one, else the last mount in the
// table whose mount point holds path on path's device.  ENOENT in errno
// when the table holds no such mount.
int visit_mount_of(const char *path, MountVisitor visit, void *context);

namespace test_hooks {
// The ways visit_mount_of may find a path's mount, best first: statmount of
// the path's mount (Linux 6.8 and later), mountinfo's line of its mount ID
// (Linux 5.8 and later), mountinfo alone.  A test takes the ways of older
// kernels by naming the best one allowed; returns the previous setting.
enum class MountLookup { statmount, mount_id, table };
MountLookup set_mount_lookup(MountLookup best);
}  // namespace test_hooks

// Whether path (a link at path followed) is the root of a mount: 1 or 0.
int is_mount_root(const char *path);

// Makes a FIFO at path whose permission bits are exactly mode (any umask
// aside), never following a link at path and never changing any other
// file; EEXIST when path names anything, a dangling link too.
int make_fifo(const char *path, mode_t mode);

// The process's umask, read without changing it where the system allows.
int read_umask(mode_t &mask);

// The umask as every system can tell it: set and restored, the library
// doing so for one caller at a time.  A file another thread makes in
// between is made under umask 077, never with more permission bits than it
// would have had.
inline mode_t umask_set_and_restored() {
    static pthread_mutex_t umask_lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&umask_lock);
    const mode_t mask = umask(0077);
    umask(mask);
    pthread_mutex_unlock(&umask_lock);
    return mask;
}

}  // namespace ventrix
