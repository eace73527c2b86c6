// The seam of the symbolic-link natives (ventrix_symlinks.cpp).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ventrix {
namespace test_hooks {

// Replaces readlink, which is never retried on EINTR and which no file
// system can be made to interrupt on demand; nullptr restores readlink.
using ReadLinkCall = ssize_t (*)(const char *path, char *buffer, std::size_t size);
ReadLinkCall set_read_link_call(ReadLinkCall call);

}  // namespace test_hooks
}  // namespace ventrix
