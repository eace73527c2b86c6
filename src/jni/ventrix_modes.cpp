// Mode bits: the permission triplets of a file's owner, group and world, and
// its set-user-ID, set-group-ID and sticky bits.
//
// A triplet is an int in which 4 means read, 2 write and 1 execute.  The
// status is read with lstat, so a symbolic link answers for itself; a change
// reads the mode, edits a 16-bit copy of it and writes it back with one call
// that refuses to follow a link, so a link and its target are never changed.

#include "com_kel_io_file_UnixVentrix.h"
#include "posix/nofollow_chmod.hpp"
#include "jni/ventrix_status_step.hpp"

#include <fcntl.h>

#include <cstdint>

namespace ventrix {
namespace {

// The bits a change may write: the nine permission bits and S_ISUID, S_ISGID
// and S_ISVTX.  lstat's file-type bits never reach the change.
constexpr mode_t ALL_CHMOD_MASK = 0x0FFF;

constexpr FailureRow CHANGE_FAILURES[] = {
    {EXC_ACCESS_DENIED, "Could not access file for permissions change.  Permission denied.", {EACCES}},
    {EXC_FILE_NOT_FOUND, "File does not exist on system or the file name was too long.", {ENOENT, ENOTDIR, ENAMETOOLONG}},
    {EXC_EXTENDED_IO, "Unknown system error occured.", {}},
};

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
    struct stat status;  // filled by read_status, read only when it succeeds
    const NativePath path(env, jpath);
    if (!read_status(env, path, status)) return 0;
    return triplet_of(status.st_mode, bits);
}

jint query_bit(JNIEnv *env, jstring jpath, const char *native_name, mode_t bit) {
    const TraceScope trace(native_name);
    struct stat status;  // filled by read_status, read only when it succeeds
    const NativePath path(env, jpath);
    if (!read_status(env, path, status)) return 0;
    return Ventrix_isFlagSet(static_cast<uint16_t>(status.st_mode), static_cast<int>(bit)) ? 1 : 0;
}

// The mode-change step: nothing for a link; otherwise the masked mode is
// traced and written, and a failure raised by the change table.
void write_mode(JNIEnv *env, const NativePath &path, mode_t mode) {
    if (Ventrix_isFlagSet(mode, S_IFLNK)) return;
    mode &= ALL_CHMOD_MASK;
    if (general_trace_on()) Ventrix_log("Setting file mode data for file: [%s] to: [0x%x]\n", path.c_str(), static_cast<unsigned int>(mode));
    if (change_mode_nofollow(AT_FDCWD, path.c_str(), mode) == ModeChange::failed) raise_failure(env, errno, CHANGE_FAILURES);
}

// A change of mode: the status step, then edit(mode) on a 16-bit copy of the
// mode lstat reported, then the mode-change step.
template <typename Edit>
void change_mode(JNIEnv *env, jstring jpath, const char *native_name, Edit edit) {
    const TraceScope trace(native_name);
    struct stat status;  // filled by read_status, read only when it succeeds
    const NativePath path(env, jpath);
    if (!read_status(env, path, status)) return;
    mode_t mode = static_cast<uint16_t>(status.st_mode);
    edit(mode);
    write_mode(env, path, mode);
}

using ClassWrapper = void (*)(mode_t *mode, int triplet);

void set_class_permissions(JNIEnv *env, jstring jpath, const char *native_name, ClassWrapper wrapper,
                           jint triplet) {
    change_mode(env, jpath, native_name, [&](mode_t &mode) { wrapper(&mode, triplet); });
}

void set_permissions(JNIEnv *env, jstring jpath, jint owner, jint group, jint world) {
    change_mode(env, jpath, "Java_com_kel_io_file_UnixVentrix_setPermissions", [&](mode_t &mode) {
        UnixVentrix_setUserPermissions(&mode, owner);
        UnixVentrix_setGroupPermissions(&mode, group);
        UnixVentrix_setWorldPermissions(&mode, world);
    });
}

// Sets bit for a flag other than 0, clears it for 0.
void set_special_bit(JNIEnv *env, jstring jpath, const char *native_name, mode_t bit, jint flag) {
    change_mode(env, jpath, native_name, [&](mode_t &mode) {
        if (flag != 0) {
            mode |= bit;
        } else if (Ventrix_isFlagSet(mode, static_cast<int>(bit))) {
            mode ^= bit;
        }
    });
}

}  // namespace

}  // namespace ventrix

using ventrix::query_bit;
using ventrix::query_permissions;
using ventrix::set_class_permissions;
using ventrix::set_special_bit;

extern "C" {

// int getUserPermissions(String path)    lstat(path)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_getUserPermissions(JNIEnv *env, jclass, jstring path) {
    return query_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_getUserPermissions", ventrix::OWNER_BITS);
}

// int getGroupPermissions(String path)   lstat(path)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_getGroupPermissions(JNIEnv *env, jclass, jstring path) {
    return query_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_getGroupPermissions", ventrix::GROUP_BITS);
}

// int getWorldPermissions(String path)   lstat(path)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_getWorldPermissions(JNIEnv *env, jclass, jstring path) {
    return query_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_getWorldPermissions", ventrix::WORLD_BITS);
}

// void setUserPermissions(String path, int triplet)    lstat(path); fchmodat2(path, AT_SYMLINK_NOFOLLOW)
JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setUserPermissions(JNIEnv *env, jclass, jstring path,
                                                                            jint triplet) {
    set_class_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_setUserPermissions",
                          UnixVentrix_setUserPermissions, triplet);
}

// void setGroupPermissions(String path, int triplet)   lstat(path); fchmodat2(path, AT_SYMLINK_NOFOLLOW)
JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setGroupPermissions(JNIEnv *env, jclass, jstring path,
                                                                             jint triplet) {
    set_class_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_setGroupPermissions",
                          UnixVentrix_setGroupPermissions, triplet);
}

// void setWorldPermissions(String path, int triplet)   lstat(path); fchmodat2(path, AT_SYMLINK_NOFOLLOW)
JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setWorldPermissions(JNIEnv *env, jclass, jstring path,
                                                                             jint triplet) {
    set_class_permissions(env, path, "Java_com_kel_io_file_UnixVentrix_setWorldPermissions",
                          UnixVentrix_setWorldPermissions, triplet);
}

// void setPermissions(String path, int owner, int group, int world)
//                                            lstat(path); fchmodat2(path, AT_SYMLINK_NOFOLLOW)
JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setPermissions(JNIEnv *env, jclass, jstring path, jint owner,
                                                                        jint group, jint world) {
    ventrix::set_permissions(env, path, owner, group, world);
}

// int isSetUIDBit(String path)      lstat(path)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_isSetUIDBit(JNIEnv *env, jclass, jstring path) {
    return query_bit(env, path, "Java_com_kel_io_file_UnixVentrix_isSetUIDBit", S_ISUID);
}

// int isSetGIDBit(String path)      lstat(path)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_isSetGIDBit(JNIEnv *env, jclass, jstring path) {
    return query_bit(env, path, "Java_com_kel_io_file_UnixVentrix_isSetGIDBit", S_ISGID);
}

// int isSetStickyBit(String path)   lstat(path)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_isSetStickyBit(JNIEnv *env, jclass, jstring path) {
    return query_bit(env, path, "Java_com_kel_io_file_UnixVentrix_isSetStickyBit", S_ISVTX);
}

// void setUIDBit(String path, int flag)      lstat(path); fchmodat2(path, AT_SYMLINK_NOFOLLOW)
JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setUIDBit(JNIEnv *env, jclass, jstring path, jint flag) {
    set_special_bit(env, path, "Java_com_kel_io_file_UnixVentrix_setUIDBit", S_ISUID, flag);
}

// void setGIDBit(String path, int flag)      lstat(path); fchmodat2(path, AT_SYMLINK_NOFOLLOW)
JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setGIDBit(JNIEnv *env, jclass, jstring path, jint flag) {
    set_special_bit(env, path, "Java_com_kel_io_file_UnixVentrix_setGIDBit", S_ISGID, flag);
}

// void setStickyBit(String path, int flag)   lstat(path); fchmodat2(path, AT_SYMLINK_NOFOLLOW)
JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setStickyBit(JNIEnv *env, jclass, jstring path, jint flag) {
    set_special_bit(env, path, "Java_com_kel_io_file_UnixVentrix_setStickyBit", S_ISVTX, flag);
}

}  // extern "C"
