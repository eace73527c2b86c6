#include "status.hpp"

namespace ventrix {

bool read_status(JNIEnv *env, const NativePath &path, struct stat &status) {
    if (!path.ready(env, NULL_FILENAME_MESSAGE, STATUS_FAILURES)) return false;
    Ventrix_log("STATing file: [%s]\n", path.c_str());
    if (retry_on_eintr([&] { return lstat(path.c_str(), &status); }) == 0) return true;
    const int error_number = errno;
    raise_failure(env, error_number, STATUS_FAILURES);
    return false;
}

}  // namespace ventrix
