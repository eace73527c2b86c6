// Linux keeps a process's arguments in /proc/self/cmdline, NUL after each.

#include "posix/process_arguments.hpp"

#include "core/descriptor.hpp"

namespace ventrix {

bool ProcessArguments::read() { return read_whole_file("/proc/self/cmdline", bytes_) == 0; }

}  // namespace ventrix
