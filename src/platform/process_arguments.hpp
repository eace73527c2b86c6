// The arguments the process was started with, as the bytes the system holds:
// the JVM turns them into Java strings by the locale's codeset, and a byte
// that codeset cannot read is lost there.
#pragma once

#include "core/allocation.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace ventrix {

// One block of the arguments, each ended by its NUL, the program's name first.
class ProcessArguments {
public:
    ProcessArguments() = default;
    ~ProcessArguments() { std::free(bytes_); }
    ProcessArguments(const ProcessArguments &) = delete;
    ProcessArguments &operator=(const ProcessArguments &) = delete;

    // Reads them: /proc/self/cmdline on Linux, the kernel's argument area
    // (sysctl KERN_PROCARGS2) on macOS.  False, with errno, where the system
    // does not tell or no room can be had.
    bool read();

    const char *bytes() const { return bytes_; }
    std::size_t length() const { return length_; }

private:
    // Keeps a copy of length bytes of NUL-ended arguments; false, with
    // ENOMEM, when no room can be had.
    bool take(const char *block, std::size_t length) {
        char *copy = static_cast<char *>(allocate(length + 1));
        if (copy == nullptr) {
            errno = ENOMEM;
            return false;
        }
        std::memcpy(copy, block, length);
        copy[length] = '\0';
        std::free(bytes_);
        bytes_ = copy;
        length_ = length;
        return true;
    }

    char *bytes_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace ventrix
