// The seams of src/core/: the allocator, the trace switches and the learnt
// file-name charset.
//
// Each replaces what the system cannot be made to do on demand (a failed
// allocation), or shows a file-local function on inputs that no caller
// passes.  The seams of the other rooms are declared beside what they
// replace: posix/permission_bits.hpp, posix/links.hpp, posix/mount_table.hpp,
// posix/nofollow_chmod.hpp.  Library code never
// calls them; each setter returns what it replaces, so that a test can put
// it back.  None is exported from the shared library: tests link the
// library's objects.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ventrix {
namespace test_hooks {

// ---- Allocation (src/core/allocation.cpp) --------------------------------

// Every heap allocation of the library (a trace line's thread-id text, the
// mount list, a user or group lookup's room beyond its stack buffer) goes
// through the installed allocator: malloc unless a test installed another.
// nullptr restores malloc.
using Allocator = void *(*)(std::size_t size);
Allocator set_allocator(Allocator allocator);

// What the library releases of it goes through the installed releaser:
// free unless a test installed another (which must free the block in the
// end).  nullptr restores free.
using Releaser = void (*)(void *block);
Releaser set_releaser(Releaser releaser);

// ---- Trace (src/core/trace.cpp) ---------------------------------------------

// Sets the two switches that the library otherwise sets once, at load, from
// the environment: the general lines and the entry and exit lines.  For a
// single-threaded test that wants every step traced in its own process.
void set_trace_switches(bool general, bool entry_exit);

// The hexadecimal digit of a thread-id text for value (0 to 15); '0' for
// any other value.
char hex_digit(int value);

// ---- File-name charset (src/core/jvm_charsets.cpp) --------------------------

// The library learns the JDK's file-name charset once per process, as the
// JDK fixes it once.  A test that changed the JVM's sun.jnu.encoding (and
// the locale) forgets the learnt one, so that the next text learns anew.
// For a single-threaded test.
void forget_file_charset();

}  // namespace test_hooks
}  // namespace ventrix
