// Mode bits: the permission triplets of a file's owner, group and world.
//
// A triplet is an int in which 4 means read, 2 write and 1 execute.  The
// status is read with lstat, so a symbolic link answers for itself.

#include "com_kel_io_file_UnixVentrix.h"
#include "status.hpp"

namespace ventrix {
namespace {

// The mode bits of one class, in the order read, write, execute.
struct ClassBits {
    mode_t read;
    mode_t write;
    mode_t execute;
};

constexpr ClassBits OWNER_BITS = {S_IRUSR, S_IWUSR, S_IXUSR};
constexpr ClassBits GROUP_BITS = {S_IRGRP, S_IWGRP, S_IXGRP};
constexpr ClassBits WORLD_BITS = {S_IROTH, S_IWOTH, S_IXOTH};

jint triplet_of(mode_t mode, const ClassBits &bits) {
    const mode_t mode16 = static_cast<uint16_t>(mode);
    jint triplet = 0;
    if (Ventrix_isFlagSet(mode16, static_cast<int>(bits.read))) triplet |= 4;
    if (Ventrix_isFlagSet(mode16, static_cast<int>(bits.write))) triplet |= 2;
    if (Ventrix_isFlagSet(mode16, static_cast<int>(bits.execute))) triplet |= 1;
    return triplet;
}

jint query_permissions(JNIEnv *env, jstring jpath, const char *native_name, const ClassBits &bits) {
    const TraceScope trace(native_name);
    struct stat status = {};
    const NativePath path(env, jpath);
    if (!path.ready(env, NULL_FILENAME_MESSAGE, STATUS_FAILURES)) return 0;
    if (!read_status(env, path, status)) return 0;
    return triplet_of(status.st_mode, bits);
}

}  // namespace
}  // namespace ventrix

using ventrix::query_permissions;

// int getUserPermissions(String path)    lstat(path)
extern "C" JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_getUserPermissions(JNIEnv *env, jclass,
                                                                                       jstring path) {
    return query_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_getUserPermissions", ventrix::OWNER_BITS);
}

// int getGroupPermissions(String path)   lstat(path)
extern "C" JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_getGroupPermissions(JNIEnv *env, jclass,
                                                                                        jstring path) {
    return query_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_getGroupPermissions", ventrix::GROUP_BITS);
}

// int getWorldPermissions(String path)   lstat(path)
extern "C" JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_getWorldPermissions(JNIEnv *env, jclass,
                                                                                        jstring path) {
    return query_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_getWorldPermissions", ventrix::WORLD_BITS);
}
