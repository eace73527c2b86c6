// The slots of a status that a traditional struct stat fills alike on every
// system: all but the times (whose members are named differently), the birth
// time and the attributes.  For the status files of src/posix/, which
// include it after the header that declares major() and minor() there.
#pragma once

#include "posix/status.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <type_traits>

namespace ventrix {

inline void fill_from_stat(const struct stat &status, std::int64_t (&slots)[STATUS_SLOTS]) {
    // dev_t is 32 bits and signed on macOS: its bits, not its sign, are the device.
    using DeviceBits = std::make_unsigned_t<dev_t>;
    slots[SLOT_MODE] = status.st_mode;
    slots[SLOT_LINKS] = static_cast<std::int64_t>(status.st_nlink);
    slots[SLOT_UID] = status.st_uid;
    slots[SLOT_GID] = status.st_gid;
    slots[SLOT_INODE] = static_cast<std::int64_t>(status.st_ino);
    slots[SLOT_DEVICE] = static_cast<std::int64_t>(static_cast<DeviceBits>(status.st_dev));
    slots[SLOT_DEVICE_MAJOR] = major(status.st_dev);
    slots[SLOT_DEVICE_MINOR] = minor(status.st_dev);
    slots[SLOT_SPECIAL_DEVICE] = static_cast<std::int64_t>(static_cast<DeviceBits>(status.st_rdev));
    slots[SLOT_SPECIAL_DEVICE_MAJOR] = major(status.st_rdev);
    slots[SLOT_SPECIAL_DEVICE_MINOR] = minor(status.st_rdev);
    slots[SLOT_SIZE] = status.st_size;
    slots[SLOT_BLOCKS] = status.st_blocks;
    slots[SLOT_BLOCK_SIZE] = status.st_blksize;
}

}  // namespace ventrix
