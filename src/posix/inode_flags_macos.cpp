// Inode flags on macOS: the st_flags of the file's own status, changed with
// lchflags, which never follows a link, so a name swapped for a link between
// the status and the change changes that link alone.  A link named is
// refused all the same, as on Linux; following, stat and chflags.  A name
// relative to an open directory, which has no lchflags of its own, is opened
// there without following a link (a regular file or a directory only, as on
// Linux) and changed through that descriptor once it holds the file whose
// status was read.

#include "posix/inode_flags.hpp"

#include "core/descriptor.hpp"
#include "core/frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ventrix {
namespace {

int own_status(int directory, const char *path, struct stat &status, InodeFlagsRefusal &refusal, bool follow) {
    refusal = InodeFlagsRefusal::none;
    if (retry_on_eintr(fstatat, directory, path, &status, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (S_ISLNK(status.st_mode)) {
        refusal = InodeFlagsRefusal::symbolic_link;
        errno = ELOOP;
        return -1;
    }
    return 0;
}

struct FlagName {
    const char *name;
    std::uint32_t bit;
};

constexpr FlagName FLAG_NAMES[] = {
    {"NO_DUMP", UF_NODUMP},
    {"IMMUTABLE", UF_IMMUTABLE},
    {"APPEND_ONLY", UF_APPEND},
    {"OPAQUE", UF_OPAQUE},
    {"COMPRESSED", UF_COMPRESSED},
    {"TRACKED", UF_TRACKED},
#ifdef UF_DATAVAULT
    {"DATA_VAULT", UF_DATAVAULT},
#endif
    {"HIDDEN", UF_HIDDEN},
    {"ARCHIVED", SF_ARCHIVED},
    {"SYSTEM_IMMUTABLE", SF_IMMUTABLE},
    {"SYSTEM_APPEND_ONLY", SF_APPEND},
#ifdef SF_RESTRICTED
    {"RESTRICTED", SF_RESTRICTED},
#endif
#ifdef SF_NOUNLINK
    {"SYSTEM_NO_UNLINK", SF_NOUNLINK},
#endif
#ifdef SF_FIRMLINK
    {"FIRMLINK", SF_FIRMLINK},
#endif
#ifdef SF_DATALESS
    {"DATALESS", SF_DATALESS},
#endif
};

// Sets the flags of the file at path relative to directory, whose status was
// status, through a descriptor of that file.
int change_flags_at(int directory, const char *path, const struct stat &status, unsigned int wanted,
                    InodeFlagsRefusal &refusal) {
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        refusal = InodeFlagsRefusal::special_file;
        errno = ENOTTY;
        return -1;
    }
    const Descriptor file(retry_on_eintr([&] {
        return openat(directory, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    }));
    if (!file.is_open()) return -1;
    struct stat opened;
    if (fstat(file.number(), &opened) != 0) return -1;
    if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) {
        errno = ESTALE;  // the name was given to another file during the call
        return -1;
    }
    return retry_on_eintr(fchflags, file.number(), wanted);
}

}  // namespace

int read_inode_flags_at(int directory, const char *path, std::uint32_t &flags, InodeFlagsRefusal &refusal,
                        bool follow) {
    struct stat status;
    if (own_status(directory, path, status, refusal, follow) != 0) return -1;
    flags = static_cast<std::uint32_t>(status.st_flags);
    return 0;
}

int change_inode_flags_at(int directory, const char *path, std::uint32_t clear, std::uint32_t set,
                          std::uint32_t &flags, InodeFlagsRefusal &refusal, bool follow) {
    struct stat status;
    if (own_status(directory, path, status, refusal, follow) != 0) return -1;
    const std::uint32_t before = static_cast<std::uint32_t>(status.st_flags);
    const std::uint32_t wanted = (before & ~clear) | set;
    if (wanted != before) {
        const int changed = directory == AT_FDCWD
                                ? retry_on_eintr(follow ? chflags : lchflags, path, static_cast<unsigned int>(wanted))
                                : change_flags_at(directory, path, status, static_cast<unsigned int>(wanted), refusal);
        if (changed != 0) return -1;
        if (own_status(directory, path, status, refusal, follow) != 0) return -1;
    }
    flags = static_cast<std::uint32_t>(status.st_flags);
    return 0;
}

std::uint32_t inode_flag_bit(const char *name) {
    for (const FlagName &row : FLAG_NAMES) {
        if (std::strcmp(row.name, name) == 0) return row.bit;
    }
    return 0;
}

}  // namespace ventrix
