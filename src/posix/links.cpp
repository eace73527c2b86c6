#include "posix/links.hpp"

#include <unistd.h>

#include <atomic>

namespace ventrix {
namespace {

std::atomic<test_hooks::ReadLinkCall> read_link_call{nullptr};

}  // namespace

ssize_t read_link(const char *path, char *buffer, std::size_t size) {
    const test_hooks::ReadLinkCall call = read_link_call.load(std::memory_order_relaxed);
    return call != nullptr ? call(path, buffer, size) : ::readlink(path, buffer, size);
}

test_hooks::ReadLinkCall test_hooks::set_read_link_call(ReadLinkCall call) {
    return read_link_call.exchange(call);
}

}  // namespace ventrix
