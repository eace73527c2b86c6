// The mount table on Linux: /proc/self/mounts, read by the library itself.
//
// The kernel writes one line per mount: source, mount point, type, options
// and two zeros, each field separated from the next by one blank, with every
// blank, tab, newline and backslash inside a field written as \040, \011,
// \012 or \134.  The mount point is the text between the first and the
// second blank.  Splitting at runs of blanks, as the C library's getmntent
// does, shifts the fields of a mount whose source is empty (the line then
// starts with a blank); a source starting with '#' makes getmntent take the
// line for a comment; and getmntent_r cuts a line at its buffer.  Here a
// line is as long as the kernel made it, only an empty line is no record,
// and the four escapes are decoded once: nothing else is touched.
//
// Each call opens its own stream, so nothing is shared between threads and
// no lock is taken.

#include "mount_table.hpp"
#include "mount_escapes_linux.hpp"

#include "core/allocation.hpp"
#include "core/frame.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace ventrix {
namespace {

const char *const PROC_MOUNTS = "/proc/self/mounts";

std::atomic<const char *> table_override{nullptr};

// Room for a few hundred lines on the stack; a line longer than the room
// moves the reading to the heap, doubling as often as the line needs.
constexpr std::size_t FIRST_ROOM = 16 * 1024;

// The table's lines, one after the other, from a descriptor.
class LineReader {
public:
    explicit LineReader(int descriptor) : descriptor_(descriptor) {}
    ~LineReader() {
        if (data_ != stack_) release(data_);
    }
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line, without its newline, in room the caller may write to
    // until the next call.  False at the end of the table, or when reading
    // or room failed (failed(), out_of_memory()).
    bool next(char *&line, std::size_t &length) {
        for (;;) {
            char *const begin = data_ + begin_;
            auto *newline = static_cast<char *>(std::memchr(data_ + scanned_, '\n', end_ - scanned_));
            if (newline != nullptr) {
                line = begin;
                length = static_cast<std::size_t>(newline - begin);
                begin_ = scanned_ = static_cast<std::size_t>(newline - data_) + 1;
                return true;
            }
            scanned_ = end_;
            if (at_end_) {
                if (begin_ == end_) return false;
                // A last line without a newline is a line all the same.
                line = begin;
                length = end_ - begin_;
                begin_ = scanned_ = end_;
                return true;
            }
            if (!fill()) return false;
        }
    }

    bool failed() const { return failed_; }
    bool out_of_memory() const { return out_of_memory_; }

private:
    // Reads more of the table behind the unfinished line, first moving that
    // line to the front of the room, or into a room twice as large.
    bool fill() {
        const std::size_t unfinished = end_ - begin_;
        if (begin_ > 0) {
            std::memmove(data_, data_ + begin_, unfinished);
            begin_ = 0;
            end_ = scanned_ = unfinished;
        }
        if (end_ == capacity_ && !grow()) return false;
        const ssize_t count = retry_on_eintr(::read, descriptor_, data_ + end_, capacity_ - end_);
        if (count < 0) {
            failed_ = true;
            return false;
        }
        if (count == 0) at_end_ = true;
        end_ += static_cast<std::size_t>(count);
        return true;
    }

    bool grow() {
        const std::size_t larger = 2 * capacity_;
        auto *room = static_cast<char *>(allocate(larger));
        if (room == nullptr) {
            out_of_memory_ = true;
            return false;
        }
        std::memcpy(room, data_, end_);
        if (data_ != stack_) release(data_);
        data_ = room;
        capacity_ = larger;
        return true;
    }

    int descriptor_;
    char stack_[FIRST_ROOM];
    char *data_ = stack_;
    std::size_t capacity_ = FIRST_ROOM;
    std::size_t begin_ = 0;    // start of the unfinished line
    std::size_t scanned_ = 0;  // where the search for its newline goes on
    std::size_t end_ = 0;      // end of what was read
    bool at_end_ = false;
    bool failed_ = false;
    bool out_of_memory_ = false;
};

// The mount point of a line: from after the first blank to the second, or
// to the end of the line; empty where the line has no blank.
void mount_point_of(char *line, std::size_t length, char *&start, std::size_t &size) {
    const auto *first = static_cast<char *>(std::memchr(line, ' ', length));
    if (first == nullptr) {
        start = line + length;
        size = 0;
        return;
    }
    start = const_cast<char *>(first) + 1;
    const std::size_t rest = length - static_cast<std::size_t>(start - line);
    const auto *second = static_cast<const char *>(std::memchr(start, ' ', rest));
    size = second != nullptr ? static_cast<std::size_t>(second - start) : rest;
}

int open_table() {
    const char *override = table_override.load(std::memory_order_relaxed);
    return retry_on_eintr([&] { return open(override != nullptr ? override : PROC_MOUNTS, O_RDONLY | O_CLOEXEC); });
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// The number of records: a reading of its own, for the trace alone.
int count_records() {
    const Descriptor table(open_table());
    if (table.get() < 0) return 0;
    LineReader lines(table.get());
    char *line = nullptr;
    std::size_t length = 0;
    int count = 0;
    while (lines.next(line, length)) {
        if (length > 0) ++count;
    }
    return count;
}

}  // namespace

MountTableRead read_mount_table(MountPointSink &sink) {
    const Descriptor table(open_table());
    if (table.get() < 0) {
        sink.count(0);
        return MountTableRead::unreadable;
    }
    if (sink.wants_count()) sink.count(count_records());
    LineReader lines(table.get());
    char *line = nullptr;
    std::size_t length = 0;
    while (lines.next(line, length)) {
        if (length == 0) continue;
        char *mount_point = nullptr;
        std::size_t size = 0;
        mount_point_of(line, length, mount_point, size);
        if (!sink.add(mount_point, decode_escapes(mount_point, size))) return MountTableRead::stopped;
    }
    if (lines.out_of_memory()) return MountTableRead::out_of_memory;
    return lines.failed() ? MountTableRead::unreadable : MountTableRead::complete;
}

const char *test_hooks::set_mount_table(const char *path) { return table_override.exchange(path); }

}  // namespace ventrix
