// How the natives of the Path API (UnixFilesNative) report a failure: not by
// raising an exception themselves but by returning a failure code, from which
// the Java side raises the java.nio.file exception of the failure's kind with
// the Path it was given.  A code is the kind from the method's failure table
// in bits 16 and up and the errno in the low 16 bits; 0 means success.
#pragma once

#include "com_kel_io_file_UnixFilesNative.h"
#include "core/byte_path.hpp"
#include "core/frame.hpp"

#include <errno.h>

namespace ventrix {

// The kinds of failure, as UnixFilesNative's FAILURE_* constants number
// them: taken from the header javac writes for that class, so that the two
// sides cannot number them apart.
enum PathFailureKind : int {
    PATH_NO_SUCH_FILE = com_kel_io_file_UnixFilesNative_FAILURE_NO_SUCH_FILE,        // NoSuchFileException
    PATH_ACCESS_DENIED = com_kel_io_file_UnixFilesNative_FAILURE_ACCESS_DENIED,      // AccessDeniedException
    PATH_ALREADY_EXISTS = com_kel_io_file_UnixFilesNative_FAILURE_ALREADY_EXISTS,    // FileAlreadyExistsException
    PATH_NOT_LINK = com_kel_io_file_UnixFilesNative_FAILURE_NOT_LINK,                // NotLinkException
    PATH_LINK_LOOP = com_kel_io_file_UnixFilesNative_FAILURE_LINK_LOOP,              // FileSystemLoopException
    PATH_OTHER = com_kel_io_file_UnixFilesNative_FAILURE_OTHER,                      // FileSystemException
    // FileSystemException: a link met where the call may not follow it
    PATH_SYMBOLIC_LINK = com_kel_io_file_UnixFilesNative_FAILURE_SYMBOLIC_LINK,
};

// The code for error_number by the method's table (FailureRow::kind holds a
// PathFailureKind; the message is not used: the Java side gives the system's
// text for the errno).
template <std::size_t N>
constexpr jint path_failure(int error_number, const FailureRow (&failures)[N]) {
    return (classify(error_number, failures).kind << 16) | (error_number & 0xffff);
}

// The table most calls share: the kinds the JDK's own file system gives.
inline constexpr FailureRow PATH_FAILURES[] = {
    {PATH_NO_SUCH_FILE, nullptr, {ENOENT}},
    {PATH_ACCESS_DENIED, nullptr, {EACCES, EPERM}},
    {PATH_ALREADY_EXISTS, nullptr, {EEXIST}},
    {PATH_LINK_LOOP, nullptr, {ELOOP}},
    {PATH_OTHER, nullptr, {}},
};

// 0 when path can be handed to the system; otherwise the code the native
// returns at once: the table's row for ENAMETOOLONG or EILSEQ, EFAULT for
// a null text, and for a text the JVM could not supply any code, its own
// exception being pending.
template <std::size_t N>
jint path_refusal(const NativePath &path, const FailureRow (&failures)[N]) {
    if (path.is_null()) return path_failure(EFAULT, failures);
    if (path.unavailable()) return path_failure(EFAULT, failures);
    if (path.too_long()) return path_failure(ENAMETOOLONG, failures);
    if (path.unwritable()) return path_failure(EILSEQ, failures);
    return 0;
}

// The same for a path handed in as its bytes: the table's row for EINVAL
// (a NUL inside, or no array) or ENOMEM (no room for a long one).
template <std::size_t N>
jint path_refusal(const BytePath &path, const FailureRow (&failures)[N]) {
    return path.error() == 0 ? 0 : path_failure(path.error(), failures);
}

}  // namespace ventrix
