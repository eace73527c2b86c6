// The natives of the Path API (com.kel.io.file.UnixFilesNative): a file's
// whole status in one system call, its mode and owner changed, the names of
// user and group ids, and the system's names and texts of its error numbers.
//
// Each failure is returned as a code (files_failures.hpp) from which the Java
// side raises the java.nio.file exception with the Path; the natives raise
// nothing themselves.

#include "com_kel_io_file_UnixFilesNative.h"
#include "com_kel_io_file_UnixStatus.h"
#include "posix/ownership.hpp"
#include "posix/errno_names.hpp"
#include "jni/files_failures.hpp"
#include "posix/nofollow_chmod.hpp"
#include "posix/status.hpp"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace ventrix {
namespace {

static_assert(sizeof(jlong) == sizeof(std::int64_t), "a status slot is a jlong");

// The status layout is the library's own (posix/status.hpp); the Java side
// reads it by the numbers javac -h writes for UnixFilesNative and UnixStatus,
// and the build stops where the two differ.  UnixStatus reads a device's
// major and minor, and a time's nanoseconds, in the slots after the first.
static_assert(STATUS_SLOTS == com_kel_io_file_UnixFilesNative_STATUS_SLOTS, "UnixFilesNative.STATUS_SLOTS");
static_assert(SLOT_FILLED == com_kel_io_file_UnixStatus_FILLED, "UnixStatus.FILLED");
static_assert(SLOT_MODE == com_kel_io_file_UnixStatus_MODE, "UnixStatus.MODE");
static_assert(SLOT_LINKS == com_kel_io_file_UnixStatus_LINKS, "UnixStatus.LINKS");
static_assert(SLOT_UID == com_kel_io_file_UnixStatus_UID, "UnixStatus.UID");
static_assert(SLOT_GID == com_kel_io_file_UnixStatus_GID, "UnixStatus.GID");
static_assert(SLOT_INODE == com_kel_io_file_UnixStatus_INODE, "UnixStatus.INODE");
static_assert(SLOT_DEVICE == com_kel_io_file_UnixStatus_DEVICE, "UnixStatus.DEVICE");
static_assert(SLOT_DEVICE_MAJOR == com_kel_io_file_UnixStatus_DEVICE + 1, "UnixStatus.DEVICE + 1");
static_assert(SLOT_DEVICE_MINOR == com_kel_io_file_UnixStatus_DEVICE + 2, "UnixStatus.DEVICE + 2");
static_assert(SLOT_SPECIAL_DEVICE == com_kel_io_file_UnixStatus_SPECIAL_DEVICE, "UnixStatus.SPECIAL_DEVICE");
static_assert(SLOT_SPECIAL_DEVICE_MAJOR == com_kel_io_file_UnixStatus_SPECIAL_DEVICE + 1, "UnixStatus.SPECIAL_DEVICE + 1");
static_assert(SLOT_SPECIAL_DEVICE_MINOR == com_kel_io_file_UnixStatus_SPECIAL_DEVICE + 2, "UnixStatus.SPECIAL_DEVICE + 2");
static_assert(SLOT_SIZE == com_kel_io_file_UnixStatus_SIZE, "UnixStatus.SIZE");
static_assert(SLOT_BLOCKS == com_kel_io_file_UnixStatus_BLOCKS, "UnixStatus.BLOCKS");
static_assert(SLOT_BLOCK_SIZE == com_kel_io_file_UnixStatus_BLOCK_SIZE, "UnixStatus.BLOCK_SIZE");
static_assert(SLOT_ACCESS_SECONDS == com_kel_io_file_UnixStatus_ACCESS, "UnixStatus.ACCESS");
static_assert(SLOT_ACCESS_NANOS == com_kel_io_file_UnixStatus_ACCESS + 1, "UnixStatus.ACCESS + 1");
static_assert(SLOT_MODIFY_SECONDS == com_kel_io_file_UnixStatus_MODIFY, "UnixStatus.MODIFY");
static_assert(SLOT_MODIFY_NANOS == com_kel_io_file_UnixStatus_MODIFY + 1, "UnixStatus.MODIFY + 1");
static_assert(SLOT_CHANGE_SECONDS == com_kel_io_file_UnixStatus_CHANGE, "UnixStatus.CHANGE");
static_assert(SLOT_CHANGE_NANOS == com_kel_io_file_UnixStatus_CHANGE + 1, "UnixStatus.CHANGE + 1");
static_assert(SLOT_BIRTH_SECONDS == com_kel_io_file_UnixStatus_BIRTH, "UnixStatus.BIRTH");
static_assert(SLOT_BIRTH_NANOS == com_kel_io_file_UnixStatus_BIRTH + 1, "UnixStatus.BIRTH + 1");
static_assert(SLOT_ATTRIBUTES == com_kel_io_file_UnixStatus_ATTRIBUTES, "UnixStatus.ATTRIBUTES");
static_assert(SLOT_ATTRIBUTES_REPORTED == com_kel_io_file_UnixStatus_ATTRIBUTES_REPORTED,
              "UnixStatus.ATTRIBUTES_REPORTED");
static_assert(FILLED_BIRTH_TIME == com_kel_io_file_UnixStatus_FILLED_BIRTH_TIME, "UnixStatus.FILLED_BIRTH_TIME");

// A mode change that would have to follow a link is refused with the kind of
// its own; EOPNOTSUPP is what the kernel answers a mode change of a link.
constexpr FailureRow MODE_FAILURES[] = {
    {PATH_SYMBOLIC_LINK, nullptr, {EOPNOTSUPP}},
    {PATH_NO_SUCH_FILE, nullptr, {ENOENT}},
    {PATH_ACCESS_DENIED, nullptr, {EACCES, EPERM}},
    {PATH_LINK_LOOP, nullptr, {ELOOP}},
    {PATH_OTHER, nullptr, {}},
};

// With follow the change reaches a link's target; without, it never touches
// a target, whatever the path becomes during the call.
jint change_mode(const char *path, mode_t mode, bool follow) {
    switch (change_entry_mode(AT_FDCWD, path, mode, follow)) {
        case ModeChange::changed: return 0;
        case ModeChange::symbolic_link: return path_failure(EOPNOTSUPP, MODE_FAILURES);
        case ModeChange::failed: break;
    }
    return path_failure(errno, MODE_FAILURES);
}

// The id of the user or group of a name, looked up by the name's very bytes
// (the Java side has taken a decimal id already); -1 when no such name
// exists.
jlong id_of_name_bytes(JNIEnv *env, jbyteArray jname, const char *native_name,
                       Lookup (*id_of_name)(const char *name, LookupBuffer &buffer, unsigned &id)) {
    const TraceScope trace(native_name);
    const BytePath name(env, jname);
    // A name the system cannot be handed names nobody.
    if (name.error() != 0) return -1;
    unsigned id = 0;
    LookupBuffer buffer;
    return id_of_name(name.c_str(), buffer, id) == Lookup::found ? static_cast<jlong>(id) : -1;
}

// The database's name of an id; null when it has none.
jstring name_of_id(JNIEnv *env, jint id, const char *native_name,
                   Lookup (*name_of)(unsigned id, LookupBuffer &buffer, const char *&name)) {
    JavaText result;
    {
        const TraceScope trace(native_name);
        LookupBuffer buffer;
        const char *name = nullptr;
        if (name_of(static_cast<unsigned>(id), buffer, name) != Lookup::found) return nullptr;
        result.from_native(name, Crossing::of_locale());
    }
    return result.to_java(env);
}

constexpr int largest_errno() {
    int largest = 0;
    for (const ErrnoName &row : ERRNO_NAMES) largest = row.value > largest ? row.value : largest;
    return largest;
}

// An array of largest_errno() + 1 strings, text_of(errno) at each index
// (null where it answers null).
template <typename TextOf>
jobjectArray errno_array(JNIEnv *env, TextOf text_of) {
    const jclass string_class = env->FindClass("java/lang/String");
    if (string_class == nullptr) return nullptr;
    const jobjectArray array = env->NewObjectArray(largest_errno() + 1, string_class, nullptr);
    env->DeleteLocalRef(string_class);
    if (array == nullptr) return nullptr;
    for (int value = 0; value <= largest_errno(); ++value) {
        const jstring text = text_of(value);
        if (env->ExceptionCheck()) return nullptr;
        if (text == nullptr) continue;
        env->SetObjectArrayElement(array, value, text);
        env->DeleteLocalRef(text);
    }
    return array;
}

}  // namespace
}  // namespace ventrix

using ventrix::change_mode;
using ventrix::ERRNO_NAMES;
using ventrix::ErrnoName;
using ventrix::errno_array;
using ventrix::id_of_name_bytes;
using ventrix::MODE_FAILURES;
using ventrix::name_of_id;
using ventrix::BytePath;
using ventrix::PATH_FAILURES;
using ventrix::path_failure;
using ventrix::path_refusal;
using ventrix::read_file_status;
using ventrix::retry_on_eintr;
using ventrix::STATUS_SLOTS;
using ventrix::TraceScope;

extern "C" {

// int status(byte[] path, boolean follow, long[] slots)    statx(path) or fstatat(path)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_status(JNIEnv *env, jclass, jbyteArray jpath,
                                                                    jboolean follow, jlongArray slots) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_status");
    const BytePath path(env, jpath);
    if (const jint refusal = path_refusal(path, PATH_FAILURES)) return refusal;
    if (ventrix::general_trace_on()) Ventrix_log("STATing file: [%s]\n", path.c_str());
    std::int64_t status[STATUS_SLOTS];
    if (retry_on_eintr(read_file_status, path.c_str(), follow == JNI_TRUE, status) != 0) {
        return path_failure(errno, PATH_FAILURES);
    }
    env->SetLongArrayRegion(slots, 0, STATUS_SLOTS, reinterpret_cast<const jlong *>(status));
    return 0;
}

// int setMode(byte[] path, int mode, boolean follow)    fchmodat(path), or without follow the no-follow change
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_setMode(JNIEnv *env, jclass, jbyteArray jpath,
                                                                     jint mode, jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_setMode");
    const BytePath path(env, jpath);
    if (const jint refusal = path_refusal(path, MODE_FAILURES)) return refusal;
    const mode_t bits = static_cast<mode_t>(mode) & 07777;
    if (ventrix::general_trace_on()) Ventrix_log("Setting file mode data for file: [%s] to: [0x%x]\n", path.c_str(), static_cast<unsigned>(bits));
    return change_mode(path.c_str(), bits, follow == JNI_TRUE);
}

// int setOwner(byte[] path, long uid, long gid, boolean follow)    fchownat(path), a link itself unless follow; -1 keeps an id
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_setOwner(JNIEnv *env, jclass, jbyteArray jpath,
                                                                      jlong uid, jlong gid, jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_setOwner");
    const BytePath path(env, jpath);
    if (const jint refusal = path_refusal(path, PATH_FAILURES)) return refusal;
    const uid_t owner = uid < 0 ? static_cast<uid_t>(-1) : static_cast<uid_t>(uid);
    const gid_t group = gid < 0 ? static_cast<gid_t>(-1) : static_cast<gid_t>(gid);
    if (ventrix::general_trace_on()) Ventrix_log("Altering file ownership for file: [%s] to: [%ld:%ld]\n", path.c_str(), static_cast<long>(uid), static_cast<long>(gid));
    if (ventrix::change_entry_owner(AT_FDCWD, path.c_str(), owner, group, follow == JNI_TRUE) != 0) {
        return path_failure(errno, PATH_FAILURES);
    }
    return 0;
}

// long userId(byte[] name)     getpwnam_r(name)
JNIEXPORT jlong JNICALL Java_com_kel_io_file_UnixFilesNative_userId(JNIEnv *env, jclass, jbyteArray name) {
    return id_of_name_bytes(env, name, "Java_com_kel_io_file_UnixFilesNative_userId", ventrix::user_id);
}

// long groupId(byte[] name)    getgrnam_r(name)
JNIEXPORT jlong JNICALL Java_com_kel_io_file_UnixFilesNative_groupId(JNIEnv *env, jclass, jbyteArray name) {
    return id_of_name_bytes(env, name, "Java_com_kel_io_file_UnixFilesNative_groupId", ventrix::group_id);
}

// String userName(int uid)     getpwuid_r(uid)
JNIEXPORT jstring JNICALL Java_com_kel_io_file_UnixFilesNative_userName(JNIEnv *env, jclass, jint uid) {
    return name_of_id(env, uid, "Java_com_kel_io_file_UnixFilesNative_userName", ventrix::user_name);
}

// String groupName(int gid)    getgrgid_r(gid)
JNIEXPORT jstring JNICALL Java_com_kel_io_file_UnixFilesNative_groupName(JNIEnv *env, jclass, jint gid) {
    return name_of_id(env, gid, "Java_com_kel_io_file_UnixFilesNative_groupName", ventrix::group_name);
}

// String[] errnoNames()    the name of each error number, by its value here
JNIEXPORT jobjectArray JNICALL Java_com_kel_io_file_UnixFilesNative_errnoNames(JNIEnv *env, jclass) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_errnoNames");
    return errno_array(env, [&](int value) -> jstring {
        for (const ErrnoName &row : ERRNO_NAMES) {
            if (row.value == value) return env->NewStringUTF(row.name);
        }
        return nullptr;
    });
}

// String[] errnoTexts()    strerror of each error number up to the largest named
JNIEXPORT jobjectArray JNICALL Java_com_kel_io_file_UnixFilesNative_errnoTexts(JNIEnv *env, jclass) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_errnoTexts");
    const ventrix::Crossing crossing = ventrix::Crossing::of_locale();
    return errno_array(env, [&](int value) -> jstring {
        ventrix::JavaText text;
        text.from_native(strerror(value), crossing);
        return text.to_java(env);
    });
}

}  // extern "C"
