// Linux: a directory's entries read with getdents64 into the reader's own
// buffer, so that a reader is one allocation and the descriptor it was
// given (no second descriptor, no C library stream).

#include "posix/directory.hpp"

#include "core/allocation.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace ventrix {

// The kernel's struct linux_dirent64 (include/linux/dirent.h).
struct KernelDirent {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

class DirectoryReader {
public:
    explicit DirectoryReader(int descriptor) : descriptor_(descriptor) {}

    int descriptor() const { return descriptor_; }

    int next(DirectoryEntry &entry) {
        for (;;) {
            if (at_ >= end_) {
                const long got = retry_on_eintr([&] {
                    return syscall(SYS_getdents64, descriptor_, buffer_, sizeof buffer_);
                });
                if (got < 0) return -1;
                if (got == 0) return 0;
                at_ = 0;
                end_ = static_cast<std::size_t>(got);
            }
            last_ = at_;
            const KernelDirent *record = reinterpret_cast<const KernelDirent *>(buffer_ + at_);
            at_ += record->length;
            const char *name = record->name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            entry.name = name;
            entry.length = std::strlen(name);
            entry.inode = record->inode;
            entry.type = type_of_dirent(record->type);
            return 1;
        }
    }

    void put_back() { at_ = last_; }

private:
    int descriptor_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::size_t last_ = 0;
    alignas(8) char buffer_[32768];
};

DirectoryReader *open_directory_reader(int directory) {
    void *room = allocate(sizeof(DirectoryReader));
    if (room == nullptr) {
        close(directory);
        errno = ENOMEM;
        return nullptr;
    }
    return new (room) DirectoryReader(directory);
}

int directory_reader_descriptor(const DirectoryReader *reader) { return reader->descriptor(); }

int next_directory_entry(DirectoryReader *reader, DirectoryEntry &entry) { return reader->next(entry); }

void put_back_directory_entry(DirectoryReader *reader) { reader->put_back(); }

void close_directory_reader(DirectoryReader *reader) {
    // Not repeated on EINTR: the descriptor is gone either way.
    close(reader->descriptor());
    reader->~DirectoryReader();
    release(reader);
}

}  // namespace ventrix
