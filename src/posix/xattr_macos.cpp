// Extended attributes on macOS: one call each, XATTR_NOFOLLOW for a link
// itself; a value is read and written whole (position 0).

#include "xattr.hpp"

#include "core/frame.hpp"

#include <errno.h>
#include <stdint.h>

// The calls as the system's <sys/xattr.h> declares them; where a tool chain
// ships without that header (the cross builds' macOS headers), the same
// declarations and constant here, for the functions libSystem has.
#if __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#else
extern "C" {
ssize_t listxattr(const char *path, char *namebuff, size_t size, int options);
ssize_t getxattr(const char *path, const char *name, void *value, size_t size, uint32_t position, int options);
int setxattr(const char *path, const char *name, const void *value, size_t size, uint32_t position, int options);
int removexattr(const char *path, const char *name, int options);
}
#define XATTR_NOFOLLOW 0x0001
#endif

namespace ventrix {
namespace {

int options_for(bool follow) { return follow ? 0 : XATTR_NOFOLLOW; }

}  // namespace

ssize_t list_extended_attributes(const char *path, bool follow, char *buffer, std::size_t size) {
    return retry_on_eintr([&] { return listxattr(path, buffer, size, options_for(follow)); });
}

ssize_t read_extended_attribute(const char *path, const char *name, bool follow, void *buffer,
                                std::size_t size) {
    return retry_on_eintr([&] { return getxattr(path, name, buffer, size, 0, options_for(follow)); });
}

int write_extended_attribute(const char *path, const char *name, bool follow, const void *value,
                             std::size_t size) {
    return retry_on_eintr([&] { return setxattr(path, name, value, size, 0, options_for(follow)); });
}

int remove_extended_attribute(const char *path, const char *name, bool follow) {
    return retry_on_eintr([&] { return removexattr(path, name, options_for(follow)); });
}

bool is_missing_attribute(int error) { return error == ENOATTR; }

}  // namespace ventrix
