/*
 * Stands in for the process's malloc family: while the calling thread's flag is up, each request
 * is noted in thread-local tallies, then passed to glibc's own __libc_ entry points.
 * start_counting zeroes the tallies and raises the flag; stop_counting lowers it and leaves both
 * totals readable until the next start. free is forwarded uncounted.
 */
#include "alloc_counter.hpp"

#include <errno.h>

#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

// initial-exec: reachable from malloc without a call into the dynamic loader.
__attribute__((tls_model("initial-exec"))) thread_local bool counting = false;
__attribute__((tls_model("initial-exec"))) thread_local long allocations = 0;
__attribute__((tls_model("initial-exec"))) thread_local long bytes = 0;

// Runs before the request is forwarded, so an allocation that then fails is counted too.
inline void count(size_t size) {
    if (counting) {
        ++allocations;
        bytes += static_cast<long>(size);
    }
}

}  // namespace

namespace bench {

void start_counting() {
    allocations = 0;
    bytes = 0;
    counting = true;
}

long stop_counting() {
    counting = false;
    return allocations;
}

long counted_bytes() { return bytes; }

}  // namespace bench

extern "C" {

void *malloc(size_t size) {
    count(size);
    return __libc_malloc(size);
}

void *calloc(size_t count_, size_t size) {
    count(count_ * size);
    return __libc_calloc(count_, size);
}

void *realloc(void *pointer, size_t size) {
    count(size);
    return __libc_realloc(pointer, size);
}

void free(void *pointer) { __libc_free(pointer); }

void *memalign(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size) {
    count(size);
    void *pointer = __libc_memalign(alignment, size);
    // The error is the return value, as POSIX has it; errno is not consulted and *out stays as it
    // was.
    if (pointer == nullptr) return ENOMEM;
    *out = pointer;
    return 0;
}

}  // extern "C"
