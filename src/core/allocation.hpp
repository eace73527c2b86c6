// The library's few heap allocations (a trace line's thread-id text, the
// mount list, a user or group lookup's room beyond its stack buffer) go
// through here, so that tests can make any of them fail
// (test_hooks::set_allocator).
#pragma once

#include <cstddef>

namespace ventrix {

// malloc, unless a test has installed another allocator.  Released with free.
void *allocate(std::size_t size);

}  // namespace ventrix
