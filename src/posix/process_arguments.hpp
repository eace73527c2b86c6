// The arguments the process was started with, as the bytes the system holds:
// the JVM turns them into Java strings by the locale's codeset, and a byte
// that codeset cannot read is lost there.
#pragma once

#include "core/byte_block.hpp"

#include <cstddef>

namespace ventrix {

// One block of the arguments, each ended by its NUL, the program's name first.
class ProcessArguments {
public:
    // Reads them: /proc/self/cmdline on Linux, the kernel's argument area
    // (sysctl KERN_PROCARGS2) on macOS.  False, with errno, where the system
    // does not tell or no room can be had.
    bool read();

    const char *bytes() const { return bytes_.data(); }
    std::size_t length() const { return bytes_.size(); }

private:
    ByteBlock bytes_;
};

}  // namespace ventrix
