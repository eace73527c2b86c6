// Counts the heap allocations of the calling thread: the benchmark binary
// defines malloc and its kin, forwarding to the C library's own, so that
// every allocation in the process passes here (the library's, the C
// library's, the JVM's).  Only the thread that asked is counted.
#pragma once

namespace bench {

// Starts counting this thread's allocations from zero.
void start_counting();

// Stops counting and answers the allocations since start_counting.
long stop_counting();

// The bytes those allocations asked for (a realloc counts its new size).
long counted_bytes();

}  // namespace bench
