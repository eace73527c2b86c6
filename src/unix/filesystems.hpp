// Internal side of the file-system queries: the seam that points the mount
// list at another table, and the pieces of the space figures that tests
// check on their own (the classification of a failed statfs, the product).
#pragma once

#include <cstdint>

namespace ventrix {

// The table the mount list is read from on Linux: /proc/self/mounts, unless
// a test points the reader at a file of its own (nullptr restores the real
// table).  Returns the previous setting.  The text must outlive its use.
// Where the table comes from getmntinfo there is no file, and this is unused.
const char *set_mount_table(const char *path);

// The ExceptionKind reported for a statfs that failed with error_number.
int space_failure_kind(int error_number);

// unit x blocks in bytes, exact, saturating at INT64_MAX where a file system
// reports counts no real one can hold (a signed overflow is no answer).
std::int64_t byte_count(std::uint64_t unit, std::uint64_t blocks);

}  // namespace ventrix
