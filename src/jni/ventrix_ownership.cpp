// Ownership: the user and group owning a file, read and changed.
//
// The queries answer for a symbolic link itself (lstat) and give the name
// the user or group database has for the id, or the id as signed decimal
// text when it has none.  The changes take a name or a decimal id and call
// chown, which follows a link: the target gets the new id and the other id
// of the link itself.  The lookups are the floor's (posix/ownership.hpp).
// A database that cannot answer raises an error; only an entry that is not
// there makes the id nameless, or a name unknown.

#include "posix/ownership.hpp"

#include "com_kel_io_file_UnixVentrix.h"
#include "jni/ventrix_status_step.hpp"
#include "posix/status.hpp"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>

namespace ventrix {

namespace {

// ---- Queries ------------------------------------------------------------------

// What getFileOwner and getFileGroup do differently.
struct QuerySide {
    const char *native_name;
    unsigned (*id_of)(const struct stat &status);
    Lookup (*name_of)(unsigned id, LookupBuffer &buffer, const char *&name);
};

// A database that could not answer: the lookup's errno (ERANGE for a record
// beyond the largest room, ENOMEM when the heap had none to give).
constexpr FailureRow LOOKUP_FAILURES[] = {
    {EXC_EXTENDED_IO, "Unknown system error occured.", {}},
};

constexpr QuerySide OWNER_QUERY = {
    "Java_com_kel_io_file_UnixVentrix_getFileOwner",
    [](const struct stat &status) -> unsigned { return status.st_uid; },
    user_name,
};

constexpr QuerySide GROUP_QUERY = {
    "Java_com_kel_io_file_UnixVentrix_getFileGroup",
    [](const struct stat &status) -> unsigned { return status.st_gid; },
    group_name,
};

// The owner's name, or its id as decimal text when the database has no
// entry for it, on its way to Java in result.  False with an exception
// pending when the path cannot be read or the database cannot answer.
bool ownership_text(JNIEnv *env, jstring jpath, const QuerySide &side, JavaText &result) {
    const TraceScope trace(side.native_name);
    struct stat status = {};
    LookupBuffer buffer;
    const NativePath path(env, jpath);
    if (!read_status(env, path, status)) return false;

    const unsigned id = side.id_of(status);
    const char *name = nullptr;
    const Lookup outcome = side.name_of(id, buffer, name);
    if (outcome == Lookup::failed) {
        raise_failure(env, buffer.failure(), LOOKUP_FAILURES);
        return false;
    }
    if (outcome == Lookup::found) {
        result.from_native(name, path.crossing());
        return true;
    }
    // Written as a signed 32-bit number: 4294967294 comes out as -2.
    char number[16];
    snprintf(number, sizeof number, "%d", static_cast<int>(id));
    result.from_native(number, path.crossing());
    return true;
}

jstring query_ownership(JNIEnv *env, jstring jpath, const QuerySide &side) {
    JavaText result;
    // The exit line is written before the string is made.
    if (!ownership_text(env, jpath, side, result)) return nullptr;
    return result.to_java(env);
}

// ---- Changes ------------------------------------------------------------------

constexpr FailureRow CHOWN_FAILURES[] = {
    {EXC_ACCESS_DENIED, "Could not change ownership of file.  Permission denied.", {EACCES, EPERM, EROFS}},
    {EXC_FILE_NOT_FOUND, "File does not exist on system or the file name was too long.", {ENOENT, ENOTDIR, ENAMETOOLONG}},
    {EXC_EXTENDED_IO, "Unknown system error occured.", {}},
};

// The ids handed to chown: both start as the file's own.
struct Ownership {
    unsigned owner;
    unsigned group;
};

// What setFileOwner and setFileGroup do differently.
struct ChangeSide {
    const char *native_name;
    const char *null_message;
    const char *altering_format;   // path, name
    Lookup (*id_of_name)(const char *name, LookupBuffer &buffer, unsigned &id);
    int invalid_kind;
    const char *unknown_name_message;
    const char *invalid_number_message;
    unsigned Ownership::*replaced;
    const char *assigning_format;  // path, new id
};

constexpr ChangeSide OWNER_CHANGE = {
    "Java_com_kel_io_file_UnixVentrix_setFileOwner",
    "filename or username passed in was NULL.",
    "Altering file ownership for file: [%s] to user: [%s]\n",
    user_id,
    EXC_INVALID_USER,
    "The username passed down does not appear to exist on the system.  Cannot re-assign.",
    "Problems retrieving UID information.  The string was an invalid UID, and it couldn't be mapped to a username "
    "either.",
    &Ownership::owner,
    "Assigning file: [%s] owner to be UID: [%d]\n",
};

constexpr ChangeSide GROUP_CHANGE = {
    "Java_com_kel_io_file_UnixVentrix_setFileGroup",
    "filename or groupname passed in was NULL.",
    "Altering file ownership for file: [%s] to group: [%s]\n",
    group_id,
    EXC_INVALID_GROUP,
    "Problems retrieving GID information.  The string was an invalid GID, and it couldn't be mapped to a groupname, "
    "either.",
    "Problems retrieving GID information.  The string was an invalid GID, and it couldn't be mapped to a groupname, "
    "either.",
    &Ownership::group,
    "Assigning file: [%s] group to be GID: [%d]\n",
};

// Whether every character of the Java string is an ASCII digit.  Asked
// only of a text too long for its buffer, whose native form is not whole;
// a digit has the same one byte in every codeset, so the answer is the one
// the whole native text would give.
bool is_digits_only(JNIEnv *env, jstring text) {
    const jsize length = env->GetStringLength(text);
    jchar chunk[256];
    for (jsize at = 0; at < length; at += 256) {
        const jsize count = std::min<jsize>(256, length - at);
        env->GetStringRegion(text, at, count, chunk);
        for (jsize i = 0; i < count; ++i) {
            if (chunk[i] < '0' || chunk[i] > '9') return false;
        }
    }
    return true;
}

// Raises the invalid user or group exception for a text of the given kind
// that stands for no id: a name not in the database, or a number out of
// range that is no name either.
void raise_unresolved(JNIEnv *env, const ChangeSide &side, IdText kind) {
    const char *message = kind == IdText::out_of_range ? side.invalid_number_message : side.unknown_name_message;
    Ventrix_ThrowException(env, side.invalid_kind, message, 0);
}

// The id the name argument stands for.  False with the invalid user or group
// exception pending when it stands for none, or the lookup's failure when
// the database cannot answer.
bool resolve_id(JNIEnv *env, jstring jname, const NativePath &name, const ChangeSide &side, LookupBuffer &buffer,
                unsigned &id) {
    // A cut text is never used: the first 1023 digits of a longer number
    // could name another id, root's among them.  Digits only, it is a number
    // out of range; otherwise a name longer than any name.
    if (name.too_long()) {
        raise_unresolved(env, side, is_digits_only(env, jname) ? IdText::out_of_range : IdText::name);
        return false;
    }
    // Nor one the codeset cannot write: its UTF-8 bytes may be another name.
    if (name.unwritable()) {
        Ventrix_ThrowException(env, side.invalid_kind, side.unknown_name_message, EILSEQ);
        return false;
    }
    const IdText kind = classify_id_text(name.c_str(), id);
    if (kind == IdText::id) return true;
    const Lookup outcome = side.id_of_name(name.c_str(), buffer, id);
    if (outcome == Lookup::found) return true;
    if (outcome == Lookup::failed) {
        raise_failure(env, buffer.failure(), LOOKUP_FAILURES);
    } else {
        raise_unresolved(env, side, kind);
    }
    return false;
}

void change_to(JNIEnv *env, const NativePath &path, jstring jname, const ChangeSide &side) {
    struct stat status = {};
    LookupBuffer buffer;
    const NativePath name(env, jname, path.crossing());
    if (name.unavailable()) return;
    Ventrix_log(side.altering_format, path.c_str(), name.c_str());
    // A file that cannot be read is reported before the name is looked at.
    // The same lstat as a query's, without its line: the change's trace goes
    // from the name it alters to the id it assigns.
    if (!path.ready(env, NULL_FILENAME_MESSAGE, STATUS_FAILURES)) return;
    if (read_lstat(path.c_str(), status) != 0) {
        raise_failure(env, errno, STATUS_FAILURES);
        return;
    }

    Ownership ids = {status.st_uid, status.st_gid};
    unsigned id = 0;
    if (!resolve_id(env, jname, name, side, buffer, id)) return;
    ids.*side.replaced = id;

    Ventrix_log(side.assigning_format, path.c_str(), static_cast<int>(id));
    // chown follows a link, so the target gets the link's other id.
    if (change_owner_following(path.c_str(), static_cast<uid_t>(ids.owner), static_cast<gid_t>(ids.group)) != 0) {
        raise_failure(env, errno, CHOWN_FAILURES);
    }
}

void change_ownership(JNIEnv *env, jstring jpath, jstring jname, const ChangeSide &side) {
    const TraceScope trace(side.native_name);
    // Both arguments are tested before either is converted.
    if (jpath == nullptr || jname == nullptr) {
        raise_null_argument(env, side.null_message);
        return;
    }
    const NativePath path(env, jpath);
    // No further JNI call once the JVM has left an exception pending.
    if (path.unavailable()) return;
    change_to(env, path, jname, side);
}

}  // namespace
}  // namespace ventrix

using ventrix::change_ownership;
using ventrix::query_ownership;

// String getFileOwner(String path)    lstat(path), getpwuid_r(st_uid)
extern "C" JNIEXPORT jstring JNICALL Java_com_kel_io_file_UnixVentrix_getFileOwner(JNIEnv *env, jclass, jstring path) {
    return query_ownership(env, path, ventrix::OWNER_QUERY);
}

// String getFileGroup(String path)    lstat(path), getgrgid_r(st_gid)
extern "C" JNIEXPORT jstring JNICALL Java_com_kel_io_file_UnixVentrix_getFileGroup(JNIEnv *env, jclass, jstring path) {
    return query_ownership(env, path, ventrix::GROUP_QUERY);
}

// void setFileOwner(String path, String user)    lstat(path), getpwnam_r(user), chown(path, uid, st_gid)
extern "C" JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setFileOwner(JNIEnv *env, jclass, jstring path,
                                                                                jstring user) {
    change_ownership(env, path, user, ventrix::OWNER_CHANGE);
}

// void setFileGroup(String path, String group)   lstat(path), getgrnam_r(group), chown(path, st_uid, gid)
extern "C" JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_setFileGroup(JNIEnv *env, jclass, jstring path,
                                                                                jstring group) {
    change_ownership(env, path, group, ventrix::GROUP_CHANGE);
}
