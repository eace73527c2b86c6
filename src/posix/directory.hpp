// Directories read and changed through open descriptors, never through a
// path that another process could redirect: the entries of an open
// directory with their types and inodes, a directory below an open one
// opened without following a link, and the changes of one entry relative to
// its directory.  No JNI here; each call answers as the C library does
// (a result, or -1 with errno) and is retried on EINTR where it can be.
#pragma once

#include "core/frame.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ventrix {

// One entry of a directory as the directory itself tells it.
struct DirectoryEntry {
    const char *name;     // NUL-terminated; valid until the reader moves on
    std::size_t length;   // of name, without the NUL
    std::uint64_t inode;
    unsigned type;        // the S_IFMT bits of the entry, 0 where the file system does not tell
};

// The entries of one open directory, in the order the system lists them.
class DirectoryReader;

// A reader of the open directory, which it takes over: the descriptor is
// closed with the reader, or at once when no reader can be had (nullptr,
// errno ENOMEM or the system's).
DirectoryReader *open_directory_reader(int directory);

// The descriptor the reader reads, for calls relative to the directory.
int directory_reader_descriptor(const DirectoryReader *reader);

// The next entry but "." and "..": 1 with entry filled, 0 at the end, -1
// with errno.
int next_directory_entry(DirectoryReader *reader, DirectoryEntry &entry);

// Makes the entry the last next_directory_entry gave the next one again.
void put_back_directory_entry(DirectoryReader *reader);

// Closes the reader and its descriptor.
void close_directory_reader(DirectoryReader *reader);

// The identity of a file: its device and inode, as its status tells them.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
};

inline FileIdentity identity_of(const struct stat &status) {
    // dev_t is 32 bits and signed on macOS: its bits, not its sign, are the device.
    using DeviceBits = std::make_unsigned_t<dev_t>;
    return {static_cast<std::uint64_t>(static_cast<DeviceBits>(status.st_dev)),
            static_cast<std::uint64_t>(status.st_ino)};
}

// Opens the directory name in directory (AT_FDCWD for the working
// directory), never through a symbolic link unless follow, and tells what
// was opened: a descriptor, or -1 with errno (ELOOP or ENOTDIR for a link,
// ENOTDIR for any other file).
inline int open_directory_below(int directory, const char *name, bool follow, FileIdentity &opened) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    const int descriptor = retry_on_eintr([&] { return openat(directory, name, flags); });
    if (descriptor < 0) return -1;
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        const int error_number = errno;
        close(descriptor);
        errno = error_number;
        return -1;
    }
    opened = identity_of(status);
    return descriptor;
}

// The S_IFMT bits of name in directory, a link itself: 0, or -1 with errno.
inline int entry_type(int directory, const char *name, unsigned &type) {
    struct stat status;
    if (retry_on_eintr(fstatat, directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    type = static_cast<unsigned>(status.st_mode & S_IFMT);
    return 0;
}

// Removes name from directory: an empty directory when directory_entry, any
// other file (a link itself) when not: 0, or -1 with errno.
inline int remove_entry(int directory, const char *name, bool directory_entry) {
    return retry_on_eintr(unlinkat, directory, name, directory_entry ? AT_REMOVEDIR : 0);
}

// The S_IFMT bits for a dirent's d_type; 0 for DT_UNKNOWN and anything else.
inline unsigned type_of_dirent(unsigned char d_type) {
    switch (d_type) {
    case DT_REG: return S_IFREG;
    case DT_DIR: return S_IFDIR;
    case DT_LNK: return S_IFLNK;
    case DT_CHR: return S_IFCHR;
    case DT_BLK: return S_IFBLK;
    case DT_FIFO: return S_IFIFO;
    case DT_SOCK: return S_IFSOCK;
    default: return 0;
    }
}

}  // namespace ventrix
