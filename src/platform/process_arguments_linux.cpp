// Linux keeps a process's arguments in /proc/self/cmdline, NUL after each.

#include "platform/process_arguments.hpp"

#include "core/frame.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ventrix {

bool ProcessArguments::read() {
    const int file = retry_on_eintr([] { return open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC); });
    if (file < 0) return false;
    // The table is read in one go into room that doubles until it holds it.
    std::size_t room = 4096;
    char *block = nullptr;
    std::size_t length = 0;
    bool complete = false;
    while (!complete) {
        char *larger = static_cast<char *>(allocate(room));
        if (larger == nullptr) break;
        if (block != nullptr) std::memcpy(larger, block, length);
        std::free(block);
        block = larger;
        ssize_t count = 1;
        while (length < room && count > 0) {
            count = retry_on_eintr(::read, file, block + length, room - length);
            if (count > 0) length += static_cast<std::size_t>(count);
        }
        if (count < 0) break;
        complete = count == 0;
        room *= 2;
    }
    const int error_number = errno;
    close(file);
    const bool taken = complete && take(block, length);
    std::free(block);
    if (!complete) errno = error_number != 0 ? error_number : ENOMEM;
    return taken;
}

}  // namespace ventrix
