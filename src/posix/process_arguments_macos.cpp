// macOS keeps a process's arguments in its argument area, which sysctl
// KERN_PROCARGS2 copies out: argc as an int, the executable's path, NUL
// padding, then argc arguments each ended by NUL (the environment follows).

#include "posix/process_arguments.hpp"


#include <sys/sysctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ventrix {

bool ProcessArguments::read() {
    int largest = 0;
    std::size_t size = sizeof largest;
    int argmax_name[] = {CTL_KERN, KERN_ARGMAX};
    if (sysctl(argmax_name, 2, &largest, &size, nullptr, 0) != 0 || largest <= 0) return false;
    char *area = static_cast<char *>(allocate(static_cast<std::size_t>(largest)));
    if (area == nullptr) {
        errno = ENOMEM;
        return false;
    }
    int name[] = {CTL_KERN, KERN_PROCARGS2, static_cast<int>(getpid())};
    size = static_cast<std::size_t>(largest);
    bool taken = false;
    int count = 0;
    if (sysctl(name, 3, area, &size, nullptr, 0) == 0 && size >= sizeof count) {
        std::memcpy(&count, area, sizeof count);
        const char *end = area + size;
        const char *at = area + sizeof count;
        while (at < end && *at != '\0') ++at;  // the executable's path
        while (at < end && *at == '\0') ++at;  // its padding
        const char *first = at;
        for (int i = 0; i < count && at < end; ++i) {
            at = static_cast<const char *>(std::memchr(at, '\0', static_cast<std::size_t>(end - at)));
            at = at != nullptr ? at + 1 : end;
        }
        taken = bytes_.append(first, static_cast<std::size_t>(at - first)) && bytes_.terminate();
    }
    std::free(area);
    return taken;
}

}  // namespace ventrix
