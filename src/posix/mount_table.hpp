// The system's table of mounted file systems, read record by record.
//
// Linux (mount_table_linux.cpp): each call reads its own stream of the
// kernel's table, /proc/self/mounts, whole lines of any length, and takes
// no lock.  macOS (mount_table_macos.cpp): getmntinfo hands out an array the
// C library reuses for every caller, so it is read and copied under
// UnixVentrix_mtabLockMutex.
#pragma once

#include <cstddef>

namespace ventrix {

// What the reader hands the records to, in the table's order.
class MountPointSink {
public:
    // Whether the number of records is wanted before the first of them;
    // where the table is a stream that costs a second reading.
    virtual bool wants_count() const = 0;
    // The number of records, before the first (0 when the table could not
    // be opened).  Called where the reader knows it anyway, or when wanted.
    virtual void count(int records) = 0;
    // One record's mount point: length bytes at text, decoded, not
    // NUL-terminated.  False ends the reading (an allocation failed).
    virtual bool add(const char *text, std::size_t length) = 0;

protected:
    ~MountPointSink() = default;
};

enum class MountTableRead {
    complete,       // every record was handed over
    stopped,        // the sink refused one: nothing after it was read
    out_of_memory,  // the reader found no room for a record
    unreadable,     // the table could not be opened or read to its end
};

MountTableRead read_mount_table(MountPointSink &sink);

namespace test_hooks {

// The file the Linux reader takes for the kernel's table, /proc/self/mounts,
// unless a test names a crafted one (nullptr restores the real table).  The
// text must outlive its use.  Unused where the table comes from getmntinfo.
const char *set_mount_table(const char *path);

}  // namespace test_hooks
}  // namespace ventrix
