/*
 * The path's own checks come first, so a refused path is neither traced nor given to lstat.
 */
#include "status.hpp"

namespace ventrix {

bool read_status(JNIEnv *env, const NativePath &path, struct stat &status) {
    if (!path.ready(env, NULL_FILENAME_MESSAGE, STATUS_FAILURES)) return false;
    Ventrix_log("STATing file: [%s]\n", path.c_str());
    return call_or_raise(env, STATUS_FAILURES, [&] { return lstat(path.c_str(), &status); });
}

}  // namespace ventrix
