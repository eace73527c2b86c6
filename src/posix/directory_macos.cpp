// macOS: a directory's entries read with the C library's stream over the
// descriptor (fdopendir, readdir), plain POSIX.

#include "posix/directory.hpp"

#include "core/allocation.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace ventrix {

class DirectoryReader {
public:
    explicit DirectoryReader(DIR *stream) : stream_(stream) {}

    DIR *stream() const { return stream_; }

    int next(DirectoryEntry &entry) {
        for (;;) {
            const struct dirent *record = held_;
            if (put_back_ && record != nullptr) {
                put_back_ = false;
            } else {
                errno = 0;
                record = readdir(stream_);
                if (record == nullptr) return errno == 0 ? 0 : -1;
                held_ = record;
            }
            const char *name = record->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            entry.name = name;
            entry.length = std::strlen(name);
            entry.inode = static_cast<std::uint64_t>(record->d_ino);
            entry.type = type_of_dirent(record->d_type);
            return 1;
        }
    }

    void put_back() { put_back_ = true; }

private:
    DIR *stream_;
    const struct dirent *held_ = nullptr;
    bool put_back_ = false;
};

DirectoryReader *open_directory_reader(int directory) {
    void *room = allocate(sizeof(DirectoryReader));
    if (room == nullptr) {
        close(directory);
        errno = ENOMEM;
        return nullptr;
    }
    DIR *stream = fdopendir(directory);
    if (stream == nullptr) {
        const int error_number = errno;
        close(directory);
        release(room);
        errno = error_number;
        return nullptr;
    }
    return new (room) DirectoryReader(stream);
}

int directory_reader_descriptor(const DirectoryReader *reader) { return dirfd(reader->stream()); }

int next_directory_entry(DirectoryReader *reader, DirectoryEntry &entry) { return reader->next(entry); }

void put_back_directory_entry(DirectoryReader *reader) { reader->put_back(); }

void close_directory_reader(DirectoryReader *reader) {
    closedir(reader->stream());
    reader->~DirectoryReader();
    release(reader);
}

}  // namespace ventrix
