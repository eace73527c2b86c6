// The C library's text of an error number on macOS: strerror_r, which
// writes the library's own English text (it has no translations) into the
// caller's buffer, and so is thread-safe, unlike strerror.

#include "posix/errno_names.hpp"

#include <string.h>

namespace ventrix {

void errno_text(int value, char *buffer, std::size_t size) {
    if (size == 0) return;
    // An unknown value is EINVAL with "Unknown error: N" written, a text cut
    // at size ERANGE with the cut text written: the buffer holds the text
    // either way.
    buffer[0] = '\0';
    (void)strerror_r(value, buffer, size);
    buffer[size - 1] = '\0';
}

}  // namespace ventrix
