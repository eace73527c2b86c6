// Symbolic links: test, read, create and remove.
//
// Each native is one system call (lstat, readlink, symlink, unlink) in the
// shared frame.  Their failure tables differ, side by side:
//
//   method           call      EINTR     access denied        not found message  no error  other
//   isSymLink        lstat     retried   EACCES               "File does..."               "Unknown system..."
//   getSymLinkValue  readlink  not       EACCES               "File does..."               "System error..."
//   createSymLink    symlink   retried   EACCES EPERM EROFS   "File does..."     EEXIST    "Unknown system..."
//   symlinkDelete    unlink    retried   EACCES EBUSY         "Symlink does..."            "Unknown system..."
//
// ENOENT, ENOTDIR and ENAMETOOLONG are "not found" everywhere.  A link is
// never followed: lstat answers for the link, readlink returns its text
// unresolved, unlink removes the link and not its target.

#include "com_kel_io_file_UnixVentrix.h"
#include "jni/ventrix_status_step.hpp"
#include "posix/links.hpp"
#include "posix/names.hpp"

namespace ventrix {
namespace {

constexpr const char *NOT_FOUND_MESSAGE = "File does not exist on system or the file name was too long.";

constexpr FailureRow READ_LINK_FAILURES[] = {
    {EXC_ACCESS_DENIED, "Could not query file for information.  Permission denied.", {EACCES}},
    {EXC_FILE_NOT_FOUND, NOT_FOUND_MESSAGE, {ENOENT, ENOTDIR, ENAMETOOLONG}},
    // EINVAL (not a link), EINTR, ELOOP, EIO and the rest.
    {EXC_EXTENDED_IO, "System error occured.", {}},
};

constexpr FailureRow CREATE_LINK_FAILURES[] = {
    {EXC_ACCESS_DENIED, "Could not create the link.  Permission denied.", {EACCES, EPERM, EROFS}},
    {EXC_FILE_NOT_FOUND, NOT_FOUND_MESSAGE, {ENOENT, ENOTDIR, ENAMETOOLONG}},
    // Whatever already stands at the link's place stays as it is, quietly.
    {0, nullptr, {EEXIST}},
    {EXC_EXTENDED_IO, "Unknown system error occured.", {}},
};

constexpr FailureRow DELETE_LINK_FAILURES[] = {
    {EXC_ACCESS_DENIED, "Could not access symlink for removal.  Permission denied.", {EACCES, EBUSY}},
    {EXC_FILE_NOT_FOUND, "Symlink does not exist on system or the symlink name was too long.",
     {ENOENT, ENOTDIR, ENAMETOOLONG}},
    // EPERM (a sticky directory, another user's entry), EROFS and EISDIR
    // (a directory) land here; the errno tells them apart.
    {EXC_EXTENDED_IO, "Unknown system error occured.", {}},
};

constexpr const char *NULL_LINK_ARGUMENT_MESSAGE = "filename to link to, and/or from, passed in was NULL.";

jint is_symlink(JNIEnv *env, jstring jpath) {
    const TraceScope trace("Java_com_kel_io_file_UnixVentrix_isSymLink");
    struct stat status;  // filled by read_status, read only when it succeeds
    const NativePath path(env, jpath);
    if (!read_status(env, path, status)) return 0;
    return Ventrix_isFlagSet(static_cast<uint16_t>(status.st_mode), S_IFLNK) ? 1 : 0;
}

// The link's text, on its way to Java in value; false with an exception
// pending.  Traced here, so that the exit line is written before the Java
// string is made.
bool read_link_text(JNIEnv *env, jstring jpath, char (&text)[PATH_MAX + 1], JavaText &value) {
    const TraceScope trace("Java_com_kel_io_file_UnixVentrix_getSymLinkValue");
    const NativePath path(env, jpath);
    if (!path.ready(env, NULL_FILENAME_MESSAGE, READ_LINK_FAILURES)) return false;
    if (general_trace_on()) Ventrix_log("Reading symlink data from: [%s]\n", path.c_str());

    // Called once, not retried on EINTR: an interrupted caller gets the
    // error rather than a second read.
    const ssize_t length = call_once_or_raise(env, READ_LINK_FAILURES, read_link, path.c_str(), text, sizeof text);
    if (length == -1) return false;
    // readlink does not terminate, and fills all of the buffer for a text
    // that may be longer still: no link the system makes is that long, and
    // a part of one is never handed back as if it were the whole.
    if (static_cast<std::size_t>(length) >= sizeof text) {
        raise_failure(env, ENAMETOOLONG, READ_LINK_FAILURES);
        return false;
    }
    text[length] = '\0';
    // text is symlink_value's, and outlives the making of the string.
    value.from_lasting_native(text, static_cast<std::size_t>(length), path.crossing());
    return true;
}

jstring symlink_value(JNIEnv *env, jstring jpath) {
    // The link's text as the system has it: any text it stores fits.
    char text[PATH_MAX + 1];
    JavaText value;
    if (!read_link_text(env, jpath, text, value)) return nullptr;
    return value.to_java(env);
}

void create_symlink(JNIEnv *env, jstring jlink, jstring jtarget) {
    const TraceScope trace("Java_com_kel_io_file_UnixVentrix_createSymLink");
    if (jlink == nullptr || jtarget == nullptr) {
        raise_null_argument(env, NULL_LINK_ARGUMENT_MESSAGE);
        return;
    }
    // The target text is refused like a path when it cannot be stored as it
    // is: a cut text, or one in other bytes, would point somewhere else.
    const NativePath link(env, jlink);
    if (!link.ready(env, NULL_LINK_ARGUMENT_MESSAGE, CREATE_LINK_FAILURES)) return;
    const NativePath target(env, jtarget, link.crossing());
    if (!target.ready(env, NULL_LINK_ARGUMENT_MESSAGE, CREATE_LINK_FAILURES)) return;

    Ventrix_log("Creating symbolic link from: [%s] to 'real' file: [%s]\n", link.c_str(), target.c_str());
    call_or_raise(env, CREATE_LINK_FAILURES, make_symbolic_link, target.c_str(), link.c_str());
}

void delete_symlink(JNIEnv *env, jstring jpath) {
    const TraceScope trace("Java_com_kel_io_file_UnixVentrix_symlinkDelete");
    const NativePath path(env, jpath);
    if (!path.ready(env, NULL_FILENAME_MESSAGE, DELETE_LINK_FAILURES)) return;
    Ventrix_log("Deleting symbolic link: [%s]\n", path.c_str());
    // Whatever the path names goes, without a test that it is a link;
    // unlink itself refuses a directory.
    call_or_raise(env, DELETE_LINK_FAILURES, remove_name, path.c_str());
}

}  // namespace
}  // namespace ventrix

// int isSymLink(String path)    lstat(path)
extern "C" JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixVentrix_isSymLink(JNIEnv *env, jclass, jstring path) {
    return ventrix::is_symlink(env, path);
}

// String getSymLinkValue(String path)    readlink(path)
extern "C" JNIEXPORT jstring JNICALL Java_com_kel_io_file_UnixVentrix_getSymLinkValue(JNIEnv *env, jclass,
                                                                                       jstring path) {
    return ventrix::symlink_value(env, path);
}

// void createSymLink(String link, String target)    symlink(target, link)
extern "C" JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_createSymLink(JNIEnv *env, jclass, jstring link,
                                                                                  jstring target) {
    ventrix::create_symlink(env, link, target);
}

// void symlinkDelete(String path)    unlink(path)
extern "C" JNIEXPORT void JNICALL Java_com_kel_io_file_UnixVentrix_symlinkDelete(JNIEnv *env, jclass,
                                                                                  jstring path) {
    ventrix::delete_symlink(env, path);
}
