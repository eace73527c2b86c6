// The library's few heap allocations (a trace line's thread-id text, the
// mount list) go through here, so that tests can make the k-th one fail.
#pragma once

#include <cstddef>

namespace ventrix {

using Allocator = void *(*)(std::size_t size);

// malloc, unless a test has installed another allocator.
void *allocate(std::size_t size);

// Installs allocator (nullptr restores malloc) and returns the previous one.
Allocator set_allocator(Allocator allocator);

}  // namespace ventrix
