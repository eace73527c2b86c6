// The library as the fuzz targets reach it.  The exported functions and the
// natives come from the public header and javac's header; the few internal
// seams the targets need (the trace switches, the allocator, the mount-table
// source, the user and group text classification) are named here and only
// here, so that a change of the library's internals is mended in one place.
#pragma once

#include "com_kel_io_file_UnixVentrix.h"
#include "ventrix.h"

#include "posix/ownership.hpp"

// The seams live in one header of the library's where it has one.
#if __has_include("core/test_hooks.hpp")
#include "core/test_hooks.hpp"
#include "posix/mount_table.hpp"
#define VENTRIX_FUZZ_TEST_HOOKS 1
#else
#include "core/allocation.hpp"
#include "core/trace.hpp"
#include "posix/mount_table.hpp"
#include "posix/space.hpp"
#endif

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Both trace switches, as the load hook would set them.
// Makes the library's heap allocations go through allocator (nullptr: malloc).
// Points the mount list at a table file (nullptr: the system's).
#if defined(VENTRIX_FUZZ_TEST_HOOKS)
inline void set_trace(bool general, bool entry_exit) { ventrix::test_hooks::set_trace_switches(general, entry_exit); }
inline void set_allocator(void *(*allocator)(std::size_t)) { ventrix::test_hooks::set_allocator(allocator); }
inline void set_mount_table(const char *path) { ventrix::test_hooks::set_mount_table(path); }
// The library learns its file-name charset once, as a JDK fixes it at start;
// a target that changes the locale makes it learn the new one.
inline void forget_file_charset() { ventrix::test_hooks::forget_file_charset(); }
#else
inline void set_trace(bool general, bool entry_exit) {
    ventrix::__ventrix_dbg_enabled = general ? 1 : 0;
    ventrix::__ventrix_entryexit_enabled = entry_exit ? 1 : 0;
}
inline void set_allocator(void *(*allocator)(std::size_t)) { ventrix::set_allocator(allocator); }
inline void set_mount_table(const char *path) { ventrix::set_mount_table(path); }
inline void forget_file_charset() {}
#endif

// How the library reads a user or group text given for a change.
enum class IdTextKind { id, name, out_of_range };
inline IdTextKind classify_id_text(const char *text, unsigned &id) {
    switch (ventrix::classify_id_text(text, id)) {
    case ventrix::IdText::id:
        return IdTextKind::id;
    case ventrix::IdText::name:
        return IdTextKind::name;
    case ventrix::IdText::out_of_range:
        return IdTextKind::out_of_range;
    }
    return IdTextKind::name;
}

}  // namespace fuzz

#include <cstdio>

namespace fuzz {

// The trace writes to standard output; libFuzzer reports on standard error.
inline void discard_standard_output() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::perror("/dev/null");
}

}  // namespace fuzz
