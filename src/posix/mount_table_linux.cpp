// The mount table on Linux: /proc/self/mountinfo, read by the library itself.
//
// The kernel writes one line per mount:
//   ID PARENT MAJOR:MINOR ROOT MOUNT-POINT MOUNT-OPTIONS [TAG...] - TYPE SOURCE SUPER-OPTIONS
// each field separated from the next by one blank, with every blank, tab,
// newline and backslash inside a field written as \040, \011, \012 or \134.
// It lists the same mounts as /proc/self/mounts, in the same order, with
// the same escapes, and adds what a mount's place alone cannot tell: its
// ID, its device and the directory of its file system mounted there.
// Splitting at runs of blanks would shift the fields after an empty one (an
// empty source); here a field ends at the next blank, a line is as long as
// the kernel made it, only an empty line is no record, and the escapes are
// decoded once: nothing else is touched.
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
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ventrix {
namespace {

const char *const PROC_MOUNTINFO = "/proc/self/mountinfo";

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
    // until the next call, the byte at its end included.  False at the end of the table, or when reading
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
        // One byte stays spare, for the NUL at the end of a last line.
        if (end_ + 1 == capacity_ && !grow()) return false;
        const ssize_t count = retry_on_eintr(::read, descriptor_, data_ + end_, capacity_ - 1 - end_);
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

// A line's fields, one after the other, each ended by a NUL written over
// the blank after it (or the byte after the line) and its escapes decoded.
class Fields {
public:
    Fields(char *line, std::size_t length) : cursor_(line), end_(line + length) {}

    // The next field; nullptr past the last.
    char *next() {
        if (done_) return nullptr;
        char *field = cursor_;
        auto *blank = static_cast<char *>(std::memchr(cursor_, ' ', static_cast<std::size_t>(end_ - cursor_)));
        char *field_end = blank != nullptr ? blank : end_;
        if (blank != nullptr) {
            cursor_ = blank + 1;
        } else {
            done_ = true;
        }
        field[decode_escapes(field, static_cast<std::size_t>(field_end - field))] = '\0';
        return field;
    }

private:
    char *cursor_;
    char *end_;
    bool done_ = false;
};

// Digits, all of them, as a number; false for none or anything else.
bool number_of(const char *text, unsigned long long &number) {
    if (*text == '\0') return false;
    number = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
        number = number * 10 + static_cast<unsigned>(*text - '0');
    }
    return true;
}

// MAJOR:MINOR.
bool device_of(char *text, unsigned &major_number, unsigned &minor_number) {
    char *colon = std::strchr(text, ':');
    if (colon == nullptr) return false;
    *colon = '\0';
    unsigned long long major_value = 0;
    unsigned long long minor_value = 0;
    const bool read = number_of(text, major_value) && number_of(colon + 1, minor_value);
    *colon = ':';
    major_number = static_cast<unsigned>(major_value);
    minor_number = static_cast<unsigned>(minor_value);
    return read;
}

// The record of a line (line[length] may be written).  A line that lacks
// a field the kernel writes still has its mount point: the fifth field, or
// "" where there is none.
TableMount record_of(char *line, std::size_t length) {
    static char none[] = "";
    TableMount mount = {none, none, none, none, none, none, 0, false, 0, 0, 0, false};
    Fields fields(line, length);
    char *id = fields.next();
    char *parent = fields.next();
    char *device = fields.next();
    char *root = fields.next();
    char *mount_point = fields.next();
    if (mount_point == nullptr) return mount;
    mount.mount_point = mount_point;
    char *mount_options = fields.next();
    char *tag = fields.next();
    while (tag != nullptr && std::strcmp(tag, "-") != 0) tag = fields.next();
    char *type = fields.next();
    char *source = fields.next();
    char *super_options = fields.next();
    unsigned long long parent_id = 0;
    if (source == nullptr || !number_of(id, mount.id) || !number_of(parent, parent_id) ||
        !device_of(device, mount.device_major, mount.device_minor)) {
        return mount;
    }
    mount.root = root;
    mount.mount_options = mount_options;
    mount.type = type;
    mount.source = source;
    if (super_options != nullptr) mount.super_options = super_options;
    mount.has_device = true;
    mount.whole = true;
    return mount;
}

int open_table() {
    const char *override = table_override.load(std::memory_order_relaxed);
    return retry_on_eintr([&] { return open(override != nullptr ? override : PROC_MOUNTINFO, O_RDONLY | O_CLOEXEC); });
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

MountTableRead read_mount_table(MountSink &sink, MountFreshness) {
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
        if (!sink.add(record_of(line, length))) return MountTableRead::stopped;
    }
    if (lines.out_of_memory()) {
        errno = ENOMEM;
        return MountTableRead::out_of_memory;
    }
    return lines.failed() ? MountTableRead::unreadable : MountTableRead::complete;
}

const char *test_hooks::set_mount_table(const char *path) { return table_override.exchange(path); }

}  // namespace ventrix
