// The exported space figures: the free and total bytes of the file system
// holding a path, from the statfs of space_SUFFIX.cpp.  A failure is
// reported through the optional kind and errno slots.

#include "posix/space.hpp"

#include "core/frame.hpp"

#include <unistd.h>

namespace ventrix {
namespace {

constexpr FailureRow STATFS_KINDS[] = {
    {EXC_FILE_NOT_FOUND, nullptr, {ENOENT, ENOTDIR, ENAMETOOLONG}},
    {EXC_ACCESS_DENIED, nullptr, {EACCES}},
    {EXC_NOT_SUPPORTED, nullptr, {ENOSYS}},
    {EXC_EXTENDED_IO, nullptr, {}},
};

// Free bytes: the superuser may also fill the blocks held back from others.
// Where nothing is held back (free and available counts are the same, as on
// tmpfs) both answers agree, and the user id is not asked for.
std::int64_t free_bytes(const SpaceFigures &figures) {
    const bool blocks_held_back = figures.free != figures.available;
    if (blocks_held_back && geteuid() == 0 && figures.free > 0) return byte_count(figures.unit, figures.free);
    if (figures.available > 0) return byte_count(figures.unit, figures.available);
    return 0;
}

std::int64_t total_bytes(const SpaceFigures &figures) { return byte_count(figures.unit, figures.blocks); }

std::int64_t query_space(const char *name, const char *path, int *error_kind, int *error_number,
                         std::int64_t (*figure)(const SpaceFigures &)) {
    const TraceScope trace(name);
    if (error_kind != nullptr) *error_kind = 0;
    if (error_number != nullptr) *error_number = 0;
    if (path == nullptr) return 0;
    SpaceFigures figures;
    if (!read_space_figures(path, figures)) {
        const int failure = errno;
        if (error_kind != nullptr) *error_kind = space_failure_kind(failure);
        if (error_number != nullptr) *error_number = failure;
        return 0;
    }
    return figure(figures);
}

}  // namespace

int space_failure_kind(int error_number) { return classify(error_number, STATFS_KINDS).kind; }

std::int64_t byte_count(std::uint64_t unit, std::uint64_t blocks) {
    std::int64_t bytes = 0;
    if (unit > static_cast<std::uint64_t>(INT64_MAX) || blocks > static_cast<std::uint64_t>(INT64_MAX) ||
        __builtin_mul_overflow(static_cast<std::int64_t>(unit), static_cast<std::int64_t>(blocks), &bytes)) {
        return INT64_MAX;
    }
    return bytes;
}

}  // namespace ventrix

// ---- Exported Unix functions -------------------------------------------------

extern "C" int64_t UnixVentrix_getFreeSpace(const char *path, int *error_kind, int *error_number) {
    return ventrix::query_space("UnixVentrix_getFreeSpace", path, error_kind, error_number, ventrix::free_bytes);
}

extern "C" int64_t UnixVentrix_getFileSystemSize(const char *path, int *error_kind, int *error_number) {
    return ventrix::query_space("UnixVentrix_getFileSystemSize", path, error_kind, error_number,
                                ventrix::total_bytes);
}
