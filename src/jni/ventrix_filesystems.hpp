// Internal side of the file-system queries: the pieces of the space figures
// that tests check on their own (the classification of a failed statfs, the
// product).  The seam that points the mount list at another table is the
// mount table's own (posix/mount_table.hpp).
#pragma once

#include "posix/mount_table.hpp"

#include <cstdint>

namespace ventrix {

// The ExceptionKind reported for a statfs that failed with error_number.
int space_failure_kind(int error_number);

// unit x blocks in bytes, exact, saturating at INT64_MAX where a file system
// reports counts no real one can hold (a signed overflow is no answer).
std::int64_t byte_count(std::uint64_t unit, std::uint64_t blocks);

}  // namespace ventrix
