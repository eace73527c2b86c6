#include "allocation.hpp"

#include <atomic>
#include <cstdlib>

namespace ventrix {
namespace {

std::atomic<Allocator> current_allocator{nullptr};

}  // namespace

void *allocate(std::size_t size) {
    const Allocator allocator = current_allocator.load(std::memory_order_relaxed);
    return allocator != nullptr ? allocator(size) : std::malloc(size);
}

Allocator set_allocator(Allocator allocator) { return current_allocator.exchange(allocator); }

}  // namespace ventrix
