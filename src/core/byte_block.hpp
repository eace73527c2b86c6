// Bytes gathered in one heap block that doubles as it fills: names, texts and
// whole files whose size is known only once they have all been read.
#pragma once

#include "core/allocation.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace ventrix {

class ByteBlock {
public:
    // first: the size of the block the first growth takes.
    explicit ByteBlock(std::size_t first = 4096) : first_(first) {}
    ~ByteBlock() { std::free(bytes_); }
    ByteBlock(const ByteBlock &) = delete;
    ByteBlock &operator=(const ByteBlock &) = delete;

    // Room for at least more bytes past the end.  False, with ENOMEM, when
    // no room can be had; the bytes so far stay.
    bool reserve(std::size_t more) {
        if (capacity_ - size_ >= more) return true;
        std::size_t capacity = capacity_ == 0 ? first_ : 2 * capacity_;
        while (capacity - size_ < more) capacity *= 2;
        char *grown = static_cast<char *>(allocate(capacity));
        if (grown == nullptr) {
            errno = ENOMEM;
            return false;
        }
        if (size_ > 0) std::memcpy(grown, bytes_, size_);
        std::free(bytes_);
        bytes_ = grown;
        capacity_ = capacity;
        return true;
    }

    // False, with ENOMEM, when no room can be had.
    bool append(const void *bytes, std::size_t length) {
        if (!reserve(length)) return false;
        std::memcpy(bytes_ + size_, bytes, length);
        size_ += length;
        return true;
    }

    // A NUL just past the end, not counted in size().  False, with ENOMEM,
    // when no room can be had.
    bool terminate() {
        if (!reserve(1)) return false;
        bytes_[size_] = '\0';
        return true;
    }

    // For bytes written in place: the end, the room left there, and the count
    // written.
    char *end() { return bytes_ + size_; }
    std::size_t room() const { return capacity_ - size_; }
    void grew(std::size_t count) { size_ += count; }

    char *data() { return bytes_; }
    const char *data() const { return bytes_; }
    std::size_t size() const { return size_; }

private:
    char *bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t first_;
};

}  // namespace ventrix
