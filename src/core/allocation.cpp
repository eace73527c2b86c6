#include "allocation.hpp"

#include "test_hooks.hpp"

#include <atomic>
#include <cstdlib>

namespace ventrix {
namespace {

std::atomic<test_hooks::Allocator> current_allocator{nullptr};

}  // namespace

void *allocate(std::size_t size) {
    const test_hooks::Allocator allocator = current_allocator.load(std::memory_order_relaxed);
    return allocator != nullptr ? allocator(size) : std::malloc(size);
}

test_hooks::Allocator test_hooks::set_allocator(Allocator allocator) { return current_allocator.exchange(allocator); }

}  // namespace ventrix
