// File-system queries: the mount point of every mounted file system, and the
// free and total bytes of the file system holding a path.
//
// The exported Unix functions do the system work and report a failure
// through optional kind and errno slots; the natives turn a reported kind
// into the exception.  The mount list is the library's one heap structure: a
// NULL-terminated array of strings, built under UnixVentrix_mtabLockMutex and
// released before the native returns.

#include "com_kel_io_file_UnixVentrix.h"
#include "filesystems.hpp"

#include "core/allocation.hpp"
#include "core/frame.hpp"
#include "core/test_hooks.hpp"

#include <pthread.h>
#include <sys/param.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__APPLE__) || defined(BSD)
#define VENTRIX_MOUNTS_FROM_GETMNTINFO 1
#include <sys/mount.h>
#include <sys/ucred.h>
#else
#include <mntent.h>
#include <sys/vfs.h>
#endif

// Held while the mount table is read and every record copied: getmntinfo
// hands out an array the C library reuses, and one consistent reading of
// the table per call is what the list promises.  Never destroyed.
static pthread_mutex_t UnixVentrix_mtabLockMutex = PTHREAD_MUTEX_INITIALIZER;

namespace ventrix {
namespace {

std::atomic<const char *> mount_table_override{nullptr};
std::atomic<test_hooks::StatfsCall> statfs_call{nullptr};

class MountTableLock {
public:
    MountTableLock() { pthread_mutex_lock(&UnixVentrix_mtabLockMutex); }
    ~MountTableLock() { pthread_mutex_unlock(&UnixVentrix_mtabLockMutex); }
    MountTableLock(const MountTableLock &) = delete;
    MountTableLock &operator=(const MountTableLock &) = delete;
};

// A mount list and its one owner, from the first entry appended to the end
// of the native that hands it to Java: whoever holds the list releases it,
// through UnixVentrix_freeMountList, unless it hands the list on.
//
// It grows by exactly one slot per entry into a fresh zeroed array, so that
// at every moment, also after a failed allocation, it is a complete
// NULL-terminated list.
class MountList {
public:
    MountList() = default;
    // Takes over a list that UnixVentrix_getMountList returned.
    explicit MountList(char **list) : list_(list) {
        while (list_ != nullptr && list_[count_] != nullptr) ++count_;
    }
    ~MountList() {
        if (list_ != nullptr) UnixVentrix_freeMountList(list_);
    }
    MountList(const MountList &) = delete;
    MountList &operator=(const MountList &) = delete;

    // Appends a copy of mount_point.  False when an allocation failed: the
    // list keeps the entries so far, and nothing more may be appended.
    bool append(const char *mount_point) {
        const std::size_t slots = count_ + 2;
        auto **grown = static_cast<char **>(allocate(slots * sizeof(char *)));
        if (grown == nullptr) {
            Ventrix_log("Failed to allocate memory for a resized mount list array.\n");
            return false;
        }
        std::memset(grown, 0, slots * sizeof(char *));
        if (list_ != nullptr) {
            std::memcpy(grown, list_, (count_ + 1) * sizeof(char *));
            std::free(list_);
        }
        list_ = grown;

        const std::size_t size = std::strlen(mount_point) + 1;
        auto *copy = static_cast<char *>(allocate(size));
        if (copy == nullptr) {
            Ventrix_log("Failed to allocate memory for a new string for the mount list.\n");
            return false;
        }
        std::memset(copy, 0, size);
        std::strncpy(copy, mount_point, size);
        copy[size - 1] = '\0';
        list_[count_] = copy;
        list_[count_ + 1] = nullptr;
        ++count_;
        return true;
    }

    char *const *get() const { return list_; }
    std::size_t size() const { return count_; }

    // The list, now the caller's to release.
    char **release() {
        char **list = list_;
        list_ = nullptr;
        count_ = 0;
        return list;
    }

private:
    char **list_ = nullptr;
    std::size_t count_ = 0;
};

void report_out_of_memory(int *error_kind) {
    if (error_kind != nullptr) *error_kind = EXC_OUT_OF_MEMORY;
}

#if defined(VENTRIX_MOUNTS_FROM_GETMNTINFO)

// getmntinfo with MNT_WAIT: fresh figures from every file system, in an
// array the C library owns.  Runs under the mount-table lock.
char **read_mount_list(int *error_kind) {
    struct statfs *records = nullptr;
    const int count = getmntinfo(&records, MNT_WAIT);
    Ventrix_log("Processing [%d] mount entries for potential return.\n", count);
    if (records == nullptr || count < 1) return nullptr;
    MountList list;
    for (int i = 0; i < count; ++i) {
        if (!list.append(records[i].f_mntonname)) {
            report_out_of_memory(error_kind);
            break;
        }
    }
    return list.release();
}

#else

const char *const PROC_MOUNTS = "/proc/self/mounts";

// One record of the kernel's table: the source and the mount point, each at
// most a page, every byte possibly written as a four-byte escape (\040), and
// then the type and options.  getmntent_r cuts a longer line at the buffer
// without saying so; with this size only the options can be cut.
constexpr std::size_t RECORD_SIZE = 2 * 4 * 4096 + 512;

int count_records(FILE *table, char (&buffer)[RECORD_SIZE]) {
    struct mntent record;
    int count = 0;
    while (getmntent_r(table, &record, buffer, sizeof buffer) != nullptr) ++count;
    return count;
}

#if !defined(__GLIBC__)
// Older versions of musl hand the mount point over as the kernel wrote it,
// with blanks, tabs, newlines and backslashes as \ooo escapes; newer ones
// decode them as glibc does.  The library is linked against whichever the
// system has, so a one-line table in memory tells, once, which it is.  Runs
// under the mount-table lock, which also guards the answer.
bool c_library_decodes_escapes() {
    static int decodes = -1;
    if (decodes < 0) {
        char probe[] = "probe /a\\040b none rw 0 0\n";
        char buffer[128];
        struct mntent record;
        decodes = 1;
        if (FILE *table = fmemopen(probe, sizeof probe - 1, "r")) {
            if (getmntent_r(table, &record, buffer, sizeof buffer) != nullptr &&
                std::strcmp(record.mnt_dir, "/a\\040b") == 0) {
                decodes = 0;
            }
            fclose(table);
        }
    }
    return decodes == 1;
}

// The decoding glibc makes: \040, \011, \012 and \134 (and \\) become a
// blank, a tab, a newline and a backslash; any other backslash stays.
void decode_escapes(char *text) {
    static const struct {
        const char *escape;
        char decoded;
    } ESCAPES[] = {{"\\040", ' '}, {"\\011", '\t'}, {"\\012", '\n'}, {"\\134", '\\'}, {"\\\\", '\\'}};
    char *out = text;
    for (const char *in = text; *in != '\0';) {
        bool decoded = false;
        if (*in == '\\') {
            for (const auto &escape : ESCAPES) {
                const std::size_t length = std::strlen(escape.escape);
                if (std::strncmp(in, escape.escape, length) == 0) {
                    *out++ = escape.decoded;
                    in += length;
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) *out++ = *in++;
    }
    *out = '\0';
}
#endif

// The mount points of /proc/self/mounts (or of the table a test chose), in
// the table's order, through getmntent_r, which skips blank and comment
// lines and decodes the \ooo escapes (where the C library does not, the
// library does).  Runs under the mount-table lock.
char **read_mount_list(int *error_kind) {
    const char *override = mount_table_override.load();
    FILE *table = setmntent(override != nullptr ? override : PROC_MOUNTS, "r");
    char buffer[RECORD_SIZE];
    if (table == nullptr) {
        Ventrix_log("Processing [%d] mount entries for potential return.\n", 0);
        return nullptr;
    }
    // The table does not say how many records it holds before it is read;
    // only the trace needs the figure, so only the trace pays for counting.
    if (Ventrix_log_is_dbg_enabled()) {
        Ventrix_log("Processing [%d] mount entries for potential return.\n", count_records(table, buffer));
        rewind(table);
    }

    MountList list;
    struct mntent record;
    bool out_of_memory = false;
#if !defined(__GLIBC__)
    const bool decode = !c_library_decodes_escapes();
#endif
    while (getmntent_r(table, &record, buffer, sizeof buffer) != nullptr) {
#if !defined(__GLIBC__)
        if (decode) decode_escapes(record.mnt_dir);
#endif
        if (!list.append(record.mnt_dir)) {
            report_out_of_memory(error_kind);
            out_of_memory = true;
            break;
        }
    }
    // A table that could not be read to its end is a failed query, not a
    // shorter list: what the list holds is released.
    const bool unreadable = !out_of_memory && ferror(table) != 0;
    endmntent(table);
    if (unreadable) return nullptr;
    return list.release();
}

#endif

// ---- Space -----------------------------------------------------------------

constexpr FailureRow STATFS_KINDS[] = {
    {EXC_FILE_NOT_FOUND, nullptr, {ENOENT, ENOTDIR, ENAMETOOLONG}},
    {EXC_ACCESS_DENIED, nullptr, {EACCES}},
    {EXC_NOT_SUPPORTED, nullptr, {ENOSYS}},
    {EXC_EXTENDED_IO, nullptr, {}},
};

// What Java sees of a reported kind (rows are picked by kind, see
// raise_space_failure); the errno rows serve the refusal of a path too long
// for the buffer.
constexpr FailureRow SPACE_FAILURES[] = {
    {EXC_ACCESS_DENIED, "Could not access denoted path for space determination.  Permission denied.", {EACCES}},
    {EXC_FILE_NOT_FOUND, "The path does not exist on the system or the path was too long.",
     {ENOENT, ENOTDIR, ENAMETOOLONG}},
    {EXC_EXTENDED_IO,
     "An unexpected OS error occurred while performing the operation.  Please refer to the system errno table for "
     "specifics.",
     {}},
};

// The unit the block counts are given in: Linux counts in f_frsize (f_bsize
// is the preferred I/O size there), the BSDs in f_bsize.
template <typename Record>
std::uint64_t block_unit(const Record &record) {
#if defined(VENTRIX_MOUNTS_FROM_GETMNTINFO)
    const auto unit = record.f_bsize;
#else
    const auto unit = record.f_frsize != 0 ? record.f_frsize : record.f_bsize;
#endif
    return unit > 0 ? static_cast<std::uint64_t>(unit) : 0;
}

// Free bytes: the superuser may also fill the blocks held back from others.
// Where nothing is held back (free and available counts are the same, as on
// tmpfs) both answers agree, and the user id is not asked for.
std::int64_t free_bytes(const struct statfs &record) {
    const std::uint64_t unit = block_unit(record);
    const bool blocks_held_back =
        static_cast<std::uint64_t>(record.f_bfree) != static_cast<std::uint64_t>(record.f_bavail);
    if (blocks_held_back && geteuid() == 0 && record.f_bfree > 0) {
        return byte_count(unit, static_cast<std::uint64_t>(record.f_bfree));
    }
    if (record.f_bavail > 0) return byte_count(unit, static_cast<std::uint64_t>(record.f_bavail));
    return 0;
}

std::int64_t total_bytes(const struct statfs &record) {
    return byte_count(block_unit(record), static_cast<std::uint64_t>(record.f_blocks));
}

__attribute__((always_inline)) inline int read_statfs(const char *path, struct statfs &record) {
    const test_hooks::StatfsCall call = statfs_call.load(std::memory_order_relaxed);
    return call != nullptr ? call(path, &record) : statfs(path, &record);
}

// Always inline into each exported function, so that statfs returns into
// it and figure is a direct call: each call and return around a system call
// costs more here than its instructions suggest.
__attribute__((always_inline)) inline std::int64_t query_space(const char *name, const char *path, int *error_kind,
                                                               int *error_number,
                                                               std::int64_t (*figure)(const struct statfs &)) {
    const TraceScope trace(name);
    if (error_kind != nullptr) *error_kind = 0;
    if (error_number != nullptr) *error_number = 0;
    if (path == nullptr) return 0;
    struct statfs record;
    std::memset(&record, 0, sizeof record);
    if (retry_on_eintr([&] { return read_statfs(path, record); }) != 0) {
        const int failure = errno;
        if (error_kind != nullptr) *error_kind = space_failure_kind(failure);
        if (error_number != nullptr) *error_number = failure;
        return 0;
    }
    return figure(record);
}

// Raises the exception for a kind the exported function reported.
void raise_space_failure(JNIEnv *env, int kind, int error_number) {
    const FailureRow *raised = &SPACE_FAILURES[sizeof SPACE_FAILURES / sizeof SPACE_FAILURES[0] - 1];
    for (const FailureRow &row : SPACE_FAILURES) {
        if (row.kind == kind) {
            raised = &row;
            break;
        }
    }
    Ventrix_ThrowException(env, raised->kind, raised->message, error_number);
}

jlong space_of_path(JNIEnv *env, jstring jpath, const char *native_name, const char *query_trace,
                    std::int64_t (*query)(const char *, int *, int *)) {
    const TraceScope trace(native_name);
    const NativePath path(env, jpath);
    if (path.is_null()) return 0;  // no figure and no exception for a null path
    if (!path.ready(env, NULL_FILENAME_MESSAGE, SPACE_FAILURES)) return 0;
    if (general_trace_on()) Ventrix_log(query_trace, path.c_str());
    int kind = 0;
    int error_number = 0;
    const std::int64_t bytes = query(path.c_str(), &kind, &error_number);
    if (kind != 0) {
        raise_space_failure(env, kind, error_number);
        return 0;
    }
    return bytes;
}

// ---- The mount points as a Java array ----------------------------------------

const char *const MOUNT_QUERY_FAILED =
    "There was a problem with querying the OS for mount entries.  A list could not be determined.  IO error.";

// Each JNI call that can fail leaves its exception pending and returns null;
// the native then returns at once, with nothing stored into an array it did
// not get.  Local references are dropped as soon as they are stored, so a
// table of any length needs only a handful at a time.
jobjectArray mounted_file_systems(JNIEnv *env) {
    const TraceScope trace("Java_com_kel_io_file_UnixVentrix_getMountedFileSystems");
    int kind = 0;
    const MountList list(UnixVentrix_getMountList(&kind));
    if (kind != 0) {
        Ventrix_ThrowException(env, EXC_EXTENDED_IO, MOUNT_QUERY_FAILED, 0);
        return nullptr;
    }
    const std::size_t count = list.size();
    if (count == 0) return nullptr;
    Ventrix_log("Processing [%d] native strings for return to Java.\n", static_cast<int>(count));

    const jclass string_class = env->FindClass("java/lang/String");
    if (string_class == nullptr) return nullptr;
    const jstring empty = env->NewStringUTF("");
    if (empty == nullptr) return nullptr;
    const jobjectArray array = env->NewObjectArray(static_cast<jsize>(count), string_class, empty);
    if (array == nullptr) return nullptr;
    env->DeleteLocalRef(empty);
    env->DeleteLocalRef(string_class);

    // One crossing for every mount point; each comes back whole.
    const Crossing crossing = Crossing::of_locale();
    JavaText text;
    for (std::size_t i = 0; i < count; ++i) {
        text.from_native(list.get()[i], crossing);
        const jstring element = text.to_java(env);
        if (element == nullptr) return nullptr;
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    return array;
}

}  // namespace

const char *test_hooks::set_mount_table(const char *path) { return mount_table_override.exchange(path); }

test_hooks::StatfsCall test_hooks::set_statfs_call(StatfsCall call) { return statfs_call.exchange(call); }

int space_failure_kind(int error_number) { return classify(error_number, STATFS_KINDS).kind; }

std::int64_t byte_count(std::uint64_t unit, std::uint64_t blocks) {
    std::int64_t bytes = 0;
    if (unit > static_cast<std::uint64_t>(INT64_MAX) || blocks > static_cast<std::uint64_t>(INT64_MAX) ||
        __builtin_mul_overflow(static_cast<std::int64_t>(unit), static_cast<std::int64_t>(blocks), &bytes)) {
        return INT64_MAX;
    }
    return bytes;
}

}  // namespace ventrix

// ---- Exported Unix functions -------------------------------------------------

extern "C" char **UnixVentrix_getMountList(int *error_kind) {
    const ventrix::TraceScope trace("UnixVentrix_getMountList");
    const ventrix::MountTableLock lock;
    if (error_kind != nullptr) *error_kind = 0;
    return ventrix::read_mount_list(error_kind);
}

// Every string in slot order, then the array.
extern "C" void UnixVentrix_freeMountList(char **list) {
    const ventrix::TraceScope trace("UnixVentrix_freeMountList");
    if (list == nullptr) return;
    for (char **entry = list; *entry != nullptr; ++entry) std::free(*entry);
    std::free(list);
}

extern "C" int64_t UnixVentrix_getFreeSpace(const char *path, int *error_kind, int *error_number) {
    return ventrix::query_space("UnixVentrix_getFreeSpace", path, error_kind, error_number, ventrix::free_bytes);
}

extern "C" int64_t UnixVentrix_getFileSystemSize(const char *path, int *error_kind, int *error_number) {
    return ventrix::query_space("UnixVentrix_getFileSystemSize", path, error_kind, error_number,
                                ventrix::total_bytes);
}

// ---- Natives ---------------------------------------------------------------------

// String[] getMountedFileSystems()    getmntinfo / getmntent_r of /proc/self/mounts
extern "C" JNIEXPORT jobjectArray JNICALL Java_com_kel_io_file_UnixVentrix_getMountedFileSystems(JNIEnv *env,
                                                                                                 jclass) {
    return ventrix::mounted_file_systems(env);
}

// long getFreeSpace(String path)    statfs(path)
extern "C" JNIEXPORT jlong JNICALL Java_com_kel_io_file_UnixVentrix_getFreeSpace(JNIEnv *env, jclass,
                                                                                 jstring path) {
    return ventrix::space_of_path(env, path, "Java_com_kel_io_file_UnixVentrix_getFreeSpace",
                                  "Free disk space query being made using base file path: [%s]\n",
                                  UnixVentrix_getFreeSpace);
}

// long getFileSystemSize(String path)    statfs(path)
extern "C" JNIEXPORT jlong JNICALL Java_com_kel_io_file_UnixVentrix_getFileSystemSize(JNIEnv *env, jclass,
                                                                                      jstring path) {
    return ventrix::space_of_path(env, path, "Java_com_kel_io_file_UnixVentrix_getFileSystemSize",
                                  "Total disk space query being made using base file path: [%s]\n",
                                  UnixVentrix_getFileSystemSize);
}
