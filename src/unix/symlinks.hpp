// The one system call of the link natives that tests replace: readlink.  It
// is never retried on EINTR, and no file system can be made to interrupt it
// on demand, so the tests that pin that down install a readlink of their own.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ventrix {

using ReadLinkCall = ssize_t (*)(const char *path, char *buffer, std::size_t size);

// Installs call in place of readlink (nullptr restores readlink) and returns
// the previous one.
ReadLinkCall set_read_link_call(ReadLinkCall call);

}  // namespace ventrix
