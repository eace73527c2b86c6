// The library's few heap allocations (a trace line's thread-id text, the
// mount list, a long line of the mount table, a user or group lookup's room
// beyond its stack buffer) go through here, so that tests can make any of
// them fail (test_hooks::set_allocator) and see what is released
// (test_hooks::set_releaser).
#pragma once

#include <cstddef>

namespace ventrix {

// malloc, unless a test has installed another allocator.
void *allocate(std::size_t size);

// free, unless a test has installed another releaser; for what allocate
// gave.
void release(void *block);

}  // namespace ventrix
