// The natives of the Path API's directories and walks (UnixFilesNative's
// last section): a directory opened without following a link, its entries
// read in batches, and the status and the changes of one entry relative to
// an open directory.  The work is posix/directory.hpp's; this face only
// converts, calls and reports, failures as the codes of files_failures.hpp.
//
// A directory is handed to Java as its reader (a pointer in a long), whose
// descriptor is what the calls relative to the directory take; a negative
// descriptor is the working directory.  Names cross as byte arrays, never
// decoded: an entry's name goes back to the system as the bytes it was read
// as.

#include "com_kel_io_file_UnixFilesNative.h"
#include "core/byte_path.hpp"
#include "jni/files_failures.hpp"
#include "posix/directory.hpp"
#include "posix/nofollow_chmod.hpp"
#include "posix/ownership.hpp"
#include "posix/status.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

namespace ventrix {
namespace {

// A mode change that would have to follow a link is refused with the kind
// of its own.
constexpr FailureRow ENTRY_MODE_FAILURES[] = {
    {PATH_NO_SUCH_FILE, nullptr, {ENOENT}},
    {PATH_ACCESS_DENIED, nullptr, {EACCES, EPERM}},
    {PATH_LINK_LOOP, nullptr, {ELOOP}},
    {PATH_OTHER, nullptr, {}},
};

// The directory a call is relative to.
int directory_of(jint directory) { return directory < 0 ? AT_FDCWD : directory; }

// The code of a name that cannot be handed to the system.
jint refusal_of(const BytePath &name) { return name.error() == 0 ? 0 : path_failure(name.error(), PATH_FAILURES); }

// One entry as UnixDirectory reads it: its type (the S_IFMT bits shifted
// down by 12), its inode (8 bytes, least significant first), the length of
// its name (2 bytes, the same order) and the name's bytes.
constexpr std::size_t RECORD_HEAD = 1 + 8 + 2;

// The most one call writes: a name is at most 255 bytes on every file system
// either system has, so a batch always has room for one entry.
constexpr std::size_t BATCH_ROOM = 16384;

std::size_t put_record(unsigned char *at, const DirectoryEntry &entry, unsigned type) {
    at[0] = static_cast<unsigned char>(type >> 12);
    for (int i = 0; i < 8; ++i) at[1 + i] = static_cast<unsigned char>(entry.inode >> (8 * i));
    at[9] = static_cast<unsigned char>(entry.length);
    at[10] = static_cast<unsigned char>(entry.length >> 8);
    std::memcpy(at + RECORD_HEAD, entry.name, entry.length);
    return RECORD_HEAD + entry.length;
}

DirectoryReader *reader_of(jlong reader) { return reinterpret_cast<DirectoryReader *>(static_cast<std::intptr_t>(reader)); }

}  // namespace
}  // namespace ventrix

using namespace ventrix;

extern "C" {

// long openDirectory(int directory, byte[] name, boolean follow, long[] opened)
//     openat(O_DIRECTORY | O_NOFOLLOW unless follow), fstat
//
// The reader, with the device, the inode and the descriptor of what was
// opened in opened; minus a failure code when nothing was opened.
JNIEXPORT jlong JNICALL Java_com_kel_io_file_UnixFilesNative_openDirectory(JNIEnv *env, jclass, jint directory,
                                                                            jbyteArray jname, jboolean follow,
                                                                            jlongArray opened) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_openDirectory");
    const BytePath name(env, jname);
    if (const jint refusal = refusal_of(name)) return -static_cast<jlong>(refusal);
    if (general_trace_on()) Ventrix_log("Opening directory: [%s]\n", name.c_str());
    FileIdentity identity = {};
    const int descriptor = open_directory_below(directory_of(directory), name.c_str(), follow == JNI_TRUE, identity);
    if (descriptor < 0) return -static_cast<jlong>(path_failure(errno, PATH_FAILURES));
    DirectoryReader *reader = open_directory_reader(descriptor);
    if (reader == nullptr) return -static_cast<jlong>(path_failure(errno, PATH_FAILURES));
    const jlong facts[] = {static_cast<jlong>(identity.device), static_cast<jlong>(identity.inode), descriptor};
    env->SetLongArrayRegion(opened, 0, 3, facts);
    return static_cast<jlong>(reinterpret_cast<std::intptr_t>(reader));
}

// int readEntries(long reader, byte[] batch)    getdents64 or readdir; fstatat where the type is not told
//
// The next entries' records, as many as batch holds: the bytes written, 0
// at the end of the directory, minus a failure code (when no entry came
// before the failure; otherwise the entries, and the failure at the next
// call).  An entry that is gone
// before its type could be read is left out, as if listed a moment later.
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_readEntries(JNIEnv *env, jclass, jlong jreader,
                                                                         jbyteArray batch) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_readEntries");
    DirectoryReader *reader = reader_of(jreader);
    unsigned char at[BATCH_ROOM];
    const std::size_t length = static_cast<std::size_t>(env->GetArrayLength(batch));
    const std::size_t room = length < sizeof at ? length : sizeof at;
    std::size_t used = 0;
    int error_number = 0;
    for (;;) {
        DirectoryEntry entry;
        const int got = next_directory_entry(reader, entry);
        if (got <= 0) {
            if (got < 0) error_number = errno;
            break;
        }
        if (used + RECORD_HEAD + entry.length > room) {
            put_back_directory_entry(reader);
            break;
        }
        unsigned type = entry.type;
        if (type == 0 && entry_type(directory_reader_descriptor(reader), entry.name, type) != 0) {
            if (errno == ENOENT) continue;
            // Reported by this call when it is the first entry, else by the next, which
            // meets the same entry again: no entry is passed over unreported.
            error_number = errno;
            put_back_directory_entry(reader);
            break;
        }
        used += put_record(at + used, entry, type);
    }
    env->SetByteArrayRegion(batch, 0, static_cast<jsize>(used), reinterpret_cast<const jbyte *>(at));
    if (used == 0 && error_number != 0) return -path_failure(error_number, PATH_FAILURES);
    return static_cast<jint>(used);
}

// void closeDirectory(long reader)    close
JNIEXPORT void JNICALL Java_com_kel_io_file_UnixFilesNative_closeDirectory(JNIEnv *, jclass, jlong reader) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_closeDirectory");
    close_directory_reader(reader_of(reader));
}

// int statusAt(int directory, byte[] name, boolean follow, long[] slots)    statx or fstatat relative to directory
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_statusAt(JNIEnv *env, jclass, jint directory,
                                                                      jbyteArray jname, jboolean follow,
                                                                      jlongArray slots) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_statusAt");
    const BytePath name(env, jname);
    if (const jint refusal = refusal_of(name)) return refusal;
    if (general_trace_on()) Ventrix_log("STATing file: [%s]\n", name.c_str());
    std::int64_t status[STATUS_SLOTS];
    if (retry_on_eintr(read_entry_status, directory_of(directory), name.c_str(), follow == JNI_TRUE, status) != 0) {
        return path_failure(errno, PATH_FAILURES);
    }
    env->SetLongArrayRegion(slots, 0, STATUS_SLOTS, reinterpret_cast<const jlong *>(status));
    return 0;
}

// int setModeAt(int directory, byte[] name, int mode, boolean follow)
//     the no-follow mode change relative to directory; fchmodat when follow
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_setModeAt(JNIEnv *env, jclass, jint directory,
                                                                       jbyteArray jname, jint mode, jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_setModeAt");
    const BytePath name(env, jname);
    if (const jint refusal = refusal_of(name)) return refusal;
    const mode_t bits = static_cast<mode_t>(mode) & 07777;
    if (general_trace_on()) Ventrix_log("Changing mode of: [%s] to: [%o]\n", name.c_str(), static_cast<unsigned>(bits));
    switch (change_entry_mode(directory_of(directory), name.c_str(), bits, follow == JNI_TRUE)) {
    case ModeChange::changed: return 0;
    case ModeChange::symbolic_link: return (PATH_SYMBOLIC_LINK << 16) | EOPNOTSUPP;
    case ModeChange::failed: break;
    }
    return path_failure(errno, ENTRY_MODE_FAILURES);
}

// int setOwnerAt(int directory, byte[] name, long uid, long gid, boolean follow)    fchownat; -1 keeps an id
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_setOwnerAt(JNIEnv *env, jclass, jint directory,
                                                                        jbyteArray jname, jlong uid, jlong gid,
                                                                        jboolean follow) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_setOwnerAt");
    const BytePath name(env, jname);
    if (const jint refusal = refusal_of(name)) return refusal;
    const uid_t owner = uid < 0 ? static_cast<uid_t>(-1) : static_cast<uid_t>(uid);
    const gid_t group = gid < 0 ? static_cast<gid_t>(-1) : static_cast<gid_t>(gid);
    if (general_trace_on()) Ventrix_log("Changing owner of: [%s] to: [%ld:%ld]\n", name.c_str(), static_cast<long>(uid), static_cast<long>(gid));
    if (change_entry_owner(directory_of(directory), name.c_str(), owner, group, follow == JNI_TRUE) != 0) {
        return path_failure(errno, PATH_FAILURES);
    }
    return 0;
}

// int removeAt(int directory, byte[] name, boolean directoryEntry)    unlinkat
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_removeAt(JNIEnv *env, jclass, jint directory,
                                                                      jbyteArray jname, jboolean directory_entry) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_removeAt");
    const BytePath name(env, jname);
    if (const jint refusal = refusal_of(name)) return refusal;
    if (general_trace_on()) Ventrix_log("Removing: [%s]\n", name.c_str());
    if (remove_entry(directory_of(directory), name.c_str(), directory_entry == JNI_TRUE) != 0) {
        return path_failure(errno, PATH_FAILURES);
    }
    return 0;
}

}  // extern "C"
