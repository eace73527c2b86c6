// The status step shared by the natives that read a file's status: the
// floor's lstat (posix/status.hpp), its failure raised by one table.
#pragma once

#include "core/frame.hpp"
#include "posix/status.hpp"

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
// false: the NULL exception, or the row of STATUS_FAILURES.  status is
// written only by lstat and is to be read only after true, so callers need
// not clear it.  Inline, so that a query is one function around lstat.
inline bool read_status(JNIEnv *env, const NativePath &path, struct stat &status) {
    if (!path.ready(env, NULL_FILENAME_MESSAGE, STATUS_FAILURES)) return false;
    if (general_trace_on()) Ventrix_log("STATing file: [%s]\n", path.c_str());
    if (read_lstat(path.c_str(), status) == 0) return true;
    raise_failure(env, errno, STATUS_FAILURES);
    return false;
}

}  // namespace ventrix
