// File-system queries: the mount point of every mounted file system, and the
// free and total bytes of the file system holding a path.
//
// The exported Unix functions of the floor (posix/mount_list.cpp,
// posix/space.cpp) do the system work and report a failure through optional
// kind and errno slots; the natives turn a reported kind into the exception.
// The mount list is the library's one heap structure: a NULL-terminated
// array of strings, released before the native returns.

#include "com_kel_io_file_UnixVentrix.h"
#include "core/frame.hpp"
#include "posix/mount_list.hpp"

namespace ventrix {
namespace {

// ---- Space -----------------------------------------------------------------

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

}  // namespace ventrix

// ---- Exported Unix functions -------------------------------------------------

// ---- Natives ---------------------------------------------------------------------

// String[] getMountedFileSystems()    the mount table: /proc/self/mountinfo, or getmntinfo_r_np(MNT_WAIT)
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
