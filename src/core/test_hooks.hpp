// The library's seams: every way a test reaches inside, in one place.
//
// Each replaces what the system cannot be made to do on demand (a failed
// allocation, a path swapped between two calls, an interrupted readlink, a
// crafted mount table, a statfs record with odd fields, a kernel without
// fchmodat2), or shows a file-local function on inputs that no caller
// passes.  Library code never calls them; each setter returns what it
// replaces, so that a test can put it back.
// None is exported from the shared library: tests link the library's
// objects.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct statfs;

namespace ventrix {
namespace test_hooks {

// ---- Allocation (src/core/allocation.cpp) --------------------------------

// Every heap allocation of the library (a trace line's thread-id text, the
// mount list, a user or group lookup's room beyond its stack buffer) goes
// through the installed allocator: malloc unless a test installed another.
// nullptr restores malloc.
using Allocator = void *(*)(std::size_t size);
Allocator set_allocator(Allocator allocator);

// ---- Trace (src/core/trace.cpp) ---------------------------------------------

// Sets the two switches that the library otherwise sets once, at load, from
// the environment: the general lines and the entry and exit lines.  For a
// single-threaded test that wants every step traced in its own process.
void set_trace_switches(bool general, bool entry_exit);

// The hexadecimal digit of a thread-id text for value (0 to 15); '0' for
// any other value.
char hex_digit(int value);

// ---- Mode changes (src/unix/modes.cpp) ---------------------------------------

// Called with the native path just before the change, after the status was
// read; nullptr (the default) for none.  It lets a test replace the path
// between the two calls.
using BeforeModeChange = void (*)(const char *path);
BeforeModeChange set_before_mode_change(BeforeModeChange hook);

// Whether a mode change still tries fchmodat2.  It stops for good at the
// first ENOSYS; a test switches it off to run glibc's fchmodat fallback on
// a kernel that has fchmodat2.  False where the library never uses it.
bool set_fchmodat2_enabled(bool enabled);

// The function behind the exported UnixVentrix_set*Permissions wrappers,
// which pass it one mode bit per class; a test gives it other values too.
void set_permissions(mode_t *mode, int triplet, int read, int write, int execute);

// ---- Symbolic links (src/unix/symlinks.cpp) --------------------------------------

// Replaces readlink, which is never retried on EINTR and which no file
// system can be made to interrupt on demand; nullptr restores readlink.
using ReadLinkCall = ssize_t (*)(const char *path, char *buffer, std::size_t size);
ReadLinkCall set_read_link_call(ReadLinkCall call);

// ---- Mounted file systems (src/unix/filesystems.cpp) -------------------------

// The table the mount list is read from on Linux: /proc/self/mounts, unless
// a test names a file of its own (nullptr restores the real table).  The
// text must outlive its use.  Where the list comes from getmntinfo there is
// no file, and this is unused.
const char *set_mount_table(const char *path);

// Replaces the statfs of the space figures, for records no file system here
// reports (a fragment size other than the block size); nullptr restores
// statfs.
using StatfsCall = int (*)(const char *path, struct statfs *record);
StatfsCall set_statfs_call(StatfsCall call);

}  // namespace test_hooks
}  // namespace ventrix
