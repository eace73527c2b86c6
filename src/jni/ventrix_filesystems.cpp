// File-system queries: the mount point of every mounted file system, and the
// free and total bytes of the file system holding a path.
//
// The exported Unix functions do the system work and report a failure
// through optional kind and errno slots; the natives turn a reported kind
// into the exception.  The mount list is the library's one heap structure: a
// NULL-terminated array of strings, built from the system's table
// (posix/mount_table.hpp) and released before the native returns.  The
// statfs call is posix/space.hpp's.

#include "com_kel_io_file_UnixVentrix.h"
#include "jni/ventrix_filesystems.hpp"

#include "core/allocation.hpp"
#include "core/frame.hpp"
#include "posix/mount_table.hpp"
#include "posix/space.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace ventrix {
namespace {

// A mount list and its one owner, from the first entry appended to the end
// of the native that hands it to Java: whoever holds the list releases it,
// through UnixVentrix_freeMountList, unless it hands the list on.
//
// Its array grows geometrically into a fresh block, so that a table of n
// mounts costs O(n) copying, and at every moment, also after a failed
// allocation, it is a complete NULL-terminated list.
class MountList final : public MountPointSink {
public:
    MountList() = default;
    // Takes over a list that UnixVentrix_getMountList returned.
    explicit MountList(char **list) : list_(list) {
        while (list_ != nullptr && list_[count_] != nullptr) ++count_;
        capacity_ = count_ + 1;
    }
    ~MountList() {
        if (list_ != nullptr) UnixVentrix_freeMountList(list_);
    }
    MountList(const MountList &) = delete;
    MountList &operator=(const MountList &) = delete;

    bool wants_count() const override { return Ventrix_log_is_dbg_enabled() != 0; }

    void count(int records) override {
        Ventrix_log("Processing [%d] mount entries for potential return.\n", records);
    }

    // Appends a copy of the length bytes at mount_point.  False when an
    // allocation failed: the list keeps the entries so far, and nothing
    // more may be appended.
    bool add(const char *mount_point, std::size_t length) override {
        if (count_ + 2 > capacity_ && !grow()) {
            Ventrix_log("Failed to allocate memory for a resized mount list array.\n");
            return false;
        }
        auto *copy = static_cast<char *>(allocate(length + 1));
        if (copy == nullptr) {
            Ventrix_log("Failed to allocate memory for a new string for the mount list.\n");
            return false;
        }
        std::memcpy(copy, mount_point, length);
        copy[length] = '\0';
        list_[count_] = copy;
        list_[++count_] = nullptr;
        return true;
    }

    char *const *get() const { return list_; }
    std::size_t size() const { return count_; }

    // The list, now the caller's to release.
    char **release() {
        char **list = list_;
        list_ = nullptr;
        count_ = capacity_ = 0;
        return list;
    }

private:
    static constexpr std::size_t FIRST_SLOTS = 32;

    // Twice the slots (FIRST_SLOTS at first), the entries and the
    // terminator copied over.
    bool grow() {
        const std::size_t slots = capacity_ == 0 ? FIRST_SLOTS : 2 * capacity_;
        auto **grown = static_cast<char **>(allocate(slots * sizeof(char *)));
        if (grown == nullptr) return false;
        if (list_ != nullptr) std::memcpy(grown, list_, count_ * sizeof(char *));
        grown[count_] = nullptr;
        ventrix::release(list_);
        list_ = grown;
        capacity_ = slots;
        return true;
    }

    char **list_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;  // slots of list_, the terminator's included
};

// The mount point of every record of the system's table, in its order.  A
// table that could not be read, or read to its end, gives no list and no
// error; a failed allocation gives the list so far and EXC_OUT_OF_MEMORY.
char **read_mount_list(int *error_kind) {
    MountList list;
    switch (read_mount_table(list)) {
        case MountTableRead::complete:
            break;
        case MountTableRead::stopped:
        case MountTableRead::out_of_memory:
            if (error_kind != nullptr) *error_kind = EXC_OUT_OF_MEMORY;
            break;
        case MountTableRead::unreadable:
            return nullptr;
    }
    return list.release();
}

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

// Free bytes: the superuser may also fill the blocks held back from others.
// Where nothing is held back (free and available counts are the same, as on
// tmpfs) both answers agree, and the user id is not asked for.
std::int64_t free_bytes(const SpaceFigures &figures) {
    const bool blocks_held_back = figures.free != figures.available;
    if (blocks_held_back && geteuid() == 0 && figures.free > 0) return byte_count(figures.unit, figures.free);
    if (figures.available > 0) return byte_count(figures.unit, figures.available);
    return 0;
}

std::int64_t total_bytes(const SpaceFigures &figures) { return byte_count(figures.unit, figures.blocks); }

std::int64_t query_space(const char *name, const char *path, int *error_kind, int *error_number,
                         std::int64_t (*figure)(const SpaceFigures &)) {
    const TraceScope trace(name);
    if (error_kind != nullptr) *error_kind = 0;
    if (error_number != nullptr) *error_number = 0;
    if (path == nullptr) return 0;
    SpaceFigures figures;
    if (!read_space_figures(path, figures)) {
        const int failure = errno;
        if (error_kind != nullptr) *error_kind = space_failure_kind(failure);
        if (error_number != nullptr) *error_number = failure;
        return 0;
    }
    return figure(figures);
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
    if (error_kind != nullptr) *error_kind = 0;
    return ventrix::read_mount_list(error_kind);
}

// Every string in slot order, then the array.
extern "C" void UnixVentrix_freeMountList(char **list) {
    const ventrix::TraceScope trace("UnixVentrix_freeMountList");
    if (list == nullptr) return;
    for (char **entry = list; *entry != nullptr; ++entry) ventrix::release(*entry);
    ventrix::release(list);
}

extern "C" int64_t UnixVentrix_getFreeSpace(const char *path, int *error_kind, int *error_number) {
    return ventrix::query_space("UnixVentrix_getFreeSpace", path, error_kind, error_number, ventrix::free_bytes);
}

extern "C" int64_t UnixVentrix_getFileSystemSize(const char *path, int *error_kind, int *error_number) {
    return ventrix::query_space("UnixVentrix_getFileSystemSize", path, error_kind, error_number,
                                ventrix::total_bytes);
}

// ---- Natives ---------------------------------------------------------------------

// String[] getMountedFileSystems()    getmntinfo, or a reading of /proc/self/mounts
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
