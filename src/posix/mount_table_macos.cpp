// The mount table on macOS: getmntinfo_r_np, an array of statfs records
// made for the caller alone and released here.  The exported list's reading
// (MNT_WAIT: fresh figures from every file system, waiting for each) holds
// UnixVentrix_mtabLockMutex while the table is read and copied; a reading
// of the figures the system has cached (MNT_NOWAIT) takes no lock.

#include "mount_table.hpp"

#include <pthread.h>
#include <sys/mount.h>
#include <sys/param.h>
#include <sys/ucred.h>

#include <cerrno>
#include <cstdlib>

// Held while the exported list's table is read and copied.  Never destroyed.
static pthread_mutex_t UnixVentrix_mtabLockMutex = PTHREAD_MUTEX_INITIALIZER;

namespace ventrix {
namespace {

// The mutex for a waited reading, none for another.
class MountTableLock {
public:
    explicit MountTableLock(bool held) : held_(held) {
        if (held_) pthread_mutex_lock(&UnixVentrix_mtabLockMutex);
    }
    ~MountTableLock() {
        if (held_) pthread_mutex_unlock(&UnixVentrix_mtabLockMutex);
    }
    MountTableLock(const MountTableLock &) = delete;
    MountTableLock &operator=(const MountTableLock &) = delete;

private:
    bool held_;
};

// The records getmntinfo_r_np made, released with the C library's free.
class Records {
public:
    explicit Records(int mode) : count_(getmntinfo_r_np(&records_, mode)) {}
    ~Records() {
        const int error_number = errno;
        std::free(records_);
        errno = error_number;
    }
    Records(const Records &) = delete;
    Records &operator=(const Records &) = delete;

    int count() const { return count_; }
    const struct statfs *get() const { return records_; }

private:
    struct statfs *records_ = nullptr;
    int count_;
};

}  // namespace

MountTableRead read_mount_table(MountSink &sink, MountFreshness freshness) {
    const bool waited = freshness == MountFreshness::waited;
    const MountTableLock lock(waited);
    const Records records(waited ? MNT_WAIT : MNT_NOWAIT);
    sink.count(records.count());
    if (records.get() == nullptr || records.count() < 1) {
        return records.count() < 0 ? MountTableRead::unreadable : MountTableRead::complete;
    }
    for (int i = 0; i < records.count(); ++i) {
        const struct statfs &record = records.get()[i];
        const TableMount mount = {record.f_mntonname, record.f_mntfromname, record.f_fstypename, "", "", "",
                                  record.f_flags, false, 0, 0, 0, true};
        if (!sink.add(mount)) return MountTableRead::stopped;
    }
    return MountTableRead::complete;
}

// There is no file to point getmntinfo at.
const char *test_hooks::set_mount_table(const char *) { return nullptr; }

}  // namespace ventrix
