// A file's inode flags (immutable, append-only, no-dump...): read and changed
// without following a link and without opening anything but a regular file or
// a directory.  Linux: FS_IOC_GETFLAGS/FS_IOC_SETFLAGS on a descriptor of the
// file itself; macOS: st_flags and lchflags.  With follow, a link at path is
// followed, once, and the file it leads to is the one read or changed.
#pragma once

#include <fcntl.h>

#include <cstdint>

namespace ventrix {

// What a failed call met, beside its errno.
enum class InodeFlagsRefusal {
    none,           // errno tells the failure
    symbolic_link,  // the path names a link (errno ELOOP): never followed
    special_file,   // a FIFO, device or socket (errno ENOTTY): not opened
};

// The flags of the file at path (relative to the open directory, or AT_FDCWD;
// what a link there leads to when follow) into flags.  0, or -1 with errno and
// refusal.
int read_inode_flags_at(int directory, const char *path, std::uint32_t &flags, InodeFlagsRefusal &refusal,
                        bool follow = false);

inline int read_inode_flags(const char *path, std::uint32_t &flags, InodeFlagsRefusal &refusal,
                            bool follow = false) {
    return read_inode_flags_at(AT_FDCWD, path, flags, refusal, follow);
}

// Sets the file's flags to (flags & ~clear) | set, read and written through one
// descriptor on Linux, so bits not named in clear or set keep their values,
// and writes nothing when nothing would change.  flags is the result (the
// file's flags as read back after the change).  path is relative to the open
// directory, or AT_FDCWD; a link there is followed only when follow.  0, or -1
// with errno and refusal.
int change_inode_flags_at(int directory, const char *path, std::uint32_t clear, std::uint32_t set,
                          std::uint32_t &flags, InodeFlagsRefusal &refusal, bool follow = false);

inline int change_inode_flags(const char *path, std::uint32_t clear, std::uint32_t set, std::uint32_t &flags,
                              InodeFlagsRefusal &refusal, bool follow = false) {
    return change_inode_flags_at(AT_FDCWD, path, clear, set, flags, refusal, follow);
}

// The platform's bit of the flag of this name (IMMUTABLE, NO_DUMP...), 0 when
// the platform has no such flag.
std::uint32_t inode_flag_bit(const char *name);

}  // namespace ventrix
