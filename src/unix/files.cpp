// The natives of the Path API (com.kel.io.file.UnixFilesNative): a file's
// whole status in one system call, its mode and owner changed, the names of
// user and group ids, and the system's names and texts of its error numbers.
//
// Each failure is returned as a code (path_failures.hpp) from which the Java
// side raises the java.nio.file exception with the Path; the natives raise
// nothing themselves.

#include "com_kel_io_file_UnixFilesNative.h"
#include "mode_change.hpp"
#include "ownership.hpp"
#include "errno_names.hpp"
#include "path_failures.hpp"
#include "platform/status.hpp"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace ventrix {
namespace {

static_assert(sizeof(jlong) == sizeof(std::int64_t), "a status slot is a jlong");

// A mode change that would have to follow a link is refused with the kind of
// its own; EOPNOTSUPP is what the kernel answers a mode change of a link.
constexpr FailureRow MODE_FAILURES[] = {
    {PATH_SYMBOLIC_LINK, nullptr, {EOPNOTSUPP}},
    {PATH_NO_SUCH_FILE, nullptr, {ENOENT}},
    {PATH_ACCESS_DENIED, nullptr, {EACCES, EPERM}},
    {PATH_LINK_LOOP, nullptr, {ELOOP}},
    {PATH_OTHER, nullptr, {}},
};

// chmod follows a link; change_mode_nofollow never does and never touches a
// target, whatever the path becomes during the call.
jint change_mode(const char *path, mode_t mode, bool follow) {
    if (follow) {
        if (retry_on_eintr(chmod, path, mode) == 0) return 0;
        return path_failure(errno, MODE_FAILURES);
    }
    switch (change_mode_nofollow(path, mode)) {
        case ModeChange::changed: return 0;
        case ModeChange::symbolic_link: return path_failure(EOPNOTSUPP, MODE_FAILURES);
        case ModeChange::failed: break;
    }
    return path_failure(errno, MODE_FAILURES);
}

// The id of a user or group text: digits only (at most 2147483647) are the
// id itself, anything else a name to look up; -1 when no such name exists.
jlong id_of_text(JNIEnv *env, jstring jtext, const char *native_name,
                 Lookup (*id_of_name)(const char *name, LookupBuffer &buffer, unsigned &id)) {
    const TraceScope trace(native_name);
    const NativePath text(env, jtext);
    // A text the system cannot be handed names nobody.
    if (path_refusal(text, PATH_FAILURES) != 0) return -1;
    unsigned id = 0;
    if (classify_id_text(text.c_str(), id) == IdText::id) return id;
    LookupBuffer buffer;
    return id_of_name(text.c_str(), buffer, id) == Lookup::found ? static_cast<jlong>(id) : -1;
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
using ventrix::id_of_text;
using ventrix::MODE_FAILURES;
using ventrix::name_of_id;
using ventrix::NativePath;
using ventrix::PATH_FAILURES;
using ventrix::path_failure;
using ventrix::path_refusal;
using ventrix::read_file_status;
using ventrix::retry_on_eintr;
using ventrix::STATUS_SLOTS;
using ventrix::TraceScope;

extern "C" {

// int status(String path, boolean follow, long[] slots)    statx(path) or fstatat(path)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_status(JNIEnv *env, jclass, jstring jpath,
                                                                    jboolean follow, jlongArray slots) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_status");
    const NativePath path(env, jpath);
    if (const jint refusal = path_refusal(path, PATH_FAILURES)) return refusal;
    if (ventrix::general_trace_on()) Ventrix_log("STATing file: [%s]\n", path.c_str());
    std::int64_t status[STATUS_SLOTS];
    if (retry_on_eintr(read_file_status, path.c_str(), follow == JNI_TRUE, status) != 0) {
        return path_failure(errno, PATH_FAILURES);
    }
    env->SetLongArrayRegion(slots, 0, STATUS_SLOTS, reinterpret_cast<const jlong *>(status));
    return 0;
}

// int setMode(String path, int mode, boolean follow)    chmod(path) or fchmodat2(path, AT_SYMLINK_NOFOLLOW)
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_setMode(JNIEnv *env, jclass, jstring jpath, jint mode,
                                                                     jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_setMode");
    const NativePath path(env, jpath);
    if (const jint refusal = path_refusal(path, MODE_FAILURES)) return refusal;
    const mode_t bits = static_cast<mode_t>(mode) & 07777;
    if (ventrix::general_trace_on()) Ventrix_log("Setting file mode data for file: [%s] to: [0x%x]\n", path.c_str(), static_cast<unsigned>(bits));
    return change_mode(path.c_str(), bits, follow == JNI_TRUE);
}

// int setOwner(String path, long uid, long gid, boolean follow)    chown(path) or lchown(path); -1 keeps an id
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_setOwner(JNIEnv *env, jclass, jstring jpath, jlong uid,
                                                                      jlong gid, jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_setOwner");
    const NativePath path(env, jpath);
    if (const jint refusal = path_refusal(path, PATH_FAILURES)) return refusal;
    const uid_t owner = uid < 0 ? static_cast<uid_t>(-1) : static_cast<uid_t>(uid);
    const gid_t group = gid < 0 ? static_cast<gid_t>(-1) : static_cast<gid_t>(gid);
    if (ventrix::general_trace_on()) Ventrix_log("Altering file ownership for file: [%s] to: [%ld:%ld]\n", path.c_str(), static_cast<long>(uid), static_cast<long>(gid));
    const int result = follow == JNI_TRUE ? retry_on_eintr(chown, path.c_str(), owner, group)
                                          : retry_on_eintr(lchown, path.c_str(), owner, group);
    return result == 0 ? 0 : path_failure(errno, PATH_FAILURES);
}

// long userId(String text)     getpwnam_r(text) unless text is a decimal id
JNIEXPORT jlong JNICALL Java_com_kel_io_file_UnixFilesNative_userId(JNIEnv *env, jclass, jstring text) {
    return id_of_text(env, text, "Java_com_kel_io_file_UnixFilesNative_userId", ventrix::user_id);
}

// long groupId(String text)    getgrnam_r(text) unless text is a decimal id
JNIEXPORT jlong JNICALL Java_com_kel_io_file_UnixFilesNative_groupId(JNIEnv *env, jclass, jstring text) {
    return id_of_text(env, text, "Java_com_kel_io_file_UnixFilesNative_groupId", ventrix::group_id);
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
