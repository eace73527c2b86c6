// A file's whole status from one system call, laid out in slots of 64 bits
// that the Java side reads by position (UnixStatus): the layout is the same
// on every system, whatever its own status record looks like.  Beside it,
// lstat's own record, for the natives that answer from it.
#pragma once

#include "core/frame.hpp"

#include <sys/stat.h>

#include <cstdint>

namespace ventrix {

// The slots of a status, in the order the Java side reads them.
enum StatusSlot : int {
    SLOT_FILLED,              // FILLED_* bits: which fields the system filled in
    SLOT_MODE,                // file type and the twelve mode bits, as st_mode
    SLOT_LINKS,
    SLOT_UID,                 // unsigned 32 bits
    SLOT_GID,                 // unsigned 32 bits
    SLOT_INODE,               // unsigned 64 bits
    SLOT_DEVICE,              // the device as the system's dev_t encodes it
    SLOT_DEVICE_MAJOR,
    SLOT_DEVICE_MINOR,
    SLOT_SPECIAL_DEVICE,      // the device a device file stands for, as a dev_t
    SLOT_SPECIAL_DEVICE_MAJOR,
    SLOT_SPECIAL_DEVICE_MINOR,
    SLOT_SIZE,
    SLOT_BLOCKS,              // in units of 512 bytes
    SLOT_BLOCK_SIZE,          // the preferred size of a transfer
    SLOT_ACCESS_SECONDS,
    SLOT_ACCESS_NANOS,
    SLOT_MODIFY_SECONDS,
    SLOT_MODIFY_NANOS,
    SLOT_CHANGE_SECONDS,
    SLOT_CHANGE_NANOS,
    SLOT_BIRTH_SECONDS,       // valid only with FILLED_BIRTH_TIME
    SLOT_BIRTH_NANOS,
    SLOT_ATTRIBUTES,          // ATTRIBUTE_* bits the file has
    SLOT_ATTRIBUTES_REPORTED, // ATTRIBUTE_* bits the system could tell for it
    STATUS_SLOTS
};

// Which fields the system filled: the bits of Linux's statx mask, which a
// system without statx sets for what its own status always holds.
constexpr std::int64_t FILLED_TYPE = 0x1;
constexpr std::int64_t FILLED_MODE = 0x2;
constexpr std::int64_t FILLED_LINKS = 0x4;
constexpr std::int64_t FILLED_UID = 0x8;
constexpr std::int64_t FILLED_GID = 0x10;
constexpr std::int64_t FILLED_ACCESS_TIME = 0x20;
constexpr std::int64_t FILLED_MODIFY_TIME = 0x40;
constexpr std::int64_t FILLED_CHANGE_TIME = 0x80;
constexpr std::int64_t FILLED_INODE = 0x100;
constexpr std::int64_t FILLED_SIZE = 0x200;
constexpr std::int64_t FILLED_BLOCKS = 0x400;
constexpr std::int64_t FILLED_BIRTH_TIME = 0x800;
// What a traditional stat record always holds.
constexpr std::int64_t FILLED_BASIC = 0x7ff;

// File attributes, one bit each, in the order of the Java enum
// UnixFileAttribute.
constexpr std::int64_t ATTRIBUTE_IMMUTABLE = 1 << 0;
constexpr std::int64_t ATTRIBUTE_APPEND_ONLY = 1 << 1;
constexpr std::int64_t ATTRIBUTE_NO_DUMP = 1 << 2;
constexpr std::int64_t ATTRIBUTE_COMPRESSED = 1 << 3;
constexpr std::int64_t ATTRIBUTE_ENCRYPTED = 1 << 4;
constexpr std::int64_t ATTRIBUTE_AUTOMOUNT = 1 << 5;
constexpr std::int64_t ATTRIBUTE_MOUNT_ROOT = 1 << 6;
constexpr std::int64_t ATTRIBUTE_VERITY = 1 << 7;
constexpr std::int64_t ATTRIBUTE_DAX = 1 << 8;
constexpr std::int64_t ATTRIBUTE_HIDDEN = 1 << 9;

// The status of path (of what a link there names, when follow is true) into
// slots, with one system call: 0, or -1 with errno set.  Not retried on
// EINTR: the caller does that.
int read_file_status(const char *path, bool follow, std::int64_t (&slots)[STATUS_SLOTS]);

// The same for name relative to the open directory (AT_FDCWD: the working
// directory), as fstatat resolves it.
int read_entry_status(int directory, const char *name, bool follow, std::int64_t (&slots)[STATUS_SLOTS]);

// lstat of path into status, retried on EINTR: the traditional status of a
// symbolic link itself, for the natives whose answer is lstat's record.  0,
// or -1 with errno.  Inline, so that a query stays one call around lstat.
inline int read_lstat(const char *path, struct stat &status) {
    return retry_on_eintr(lstat, path, &status);
}

namespace test_hooks {
// Where the system has a richer status call than its traditional stat
// (Linux's statx), false makes read_file_status use the traditional one,
// as on a kernel that lacks it.  Returns the previous setting; false where
// there is only the one call.
bool set_extended_status_enabled(bool enabled);
}  // namespace test_hooks

}  // namespace ventrix
