// The status step shared by the natives that read a file's status: lstat,
// retried on EINTR, its failure raised by one table.
#pragma once

#include "core/frame.hpp"
#include "core/system_call.hpp"

#include <sys/stat.h>

namespace ventrix {

inline constexpr FailureRow STATUS_FAILURES[] = {
    {EXC_ACCESS_DENIED, "Could not query file for information.  Permission denied.", {EACCES}},
    {EXC_FILE_NOT_FOUND, "File does not exist on system or the file name was too long.", {ENOENT, ENOTDIR, ENAMETOOLONG}},
    {EXC_EXTENDED_IO, "Unknown system error occured.", {}},
};

// lstat of path into status: a symbolic link is answered for itself.  First
// the path's own checks (NULL, text that did not fit, an exception the JVM
// left pending); on any failure an exception is pending and the result is
// false: the NULL exception, or the row of STATUS_FAILURES.
bool read_status(JNIEnv *env, const NativePath &path, struct stat &status);

}  // namespace ventrix
