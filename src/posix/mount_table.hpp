// The system's table of mounted file systems, read record by record: the
// one reader of it for every caller (the exported mount list, the Path
// API's mounts and file-system facts, the command's df).
//
// Linux (mount_table_linux.cpp): each call reads its own stream of the
// kernel's table, /proc/self/mountinfo, whole lines of any length, and
// takes no lock.  macOS (mount_table_macos.cpp): getmntinfo_r_np, a table
// of the caller's own; a reading that waits for fresh figures from every
// file system (the exported list's) also holds UnixVentrix_mtabLockMutex
// while the table is read and copied.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ventrix {

// One record of the table, its texts decoded, NUL-terminated and valid only
// while the sink is handed it.  A text the system does not tell is "".
struct TableMount {
    const char *mount_point;
    const char *source;
    const char *type;
    const char *root;           // the directory of its file system mounted there (Linux)
    const char *mount_options;  // the mount's own options (Linux)
    const char *super_options;  // its file system's options (Linux)
    std::uint32_t flags;        // the system's mount flags (macOS: f_flags)
    bool has_device;            // the device numbers below are known (Linux)
    unsigned device_major;
    unsigned device_minor;
    unsigned long long id;      // the mount ID (Linux)
    // False for a line that lacks some field the kernel writes: only its
    // mount point (the fifth field, or "" where there is none) is to be had.
    bool whole;
};

// What the reader hands the records to, in the table's order.
class MountSink {
public:
    // Whether the number of records is wanted before the first of them;
    // where the table is a stream that costs a second reading.
    virtual bool wants_count() const { return false; }
    // The number of records, before the first (0 when the table could not
    // be opened).  Called where the reader knows it anyway, or when wanted.
    virtual void count(int) {}
    // One record.  False ends the reading (an allocation failed, or the
    // sink has what it wants).
    virtual bool add(const TableMount &mount) = 0;

protected:
    ~MountSink() = default;
};

enum class MountTableRead {
    complete,       // every record was handed over
    stopped,        // the sink refused one: nothing after it was read
    out_of_memory,  // the reader found no room for a record
    unreadable,     // the table could not be opened or read to its end
};

// How fresh the figures behind the records are to be: asked of every file
// system, waiting for each (the exported list's reading, which on macOS
// holds UnixVentrix_mtabLockMutex), or as the system has them.  Linux's
// table is the kernel's own and always current.
enum class MountFreshness { waited, cached };

// Reads the table once and hands every record to sink.  errno tells why
// where the answer is unreadable or out_of_memory.
MountTableRead read_mount_table(MountSink &sink, MountFreshness freshness);

namespace test_hooks {

// The file the Linux reader takes for the kernel's table,
// /proc/self/mountinfo, unless a test names a crafted one (nullptr restores
// the real table).  The text must outlive its use.  Unused where the table
// comes from getmntinfo.
const char *set_mount_table(const char *path);

}  // namespace test_hooks
}  // namespace ventrix
