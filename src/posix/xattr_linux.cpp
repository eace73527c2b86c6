// Extended attributes on Linux: the l* calls act on a link itself.  The
// kernel lets user.* attributes only on regular files and directories, so a
// link or a FIFO answers those with EPERM.

#include "xattr.hpp"

#include "core/frame.hpp"

#include <sys/xattr.h>

namespace ventrix {

ssize_t list_extended_attributes(const char *path, bool follow, char *buffer, std::size_t size) {
    return follow ? retry_on_eintr(listxattr, path, buffer, size) : retry_on_eintr(llistxattr, path, buffer, size);
}

ssize_t read_extended_attribute(const char *path, const char *name, bool follow, void *buffer,
                                std::size_t size) {
    return follow ? retry_on_eintr(getxattr, path, name, buffer, size)
                  : retry_on_eintr(lgetxattr, path, name, buffer, size);
}

int write_extended_attribute(const char *path, const char *name, bool follow, const void *value,
                             std::size_t size) {
    return follow ? retry_on_eintr(setxattr, path, name, value, size, 0)
                  : retry_on_eintr(lsetxattr, path, name, value, size, 0);
}

int remove_extended_attribute(const char *path, const char *name, bool follow) {
    return follow ? retry_on_eintr(removexattr, path, name) : retry_on_eintr(lremovexattr, path, name);
}

bool is_missing_attribute(int error) { return error == ENODATA; }

}  // namespace ventrix
