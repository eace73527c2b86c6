// A file's extended attributes, by path, in every namespace the system has,
// answered as the C library answers: a size or 0, else -1 with errno set.
// follow false acts on a symbolic link itself, never on what it names.
// Each call is retried on EINTR.  Linux has no directory-relative form of
// these calls before 6.13, so they take a path.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace ventrix {

// The names of path's attributes, each followed by a NUL, into buffer;
// size 0 asks for the room the list needs.  ERANGE: buffer too small.
ssize_t list_extended_attributes(const char *path, bool follow, char *buffer, std::size_t size);

// The value of the attribute name into buffer; size 0 asks for its size.
// ERANGE: buffer too small; see is_missing_attribute for none of the name.
ssize_t read_extended_attribute(const char *path, const char *name, bool follow, void *buffer,
                                std::size_t size);

// Sets the attribute name to the size bytes of value, made or replaced.
int write_extended_attribute(const char *path, const char *name, bool follow, const void *value,
                             std::size_t size);

// Removes the attribute name.
int remove_extended_attribute(const char *path, const char *name, bool follow);

// Whether error is the system's answer for an attribute the file does not
// have (Linux ENODATA, macOS ENOATTR).
bool is_missing_attribute(int error);

}  // namespace ventrix
