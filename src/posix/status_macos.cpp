// A file's status on macOS: lstat or stat, whose record also holds the birth
// time and the file's flags (chflags).

#include "posix/status.hpp"
#include "posix/stat_slots.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

namespace ventrix {
namespace {

// The flags of st_flags, and the library's attribute for each; the user and
// the system forms of immutable and append-only count alike.
constexpr struct {
    std::uint32_t flag;
    std::int64_t attribute;
} FLAGS[] = {
    {UF_NODUMP, ATTRIBUTE_NO_DUMP},     {UF_IMMUTABLE, ATTRIBUTE_IMMUTABLE}, {SF_IMMUTABLE, ATTRIBUTE_IMMUTABLE},
    {UF_APPEND, ATTRIBUTE_APPEND_ONLY}, {SF_APPEND, ATTRIBUTE_APPEND_ONLY},  {UF_COMPRESSED, ATTRIBUTE_COMPRESSED},
    {UF_HIDDEN, ATTRIBUTE_HIDDEN},
};

// Every file's flags tell each of these, set or not.
constexpr std::int64_t REPORTED_ATTRIBUTES =
    ATTRIBUTE_NO_DUMP | ATTRIBUTE_IMMUTABLE | ATTRIBUTE_APPEND_ONLY | ATTRIBUTE_COMPRESSED | ATTRIBUTE_HIDDEN;

void fill_times(std::int64_t (&slots)[STATUS_SLOTS], int seconds_slot, const struct timespec &time) {
    slots[seconds_slot] = time.tv_sec;
    slots[seconds_slot + 1] = time.tv_nsec;
}

}  // namespace

int read_entry_status(int directory, const char *name, bool follow, std::int64_t (&slots)[STATUS_SLOTS]) {
    struct stat status;
    if (fstatat(directory, name, &status, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return -1;
    // A file system that keeps no birth time leaves it 0.
    const bool born = status.st_birthtimespec.tv_sec != 0 || status.st_birthtimespec.tv_nsec != 0;
    slots[SLOT_FILLED] = FILLED_BASIC | (born ? FILLED_BIRTH_TIME : 0);
    fill_from_stat(status, slots);
    fill_times(slots, SLOT_ACCESS_SECONDS, status.st_atimespec);
    fill_times(slots, SLOT_MODIFY_SECONDS, status.st_mtimespec);
    fill_times(slots, SLOT_CHANGE_SECONDS, status.st_ctimespec);
    fill_times(slots, SLOT_BIRTH_SECONDS, status.st_birthtimespec);
    std::int64_t attributes = 0;
    for (const auto &row : FLAGS) {
        if ((status.st_flags & row.flag) != 0) attributes |= row.attribute;
    }
    slots[SLOT_ATTRIBUTES] = attributes;
    slots[SLOT_ATTRIBUTES_REPORTED] = REPORTED_ATTRIBUTES;
    return 0;
}

int read_file_status(const char *path, bool follow, std::int64_t (&slots)[STATUS_SLOTS]) {
    return read_entry_status(AT_FDCWD, path, follow, slots);
}

bool test_hooks::set_extended_status_enabled(bool) { return false; }

}  // namespace ventrix
