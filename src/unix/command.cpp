// The natives of the ventrix command (com.kel.io.file.tool.CommandNatives):
// what the command needs to act only on the names the user typed, never on
// others.  Its walks are the Path API's (directories.cpp).
//
//   nativeBytes       the bytes the string crossing makes of a text, or why it refuses it
//   processArguments  the process's arguments as bytes (src/platform/process_arguments)
//   errorNumber       the platform's value of an errno name
//   status            fstatat, a link itself unless asked to follow
//   space             statfs: the file system's space and inodes, its sizes, id and type number
//   user, loginGroup, group, userName, groupName    the user and group databases
//
// Names cross as byte arrays, never decoded: a name read from a directory
// goes back to the system as the bytes it was read as.  A directory is a
// descriptor, a negative one the working directory.  Failures are returned
// as errno values (0 for success) and the command decides on each; nothing
// here raises, but for the JVM's own exceptions (an array it cannot make).
// Every system call that can be interrupted is repeated on EINTR.

#include "com_kel_io_file_tool_CommandNatives.h"
#include "core/frame.hpp"
#include "filesystems.hpp"
#include "ownership.hpp"
#include "platform/filesystem_facts.hpp"
#include "platform/process_arguments.hpp"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ventrix {
namespace {

// A name handed in as a byte array, NUL-terminated for the system; error()
// is not 0 when it cannot be handed on: ENAMETOOLONG, or EINVAL for a null
// array or a NUL inside it, which would cut it to another name.
class NameBytes {
public:
    NameBytes(JNIEnv *env, jbyteArray array) {
        text_[0] = '\0';
        if (array == nullptr) {
            error_ = EINVAL;
            return;
        }
        const jsize length = env->GetArrayLength(array);
        if (static_cast<std::size_t>(length) >= sizeof text_) {
            error_ = ENAMETOOLONG;
            return;
        }
        env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte *>(text_));
        text_[length] = '\0';
        if (std::memchr(text_, '\0', static_cast<std::size_t>(length)) != nullptr) error_ = EINVAL;
    }
    NameBytes(const NameBytes &) = delete;
    NameBytes &operator=(const NameBytes &) = delete;

    int error() const { return error_; }
    const char *c_str() const { return text_; }

private:
    int error_ = 0;
    char text_[PATH_MAX];
};

// A negative directory from Java is the working directory.
int directory_of(jint directory) { return directory < 0 ? AT_FDCWD : directory; }

jbyteArray byte_array(JNIEnv *env, const char *bytes, std::size_t length) {
    jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
    if (array != nullptr) {
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<const jbyte *>(bytes));
    }
    return array;
}

// A byte[][] of the count NUL-ended names in block; null with the JVM's
// exception pending when it cannot be made.
jobjectArray byte_arrays(JNIEnv *env, const char *block, std::size_t count) {
    jclass bytes_class = env->FindClass("[B");
    if (bytes_class == nullptr) return nullptr;
    jobjectArray arrays = env->NewObjectArray(static_cast<jsize>(count), bytes_class, nullptr);
    env->DeleteLocalRef(bytes_class);
    if (arrays == nullptr) return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::strlen(block);
        jbyteArray name = byte_array(env, block, length);
        if (name == nullptr) return nullptr;
        env->SetObjectArrayElement(arrays, static_cast<jsize>(i), name);
        env->DeleteLocalRef(name);
        block += length + 1;
    }
    return arrays;
}

// The status facts the command reads, in the order of CommandNatives.MODE,
// UID, GID, DEVICE, INODE.
void put_facts(JNIEnv *env, jlongArray facts, const struct stat &status) {
    const jlong values[] = {static_cast<jlong>(status.st_mode), static_cast<jlong>(status.st_uid),
                            static_cast<jlong>(status.st_gid), static_cast<jlong>(status.st_dev),
                            static_cast<jlong>(status.st_ino)};
    env->SetLongArrayRegion(facts, 0, static_cast<jsize>(sizeof values / sizeof values[0]), values);
}

// The errno names the command decides on or prints, with this platform's values.
struct ErrorName {
    const char *name;
    int value;
};

constexpr ErrorName ERROR_NAMES[] = {
    {"EPERM", EPERM},         {"ENOENT", ENOENT},     {"ESRCH", ESRCH},       {"EINTR", EINTR},
    {"EIO", EIO},             {"ENXIO", ENXIO},       {"E2BIG", E2BIG},       {"ENOEXEC", ENOEXEC},
    {"EBADF", EBADF},         {"ECHILD", ECHILD},     {"EAGAIN", EAGAIN},     {"ENOMEM", ENOMEM},
    {"EACCES", EACCES},       {"EFAULT", EFAULT},     {"ENOTBLK", ENOTBLK},   {"EBUSY", EBUSY},
    {"EEXIST", EEXIST},       {"EXDEV", EXDEV},       {"ENODEV", ENODEV},     {"ENOTDIR", ENOTDIR},
    {"EISDIR", EISDIR},       {"EINVAL", EINVAL},     {"ENFILE", ENFILE},     {"EMFILE", EMFILE},
    {"ENOTTY", ENOTTY},       {"ETXTBSY", ETXTBSY},   {"EFBIG", EFBIG},       {"ENOSPC", ENOSPC},
    {"ESPIPE", ESPIPE},       {"EROFS", EROFS},       {"EMLINK", EMLINK},     {"EPIPE", EPIPE},
    {"EDOM", EDOM},           {"ERANGE", ERANGE},     {"EDEADLK", EDEADLK},   {"ENAMETOOLONG", ENAMETOOLONG},
    {"ENOLCK", ENOLCK},       {"ENOSYS", ENOSYS},     {"ENOTEMPTY", ENOTEMPTY}, {"ELOOP", ELOOP},
    {"ENODATA", ENODATA},     {"EOVERFLOW", EOVERFLOW}, {"EILSEQ", EILSEQ},   {"EOPNOTSUPP", EOPNOTSUPP},
    {"ESTALE", ESTALE},       {"EDQUOT", EDQUOT},
};

// The login group of uid in the user database; false when it has no record
// for uid or the record does not fit the largest room.
bool login_group_of(unsigned uid, unsigned &gid) {
    LookupBuffer buffer;
    struct passwd record = {};
    for (;;) {
        struct passwd *found = nullptr;
        int result;
        do {
            result = getpwuid_r(static_cast<uid_t>(uid), &record, buffer.data(), buffer.size(), &found);
        } while (result == EINTR);
        if (found != nullptr) {
            gid = found->pw_gid;
            return true;
        }
        if (result != ERANGE || !buffer.grow()) return false;
    }
}

}  // namespace
}  // namespace ventrix

using namespace ventrix;

extern "C" {

// byte[] nativeBytes(String text, int[] refusal)    the string crossing
JNIEXPORT jbyteArray JNICALL Java_com_kel_io_file_tool_CommandNatives_nativeBytes(JNIEnv *env, jclass, jstring text,
                                                                                   jintArray refusal) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_nativeBytes");
    if (text == nullptr) return nullptr;
    // The one place where the command asks the crossing for a text's bytes:
    // the same crossing, and so the same refusals, as every path argument.
    const NativePath path(env, text);
    if (path.unavailable()) return nullptr;
    if (path.too_long() || path.unwritable()) {
        const jint reason = path.too_long() ? ENAMETOOLONG : EILSEQ;
        env->SetIntArrayRegion(refusal, 0, 1, &reason);
        return nullptr;
    }
    return byte_array(env, path.c_str(), std::strlen(path.c_str()));
}

// byte[][] processArguments()    /proc/self/cmdline, or the platform's own
JNIEXPORT jobjectArray JNICALL Java_com_kel_io_file_tool_CommandNatives_processArguments(JNIEnv *env, jclass) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_processArguments");
    ProcessArguments arguments;
    if (!arguments.read()) return nullptr;
    std::size_t count = 0;
    for (std::size_t i = 0; i < arguments.length(); ++i) {
        if (arguments.bytes()[i] == '\0') ++count;
    }
    return byte_arrays(env, arguments.bytes(), count);
}

// int errorNumber(byte[] name)    ERROR_NAMES
JNIEXPORT jint JNICALL Java_com_kel_io_file_tool_CommandNatives_errorNumber(JNIEnv *env, jclass, jbyteArray jname) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_errorNumber");
    const NameBytes name(env, jname);
    if (name.error() != 0) return 0;
    for (const ErrorName &known : ERROR_NAMES) {
        if (std::strcmp(known.name, name.c_str()) == 0) return known.value;
    }
    return 0;
}

// int status(int directory, byte[] name, boolean follow, long[] facts)    fstatat
JNIEXPORT jint JNICALL Java_com_kel_io_file_tool_CommandNatives_status(JNIEnv *env, jclass, jint directory,
                                                                        jbyteArray jname, jboolean follow,
                                                                        jlongArray facts) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_status");
    const NameBytes name(env, jname);
    if (name.error() != 0) return name.error();
    if (general_trace_on()) Ventrix_log("STATing file: [%s]\n", name.c_str());
    struct stat status;
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    if (retry_on_eintr(fstatat, directory_of(directory), name.c_str(), &status, flags) != 0) {
        return errno;
    }
    put_facts(env, facts, status);
    return 0;
}

// int space(byte[] path, long[] figures)    statfs
//
// The figures in the order CommandNatives names them; an array shorter than
// all of them takes the first ones (df asks for the space and inodes only).
JNIEXPORT jint JNICALL Java_com_kel_io_file_tool_CommandNatives_space(JNIEnv *env, jclass, jbyteArray jpath,
                                                                       jlongArray figures) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_space");
    const NameBytes path(env, jpath);
    if (path.error() != 0) return path.error();
    if (general_trace_on()) Ventrix_log("Reading the space of: [%s]\n", path.c_str());
    FileSystemFigures space = {};
    if (retry_on_eintr(read_file_system_figures, path.c_str(), space) != 0) return errno;
    const std::uint64_t unit = space.fragment_size;
    const auto count = [](std::uint64_t value) {
        return static_cast<jlong>(value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : value);
    };
    const jlong values[] = {byte_count(unit, space.blocks), byte_count(unit, space.free_blocks),
                            byte_count(unit, space.available_blocks), count(space.inodes),
                            count(space.free_inodes), count(space.blocks),
                            count(space.free_blocks), count(space.available_blocks),
                            count(space.block_size), count(unit),
                            count(space.max_name_length), static_cast<jlong>(space.id),
                            static_cast<jlong>(space.type_number)};
    const jsize wanted = env->GetArrayLength(figures);
    const jsize known = static_cast<jsize>(sizeof values / sizeof values[0]);
    env->SetLongArrayRegion(figures, 0, wanted < known ? wanted : known, values);
    return 0;
}

// long[] user(byte[] name)    getpwnam_r, getpwuid_r
JNIEXPORT jlongArray JNICALL Java_com_kel_io_file_tool_CommandNatives_user(JNIEnv *env, jclass, jbyteArray jname) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_user");
    const NameBytes name(env, jname);
    LookupBuffer buffer;
    unsigned uid = 0;
    unsigned gid = 0;
    if (name.error() != 0 || user_id(name.c_str(), buffer, uid) != Lookup::found || !login_group_of(uid, gid)) return nullptr;
    jlongArray ids = env->NewLongArray(2);
    if (ids != nullptr) {
        const jlong values[] = {static_cast<jlong>(uid), static_cast<jlong>(gid)};
        env->SetLongArrayRegion(ids, 0, 2, values);
    }
    return ids;
}

// long loginGroup(long uid)    getpwuid_r
JNIEXPORT jlong JNICALL Java_com_kel_io_file_tool_CommandNatives_loginGroup(JNIEnv *, jclass, jlong uid) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_loginGroup");
    unsigned gid = 0;
    return login_group_of(static_cast<unsigned>(uid), gid) ? static_cast<jlong>(gid) : -1;
}

// long group(byte[] name)    getgrnam_r
JNIEXPORT jlong JNICALL Java_com_kel_io_file_tool_CommandNatives_group(JNIEnv *env, jclass, jbyteArray jname) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_group");
    const NameBytes name(env, jname);
    LookupBuffer buffer;
    unsigned gid = 0;
    return name.error() == 0 && group_id(name.c_str(), buffer, gid) == Lookup::found ? static_cast<jlong>(gid) : -1;
}

// byte[] userName(long uid)    getpwuid_r
JNIEXPORT jbyteArray JNICALL Java_com_kel_io_file_tool_CommandNatives_userName(JNIEnv *env, jclass, jlong uid) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_userName");
    LookupBuffer buffer;
    const char *name = nullptr;
    return user_name(static_cast<unsigned>(uid), buffer, name) == Lookup::found ? byte_array(env, name, std::strlen(name)) : nullptr;
}

// byte[] groupName(long gid)    getgrgid_r
JNIEXPORT jbyteArray JNICALL Java_com_kel_io_file_tool_CommandNatives_groupName(JNIEnv *env, jclass, jlong gid) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_groupName");
    LookupBuffer buffer;
    const char *name = nullptr;
    return group_name(static_cast<unsigned>(gid), buffer, name) == Lookup::found ? byte_array(env, name, std::strlen(name)) : nullptr;
}

}  // extern "C"
