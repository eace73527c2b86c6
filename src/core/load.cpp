// The load hook and the library's notice.  Nothing is prepared at load
// beyond the trace switches: no class is looked up and nothing is cached.

#include "ventrix.h"

namespace {

const char *const BUILD_VERSION = "[VOKTA] V1_20070517-1";

}  // namespace

extern "C" {

const char *newcopyright =
    "libventrix " VENTRIX_VERSION ": Unix file permissions, ownership, symbolic links and file-system queries for Java. Copyright the libventrix authors; licensed under the Apache License, Version 2.0.";

jint JNI_OnLoad(JavaVM * /*vm*/, void * /*reserved*/) {
    Ventrix_log_init_dbg();
    Ventrix_log("Ventrix library initialized.  Build version is: [%s]\n", BUILD_VERSION);
    return JNI_VERSION_1_2;
}

}  // extern "C"
