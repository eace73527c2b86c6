// A path (or a name) handed in from Java as the bytes of a byte array,
// NUL-terminated for the system, whatever its length: the bytes are the name,
// never decoded or re-encoded on the way.
#pragma once

#include "core/allocation.hpp"

#include <jni.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace ventrix {

class BytePath {
public:
    // error() is not 0 when the bytes cannot be handed on: EINVAL for a null
    // array or a NUL inside it (which would cut it to another name), ENOMEM
    // when a long one finds no room.  A JVM exception may then be pending
    // only if the array could not be read.
    BytePath(JNIEnv *env, jbyteArray array) {
        bytes_[0] = '\0';
        if (array == nullptr) {
            error_ = EINVAL;
            return;
        }
        const jsize length = env->GetArrayLength(array);
        size_ = static_cast<std::size_t>(length);
        if (size_ >= sizeof stack_) {
            heap_ = static_cast<char *>(allocate(size_ + 1));
            if (heap_ == nullptr) {
                error_ = ENOMEM;
                size_ = 0;
                return;
            }
            bytes_ = heap_;
        }
        env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte *>(bytes_));
        bytes_[size_] = '\0';
        if (std::memchr(bytes_, '\0', size_) != nullptr) error_ = EINVAL;
    }
    ~BytePath() {
        if (heap_ != nullptr) release(heap_);
    }
    BytePath(const BytePath &) = delete;
    BytePath &operator=(const BytePath &) = delete;

    int error() const { return error_; }
    const char *c_str() const { return bytes_; }
    std::size_t size() const { return size_; }

private:
    int error_ = 0;
    std::size_t size_ = 0;
    char *heap_ = nullptr;
    char stack_[1024];
    char *bytes_ = stack_;
};

}  // namespace ventrix
