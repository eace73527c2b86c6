// Reading a symbolic link's text: readlink, behind a seam.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ventrix {

// readlink(path, buffer, size), called once: it answers as the C library
// does (the text's length, unterminated, or -1 and errno) and is retried by
// no one here; a caller that retries on EINTR says so itself.
ssize_t read_link(const char *path, char *buffer, std::size_t size);

namespace test_hooks {

// Replaces readlink, which no file system can be made to interrupt on
// demand; nullptr restores readlink.
using ReadLinkCall = ssize_t (*)(const char *path, char *buffer, std::size_t size);
ReadLinkCall set_read_link_call(ReadLinkCall call);

}  // namespace test_hooks
}  // namespace ventrix
