// An open file descriptor held for a scope, and a file read whole through one.
#pragma once

#include "core/byte_block.hpp"
#include "core/frame.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace ventrix {

// Closed when the holder goes, errno kept as the failure before the close
// left it.  Not closed again on EINTR: the descriptor is gone either way.
class Descriptor {
public:
    explicit Descriptor(int number) : number_(number) {}
    ~Descriptor() {
        if (number_ < 0) return;
        const int error_number = errno;
        close(number_);
        errno = error_number;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    bool is_open() const { return number_ >= 0; }
    int number() const { return number_; }

    // Hands the descriptor on: the holder no longer closes it.
    int release() {
        const int number = number_;
        number_ = -1;
        return number;
    }

private:
    int number_;
};

// The whole of the file at path appended to block and a NUL after it (not
// counted): a /proc file tells its size only by being read.  0, or -1 with
// errno (ENOMEM when no room can be had).
inline int read_whole_file(const char *path, ByteBlock &block) {
    const Descriptor file(retry_on_eintr([&] { return open(path, O_RDONLY | O_CLOEXEC); }));
    if (!file.is_open()) return -1;
    for (;;) {
        // A byte to read and one for the NUL.
        if (!block.reserve(2)) return -1;
        const ssize_t got = retry_on_eintr(::read, file.number(), block.end(), block.room() - 1);
        if (got < 0) return -1;
        if (got == 0) break;
        block.grew(static_cast<std::size_t>(got));
    }
    return block.terminate() ? 0 : -1;
}

}  // namespace ventrix
