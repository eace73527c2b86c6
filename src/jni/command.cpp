// The natives of the ventrix command (com.kel.io.file.tool.CommandNatives):
// what the command needs to act only on the names the user typed, never on
// others.  Its walks are the Path API's (files_directories.cpp).
//
//   nativeBytes       the bytes the string crossing makes of a text, or why it refuses it
//   processArguments  the process's arguments as bytes (src/posix/process_arguments)
//   errorNumber       the platform's value of an errno name (the library's one table)
//   errorName         the table's name of an errno value
//   errorText         the C library's text of an errno value, in the C locale
//   status            the library's whole status (statx or fstatat), a link itself unless asked to follow
//   space             statfs: the file system's space and inodes, its sizes, id and type number
//   mountTable        every mount of the library's one table reader: point, source, type, root, device
//   user, loginGroup, group, userName, groupName    the user and group databases
//   makeFifo          the library's FIFO: made with no bits, its mode set through a descriptor
//   makeSymbolicLink  symlink
//   readLink          readlink, the link's text as bytes
//   unlink            unlink
//   workingDirectory  getcwd
//   realPath          realpath
//
// Names cross as byte arrays, never decoded: a name read from a directory
// goes back to the system as the bytes it was read as.  A directory is a
// descriptor, a negative one the working directory.  Failures are returned
// as errno values (0 for success) and the command decides on each; nothing
// here raises, but for the JVM's own exceptions (an array it cannot make).
// Every system call that can be interrupted is repeated on EINTR.

#include "com_kel_io_file_tool_CommandNatives.h"
#include "core/byte_block.hpp"
#include "core/byte_path.hpp"
#include "core/descriptor.hpp"
#include "core/frame.hpp"
#include "posix/errno_names.hpp"
#include "posix/space.hpp"
#include "posix/ownership.hpp"
#include "posix/filesystem_facts.hpp"
#include "posix/links.hpp"
#include "posix/names.hpp"
#include "posix/process_arguments.hpp"
#include "posix/status.hpp"

#include <fcntl.h>
#include <limits.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ventrix {
namespace {

// A negative directory from Java is the working directory.
static_assert(com_kel_io_file_tool_CommandNatives_WORKING_DIRECTORY < 0, "CommandNatives.WORKING_DIRECTORY");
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

// The command reads the one status layout of the library (posix/status.hpp)
// at the slots CommandNatives names; javac -h writes them into its header.
static_assert(com_kel_io_file_tool_CommandNatives_STATUS_SLOTS == STATUS_SLOTS, "CommandNatives.STATUS_SLOTS");
static_assert(com_kel_io_file_tool_CommandNatives_FILLED == SLOT_FILLED, "CommandNatives.FILLED");
static_assert(com_kel_io_file_tool_CommandNatives_MODE == SLOT_MODE, "CommandNatives.MODE");
static_assert(com_kel_io_file_tool_CommandNatives_LINKS == SLOT_LINKS, "CommandNatives.LINKS");
static_assert(com_kel_io_file_tool_CommandNatives_UID == SLOT_UID, "CommandNatives.UID");
static_assert(com_kel_io_file_tool_CommandNatives_GID == SLOT_GID, "CommandNatives.GID");
static_assert(com_kel_io_file_tool_CommandNatives_INODE == SLOT_INODE, "CommandNatives.INODE");
static_assert(com_kel_io_file_tool_CommandNatives_DEVICE == SLOT_DEVICE, "CommandNatives.DEVICE");
static_assert(com_kel_io_file_tool_CommandNatives_SPECIAL_DEVICE == SLOT_SPECIAL_DEVICE, "CommandNatives.SPECIAL_DEVICE");
static_assert(com_kel_io_file_tool_CommandNatives_FILE_SIZE == SLOT_SIZE, "CommandNatives.FILE_SIZE");
static_assert(com_kel_io_file_tool_CommandNatives_FILE_BLOCKS == SLOT_BLOCKS, "CommandNatives.FILE_BLOCKS");
static_assert(com_kel_io_file_tool_CommandNatives_FILE_BLOCK_SIZE == SLOT_BLOCK_SIZE, "CommandNatives.FILE_BLOCK_SIZE");
static_assert(com_kel_io_file_tool_CommandNatives_ACCESS_TIME == SLOT_ACCESS_SECONDS &&
                  SLOT_ACCESS_NANOS == SLOT_ACCESS_SECONDS + 1,
              "CommandNatives.ACCESS_TIME");
static_assert(com_kel_io_file_tool_CommandNatives_MODIFY_TIME == SLOT_MODIFY_SECONDS &&
                  SLOT_MODIFY_NANOS == SLOT_MODIFY_SECONDS + 1,
              "CommandNatives.MODIFY_TIME");
static_assert(com_kel_io_file_tool_CommandNatives_CHANGE_TIME == SLOT_CHANGE_SECONDS &&
                  SLOT_CHANGE_NANOS == SLOT_CHANGE_SECONDS + 1,
              "CommandNatives.CHANGE_TIME");
static_assert(com_kel_io_file_tool_CommandNatives_BIRTH_TIME == SLOT_BIRTH_SECONDS &&
                  SLOT_BIRTH_NANOS == SLOT_BIRTH_SECONDS + 1,
              "CommandNatives.BIRTH_TIME");
static_assert(com_kel_io_file_tool_CommandNatives_FILLED_BIRTH_TIME == FILLED_BIRTH_TIME,
              "CommandNatives.FILLED_BIRTH_TIME");

// A Java text of the C library's ASCII text; a byte beyond ASCII, which no
// C-locale text holds, crosses as '?', so the JVM is never handed a byte
// that is not modified UTF-8.
jstring ascii_string(JNIEnv *env, char *text) {
    for (char *at = text; *at != '\0'; ++at) {
        if (static_cast<unsigned char>(*at) > 0x7f) *at = '?';
    }
    return env->NewStringUTF(text);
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
    const BytePath name(env, jname);
    if (name.error() != 0) return 0;
    return errno_value(name.c_str());
}

// String errorName(int value)    ERRNO_NAMES
JNIEXPORT jstring JNICALL Java_com_kel_io_file_tool_CommandNatives_errorName(JNIEnv *env, jclass, jint value) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_errorName");
    const char *name = errno_name(value);
    return name != nullptr ? env->NewStringUTF(name) : nullptr;
}

// String errorText(int value)    the C library's text in the C locale
JNIEXPORT jstring JNICALL Java_com_kel_io_file_tool_CommandNatives_errorText(JNIEnv *env, jclass, jint value) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_errorText");
    char text[256];
    errno_text(value, text, sizeof text);
    return ascii_string(env, text);
}

// int status(int directory, byte[] name, boolean follow, long[] slots)    the library's status (statx or fstatat)
//
// The name goes to the system as it is: a path relative to the working
// directory when directory is negative, a trailing slash included.
JNIEXPORT jint JNICALL Java_com_kel_io_file_tool_CommandNatives_status(JNIEnv *env, jclass, jint directory,
                                                                        jbyteArray jname, jboolean follow,
                                                                        jlongArray slots) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_status");
    const BytePath name(env, jname);
    if (name.error() != 0) return name.error();
    if (general_trace_on()) Ventrix_log("STATing file: [%s]\n", name.c_str());
    std::int64_t status[STATUS_SLOTS];
    if (retry_on_eintr(read_entry_status, directory_of(directory), name.c_str(), follow == JNI_TRUE, status) != 0) {
        return errno;
    }
    env->SetLongArrayRegion(slots, 0, STATUS_SLOTS, reinterpret_cast<const jlong *>(status));
    return 0;
}

// int space(byte[] path, long[] figures)    statfs
//
// The figures at the places CommandNatives names; an array shorter than
// all of them takes the first ones (df asks for the space and inodes only).
JNIEXPORT jint JNICALL Java_com_kel_io_file_tool_CommandNatives_space(JNIEnv *env, jclass, jbyteArray jpath,
                                                                       jlongArray figures) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_space");
    const BytePath path(env, jpath);
    if (path.error() != 0) return path.error();
    if (general_trace_on()) Ventrix_log("Reading the space of: [%s]\n", path.c_str());
    FileSystemFigures space = {};
    if (retry_on_eintr(read_file_system_figures, path.c_str(), space) != 0) return errno;
    const std::uint64_t unit = space.fragment_size;
    const auto count = [](std::uint64_t value) {
        return static_cast<jlong>(value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : value);
    };
    jlong values[com_kel_io_file_tool_CommandNatives_SPACE_FIGURES] = {};
    values[com_kel_io_file_tool_CommandNatives_TOTAL] = byte_count(unit, space.blocks);
    values[com_kel_io_file_tool_CommandNatives_FREE] = byte_count(unit, space.free_blocks);
    values[com_kel_io_file_tool_CommandNatives_AVAILABLE] = byte_count(unit, space.available_blocks);
    values[com_kel_io_file_tool_CommandNatives_INODES] = count(space.inodes);
    values[com_kel_io_file_tool_CommandNatives_FREE_INODES] = count(space.free_inodes);
    values[com_kel_io_file_tool_CommandNatives_BLOCKS] = count(space.blocks);
    values[com_kel_io_file_tool_CommandNatives_FREE_BLOCKS] = count(space.free_blocks);
    values[com_kel_io_file_tool_CommandNatives_AVAILABLE_BLOCKS] = count(space.available_blocks);
    values[com_kel_io_file_tool_CommandNatives_BLOCK_SIZE] = count(space.block_size);
    values[com_kel_io_file_tool_CommandNatives_FRAGMENT_SIZE] = count(unit);
    values[com_kel_io_file_tool_CommandNatives_NAME_MAX] = count(space.max_name_length);
    values[com_kel_io_file_tool_CommandNatives_FILE_SYSTEM_ID] = static_cast<jlong>(space.id);
    values[com_kel_io_file_tool_CommandNatives_TYPE_NUMBER] = static_cast<jlong>(space.type_number);
    const jsize wanted = env->GetArrayLength(figures);
    const jsize known = static_cast<jsize>(sizeof values / sizeof values[0]);
    env->SetLongArrayRegion(figures, 0, wanted < known ? wanted : known, values);
    return 0;
}

// long[] user(byte[] name)    getpwnam_r, getpwuid_r
JNIEXPORT jlongArray JNICALL Java_com_kel_io_file_tool_CommandNatives_user(JNIEnv *env, jclass, jbyteArray jname) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_user");
    const BytePath name(env, jname);
    LookupBuffer buffer;
    unsigned uid = 0;
    unsigned gid = 0;
    if (name.error() != 0 || user_id(name.c_str(), buffer, uid) != Lookup::found ||
        login_group(uid, buffer, gid) != Lookup::found) {
        return nullptr;
    }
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
    LookupBuffer buffer;
    unsigned gid = 0;
    return login_group(static_cast<unsigned>(uid), buffer, gid) == Lookup::found ? static_cast<jlong>(gid) : -1;
}

// long group(byte[] name)    getgrnam_r
JNIEXPORT jlong JNICALL Java_com_kel_io_file_tool_CommandNatives_group(JNIEnv *env, jclass, jbyteArray jname) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_group");
    const BytePath name(env, jname);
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

// The natives below take whole paths as the bytes typed or read, the one
// route by which an operand reaches the system: the path goes to the call as
// it is, a trailing slash included, which the system then takes as saying
// "a directory" (stat of "file/" is ENOTDIR, of "link/" the directory).

extern "C" {

// int makeFifo(byte[] path, int mode)    mkfifo(path, 0); the mode set through a descriptor
JNIEXPORT jint JNICALL Java_com_kel_io_file_tool_CommandNatives_makeFifo(JNIEnv *env, jclass, jbyteArray jpath,
                                                                          jint mode) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_makeFifo");
    const BytePath path(env, jpath);
    if (path.error() != 0) return path.error();
    const mode_t bits = static_cast<mode_t>(mode) & 07777;
    if (general_trace_on()) Ventrix_log("Creating FIFO: [%s] with mode: [0x%x]\n", path.c_str(), static_cast<unsigned>(bits));
    return make_fifo(path.c_str(), bits) == 0 ? 0 : errno;
}

// int makeSymbolicLink(byte[] target, byte[] link)    symlink
JNIEXPORT jint JNICALL Java_com_kel_io_file_tool_CommandNatives_makeSymbolicLink(JNIEnv *env, jclass,
                                                                                  jbyteArray jtarget,
                                                                                  jbyteArray jlink) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_makeSymbolicLink");
    const BytePath target(env, jtarget);
    if (target.error() != 0) return target.error();
    const BytePath link(env, jlink);
    if (link.error() != 0) return link.error();
    if (general_trace_on()) Ventrix_log("Creating link: [%s] to: [%s]\n", link.c_str(), target.c_str());
    return make_symbolic_link(target.c_str(), link.c_str()) == 0 ? 0 : errno;
}

// byte[] readLink(byte[] path, int[] error)    readlink, its text as bytes
JNIEXPORT jbyteArray JNICALL Java_com_kel_io_file_tool_CommandNatives_readLink(JNIEnv *env, jclass, jbyteArray jpath,
                                                                                jintArray error) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_readLink");
    const BytePath path(env, jpath);
    jint error_number = path.error();
    if (error_number == 0) {
        if (general_trace_on()) Ventrix_log("Reading link: [%s]\n", path.c_str());
        // A link's text is at most PATH_MAX bytes on every system the
        // library runs on; one byte more tells a longer one apart.
        char text[PATH_MAX + 1];
        const ssize_t length = retry_on_eintr(read_link, path.c_str(), text, sizeof text);
        if (length < 0) {
            error_number = errno;
        } else if (static_cast<std::size_t>(length) >= sizeof text) {
            error_number = ENAMETOOLONG;
        } else {
            return byte_array(env, text, static_cast<std::size_t>(length));
        }
    }
    env->SetIntArrayRegion(error, 0, 1, &error_number);
    return nullptr;
}

// int unlink(byte[] path)    unlink
JNIEXPORT jint JNICALL Java_com_kel_io_file_tool_CommandNatives_unlink(JNIEnv *env, jclass, jbyteArray jpath) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_unlink");
    const BytePath path(env, jpath);
    if (path.error() != 0) return path.error();
    if (general_trace_on()) Ventrix_log("Removing: [%s]\n", path.c_str());
    return remove_name(path.c_str()) == 0 ? 0 : errno;
}

// byte[] workingDirectory(int[] error)    getcwd
JNIEXPORT jbyteArray JNICALL Java_com_kel_io_file_tool_CommandNatives_workingDirectory(JNIEnv *env, jclass,
                                                                                        jintArray error) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_workingDirectory");
    char directory[PATH_MAX];
    if (working_directory(directory, sizeof directory) == nullptr) {
        const jint error_number = errno;
        env->SetIntArrayRegion(error, 0, 1, &error_number);
        return nullptr;
    }
    return byte_array(env, directory, std::strlen(directory));
}

// byte[] realPath(byte[] path, int[] error)    realpath
JNIEXPORT jbyteArray JNICALL Java_com_kel_io_file_tool_CommandNatives_realPath(JNIEnv *env, jclass, jbyteArray jpath,
                                                                                jintArray error) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_realPath");
    const BytePath path(env, jpath);
    jint error_number = path.error();
    if (error_number == 0) {
        char resolved[PATH_MAX];
        if (real_path(path.c_str(), resolved) != nullptr) {
            return byte_array(env, resolved, std::strlen(resolved));
        }
        error_number = errno;
    }
    env->SetIntArrayRegion(error, 0, 1, &error_number);
    return nullptr;
}

}  // extern "C"

// ---- df: the mount table -------------------------------------------------------

namespace ventrix {
namespace {

static_assert(com_kel_io_file_tool_CommandNatives_MOUNT_FIELDS == 5, "CommandNatives.MOUNT_FIELDS");
static_assert(com_kel_io_file_tool_CommandNatives_MOUNT_POINT == 0 && com_kel_io_file_tool_CommandNatives_MOUNT_SOURCE == 1 &&
                  com_kel_io_file_tool_CommandNatives_MOUNT_TYPE == 2 && com_kel_io_file_tool_CommandNatives_MOUNT_ROOT == 3 &&
                  com_kel_io_file_tool_CommandNatives_MOUNT_DEVICE == 4,
              "CommandNatives.MOUNT_*: the order the visitor below writes");

// Writes number in decimal at out (room for 10 digits); answers the end.
char *decimal(unsigned number, char *out) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

// The texts of every mount, each NUL-ended, one after another: mount point,
// source, type, root, and the device as the table writes it, MAJOR:MINOR
// ("" where the system does not tell).
bool append_mount_fields(const MountEntry &mount, void *context) {
    auto *block = static_cast<ByteBlock *>(context);
    for (const char *text : {mount.mount_point, mount.source, mount.type, mount.root}) {
        if (!block->append(text, std::strlen(text) + 1)) return false;
    }
    char device[24];
    char *end = device;
    if (mount.has_device) {
        end = decimal(mount.device_major, end);
        *end++ = ':';
        end = decimal(mount.device_minor, end);
    }
    *end++ = '\0';
    return block->append(device, static_cast<std::size_t>(end - device));
}

}  // namespace
}  // namespace ventrix

// byte[][] mountTable(int[] error)    the library's mount table (/proc/self/mountinfo, or getmntinfo)
extern "C" JNIEXPORT jobjectArray JNICALL Java_com_kel_io_file_tool_CommandNatives_mountTable(JNIEnv *env, jclass,
                                                                                             jintArray error) {
    const TraceScope trace("Java_com_kel_io_file_tool_CommandNatives_mountTable");
    ByteBlock fields(16 * 1024);
    std::size_t count = 0;
    struct Collect {
        ByteBlock *block;
        std::size_t *count;
    } collect = {&fields, &count};
    const int read = visit_mounts(
        [](const MountEntry &mount, void *context) {
            auto *c = static_cast<Collect *>(context);
            if (!append_mount_fields(mount, c->block)) return false;
            ++*c->count;
            return true;
        },
        &collect);
    if (read != 0) {
        const jint error_number = errno;
        env->SetIntArrayRegion(error, 0, 1, &error_number);
        return nullptr;
    }
    return byte_arrays(env, fields.data(), count * com_kel_io_file_tool_CommandNatives_MOUNT_FIELDS);
}
