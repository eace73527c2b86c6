// The mount table on macOS: getmntinfo(MNT_WAIT), fresh figures from every
// file system, in an array the C library owns and reuses for every caller
// in the process.  The array is read and every mount point copied while
// UnixVentrix_mtabLockMutex is held, so one reading is never overwritten
// by another's.

#include "mount_table.hpp"

#include <pthread.h>
#include <sys/mount.h>
#include <sys/param.h>
#include <sys/ucred.h>

#include <cstring>

// Held while the table is read and copied.  Never destroyed.
static pthread_mutex_t UnixVentrix_mtabLockMutex = PTHREAD_MUTEX_INITIALIZER;

namespace ventrix {
namespace {

class MountTableLock {
public:
    MountTableLock() { pthread_mutex_lock(&UnixVentrix_mtabLockMutex); }
    ~MountTableLock() { pthread_mutex_unlock(&UnixVentrix_mtabLockMutex); }
    MountTableLock(const MountTableLock &) = delete;
    MountTableLock &operator=(const MountTableLock &) = delete;
};

}  // namespace

MountTableRead read_mount_table(MountPointSink &sink) {
    const MountTableLock lock;
    struct statfs *records = nullptr;
    const int count = getmntinfo(&records, MNT_WAIT);
    sink.count(count);
    if (records == nullptr || count < 1) return MountTableRead::unreadable;
    for (int i = 0; i < count; ++i) {
        const char *mount_point = records[i].f_mntonname;
        if (!sink.add(mount_point, std::strlen(mount_point))) return MountTableRead::stopped;
    }
    return MountTableRead::complete;
}

// There is no file to point getmntinfo at.
const char *test_hooks::set_mount_table(const char *) { return nullptr; }

}  // namespace ventrix
