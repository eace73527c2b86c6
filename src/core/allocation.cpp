/*
 * Passes heap requests and releases to malloc and free, or to hooks held in two independent atomic
 * pointers, where null selects the C library.
 */
#include "allocation.hpp"

#include "test_hooks.hpp"

#include <atomic>
#include <cstdlib>

namespace ventrix {
namespace {

std::atomic<test_hooks::Allocator> current_allocator{nullptr};
std::atomic<test_hooks::Releaser> current_releaser{nullptr};

}  // namespace

void *allocate(std::size_t size) {
    // Loaded once, so a hook removed after the test cannot leave a null pointer to call.
    const test_hooks::Allocator allocator = current_allocator.load(std::memory_order_relaxed);
    return allocator != nullptr ? allocator(size) : std::malloc(size);
}

void release(void *block) {
    const test_hooks::Releaser releaser = current_releaser.load(std::memory_order_relaxed);
    if (releaser != nullptr) {
        releaser(block);
    } else {
        std::free(block);
    }
}

// Returns the replaced hook, so a caller can reinstall it; null restores malloc.
test_hooks::Allocator test_hooks::set_allocator(Allocator allocator) { return current_allocator.exchange(allocator); }

test_hooks::Releaser test_hooks::set_releaser(Releaser releaser) { return current_releaser.exchange(releaser); }

}  // namespace ventrix
