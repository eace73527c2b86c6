// A shared library that must never be loaded: planted where a careless loader
// might look, it records being mapped by creating the file named in
// VENTRIX_PLANTED_MARK.  It exports no native method of UnixVentrix.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void record_being_loaded() {
    const char *mark = getenv("VENTRIX_PLANTED_MARK");
    if (mark != nullptr) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
}
