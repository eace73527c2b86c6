// The natives of UnixFiles's extended attributes and of its copy of a file's
// metadata: an attribute listed, read, written and removed, and a file's
// times set, each on a path handed in as its bytes (core/byte_path.hpp), so
// that no name is decoded on the way.  The copy reads the status and sets the
// owner and mode through the natives of files_status.cpp.
//
// Each failure is returned as a code (files_failures.hpp) from which the Java
// side raises the java.nio.file exception with the Path; the natives raise
// nothing themselves but the JVM's own OutOfMemoryError.

#include "com_kel_io_file_UnixFilesNative.h"
#include "core/allocation.hpp"
#include "core/byte_path.hpp"
#include "jni/files_failures.hpp"
#include "posix/file_times.hpp"
#include "posix/xattr.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace ventrix {
namespace {

// Room from allocate, released when the holder goes.
class Room {
public:
    explicit Room(std::size_t size) : block_(static_cast<char *>(allocate(size > 0 ? size : 1))) {}
    ~Room() {
        if (block_ != nullptr) release(block_);
    }
    Room(const Room &) = delete;
    Room &operator=(const Room &) = delete;
    char *get() const { return block_; }

private:
    char *block_;
};

// The code for a byte path the system cannot be handed (a NUL inside it, no
// room for it); 0 when it can.
jint refusal_of(const BytePath &bytes) {
    return bytes.error() == 0 ? 0 : path_failure(bytes.error(), PATH_FAILURES);
}

// A new Java array of the size bytes at data; null with an exception pending
// when the JVM has no room for it.
jbyteArray byte_array(JNIEnv *env, const char *data, ssize_t size) {
    const jsize length = static_cast<jsize>(size);
    const jbyteArray array = env->NewByteArray(length);
    if (array != nullptr && length > 0) {
        env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte *>(data));
    }
    return array;
}

// The whole answer of read(buffer, size), a call that fails with ERANGE when
// the buffer is too small and tells the size it needs when given none: read
// into room on the stack first, which holds most answers, else into room of
// the size it tells, and again while the answer grows between the two
// calls.  Null with error set when the call fails (or, error ENOMEM, when
// no room is left).
template <typename Read>
jbyteArray read_whole(JNIEnv *env, Read read, int &error) {
    char stack[4096];
    ssize_t size = read(stack, sizeof stack);
    if (size >= 0) return byte_array(env, stack, size);
    while (errno == ERANGE) {
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0) break;
        const Room room(static_cast<std::size_t>(needed));
        if (room.get() == nullptr) {
            error = ENOMEM;
            return nullptr;
        }
        size = read(room.get(), static_cast<std::size_t>(needed));
        if (size >= 0) return byte_array(env, room.get(), size);
    }
    error = errno;
    return nullptr;
}

void set_failure(JNIEnv *env, jintArray failure, jint code) { env->SetIntArrayRegion(failure, 0, 1, &code); }

}  // namespace
}  // namespace ventrix

using ventrix::BytePath;
using ventrix::is_missing_attribute;
using ventrix::PATH_FAILURES;
using ventrix::path_failure;
using ventrix::read_whole;
using ventrix::refusal_of;
using ventrix::retry_on_eintr;
using ventrix::set_failure;
using ventrix::TraceScope;

extern "C" {

// byte[] listAttributes(byte[] path, boolean follow, int[] failure)    listxattr or llistxattr
JNIEXPORT jbyteArray JNICALL Java_com_kel_io_file_UnixFilesNative_listAttributes(JNIEnv *env, jclass,
                                                                                jbyteArray jpath, jboolean follow,
                                                                                jintArray failure) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_listAttributes");
    const BytePath path(env, jpath);
    if (const jint refusal = refusal_of(path)) {
        set_failure(env, failure, refusal);
        return nullptr;
    }
    int error = 0;
    const jbyteArray names = read_whole(
        env,
        [&](char *buffer, std::size_t size) {
            return ventrix::list_extended_attributes(path.c_str(), follow == JNI_TRUE, buffer, size);
        },
        error);
    if (names == nullptr && error != 0) set_failure(env, failure, path_failure(error, PATH_FAILURES));
    return names;
}

// byte[] readAttribute(byte[] path, byte[] name, boolean follow, int[] failure)    getxattr or lgetxattr;
// null with failure 0 when the file has no such attribute
JNIEXPORT jbyteArray JNICALL Java_com_kel_io_file_UnixFilesNative_readAttribute(JNIEnv *env, jclass,
                                                                               jbyteArray jpath, jbyteArray jname,
                                                                               jboolean follow, jintArray failure) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_readAttribute");
    const BytePath path(env, jpath);
    const BytePath name(env, jname);
    if (const jint refusal = path.error() != 0 ? refusal_of(path) : refusal_of(name)) {
        set_failure(env, failure, refusal);
        return nullptr;
    }
    int error = 0;
    const jbyteArray value = read_whole(
        env,
        [&](char *buffer, std::size_t size) {
            return ventrix::read_extended_attribute(path.c_str(), name.c_str(), follow == JNI_TRUE, buffer, size);
        },
        error);
    if (value == nullptr && error != 0) {
        set_failure(env, failure, is_missing_attribute(error) ? 0 : path_failure(error, PATH_FAILURES));
    }
    return value;
}

// int writeAttribute(byte[] path, byte[] name, byte[] value, boolean follow)    setxattr or lsetxattr
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_writeAttribute(JNIEnv *env, jclass, jbyteArray jpath,
                                                                          jbyteArray jname, jbyteArray jvalue,
                                                                          jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_writeAttribute");
    const BytePath path(env, jpath);
    const BytePath name(env, jname);
    if (const jint refusal = path.error() != 0 ? refusal_of(path) : refusal_of(name)) return refusal;
    const jsize length = env->GetArrayLength(jvalue);
    // The value is copied out rather than pinned: the call may block on a
    // slow file system, which must not hold the collector back.
    const ventrix::Room value(static_cast<std::size_t>(length));
    if (value.get() == nullptr) return path_failure(ENOMEM, PATH_FAILURES);
    env->GetByteArrayRegion(jvalue, 0, length, reinterpret_cast<jbyte *>(value.get()));
    if (ventrix::write_extended_attribute(path.c_str(), name.c_str(), follow == JNI_TRUE, value.get(),
                                          static_cast<std::size_t>(length)) == 0) {
        return 0;
    }
    return path_failure(errno, PATH_FAILURES);
}

// int removeAttribute(byte[] path, byte[] name, boolean follow)    removexattr or lremovexattr
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_removeAttribute(JNIEnv *env, jclass, jbyteArray jpath,
                                                                           jbyteArray jname, jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_removeAttribute");
    const BytePath path(env, jpath);
    const BytePath name(env, jname);
    if (const jint refusal = path.error() != 0 ? refusal_of(path) : refusal_of(name)) return refusal;
    if (ventrix::remove_extended_attribute(path.c_str(), name.c_str(), follow == JNI_TRUE) == 0) return 0;
    return path_failure(errno, PATH_FAILURES);
}

// int setTimes(byte[] path, long accessSeconds, long accessNanos, long modifySeconds, long modifyNanos,
// boolean follow)    utimensat, AT_SYMLINK_NOFOLLOW for a link's own times
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_setTimes(JNIEnv *env, jclass, jbyteArray jpath,
                                                                    jlong access_seconds, jlong access_nanos,
                                                                    jlong modify_seconds, jlong modify_nanos,
                                                                    jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_setTimes");
    const BytePath path(env, jpath);
    if (const jint refusal = refusal_of(path)) return refusal;
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(access_seconds);
    times[0].tv_nsec = static_cast<long>(access_nanos);
    times[1].tv_sec = static_cast<time_t>(modify_seconds);
    times[1].tv_nsec = static_cast<long>(modify_nanos);
    if (ventrix::set_entry_times(AT_FDCWD, path.c_str(), times, follow == JNI_TRUE) == 0) return 0;
    return path_failure(errno, PATH_FAILURES);
}

}  // extern "C"
