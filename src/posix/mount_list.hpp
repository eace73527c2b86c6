// The mount list the exported UnixVentrix_getMountList hands out: a
// NULL-terminated array of the mount points of the system's table
// (posix/mount_table.hpp), each string and the array from the library's
// allocator, released by UnixVentrix_freeMountList.
#pragma once

#include "core/allocation.hpp"
#include "core/frame.hpp"
#include "posix/mount_table.hpp"

#include <cstring>

namespace ventrix {

// A mount list and its one owner, from the first entry appended to the end
// of the native that hands it to Java: whoever holds the list releases it,
// through UnixVentrix_freeMountList, unless it hands the list on.
//
// Its array grows geometrically into a fresh block, so that a table of n
// mounts costs O(n) copying, and at every moment, also after a failed
// allocation, it is a complete NULL-terminated list.
class MountList final : public MountSink {
public:
    MountList() = default;
    // Takes over a list that UnixVentrix_getMountList returned.
    explicit MountList(char **list) : list_(list) {
        while (list_ != nullptr && list_[count_] != nullptr) ++count_;
        capacity_ = count_ + 1;
    }
    ~MountList() {
        if (list_ != nullptr) UnixVentrix_freeMountList(list_);
    }
    MountList(const MountList &) = delete;
    MountList &operator=(const MountList &) = delete;

    bool wants_count() const override { return Ventrix_log_is_dbg_enabled() != 0; }

    void count(int records) override {
        Ventrix_log("Processing [%d] mount entries for potential return.\n", records);
    }

    // Appends a copy of the record's mount point.  False when an
    // allocation failed: the list keeps the entries so far, and nothing
    // more may be appended.
    bool add(const TableMount &mount) override { return add(mount.mount_point, std::strlen(mount.mount_point)); }

    // Appends a copy of the length bytes at mount_point; false as above.
    bool add(const char *mount_point, std::size_t length) {
        if (count_ + 2 > capacity_ && !grow()) {
            Ventrix_log("Failed to allocate memory for a resized mount list array.\n");
            return false;
        }
        auto *copy = static_cast<char *>(allocate(length + 1));
        if (copy == nullptr) {
            Ventrix_log("Failed to allocate memory for a new string for the mount list.\n");
            return false;
        }
        std::memcpy(copy, mount_point, length);
        copy[length] = '\0';
        list_[count_] = copy;
        list_[++count_] = nullptr;
        return true;
    }

    char *const *get() const { return list_; }
    std::size_t size() const { return count_; }

    // The list, now the caller's to release.
    char **release() {
        char **list = list_;
        list_ = nullptr;
        count_ = capacity_ = 0;
        return list;
    }

private:
    static constexpr std::size_t FIRST_SLOTS = 32;

    // Twice the slots (FIRST_SLOTS at first), the entries and the
    // terminator copied over.
    bool grow() {
        const std::size_t slots = capacity_ == 0 ? FIRST_SLOTS : 2 * capacity_;
        auto **grown = static_cast<char **>(allocate(slots * sizeof(char *)));
        if (grown == nullptr) return false;
        if (list_ != nullptr) std::memcpy(grown, list_, count_ * sizeof(char *));
        grown[count_] = nullptr;
        ventrix::release(list_);
        list_ = grown;
        capacity_ = slots;
        return true;
    }

    char **list_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;  // slots of list_, the terminator's included
};

}  // namespace ventrix
