// Points the library's mount list at a crafted table for a test's scope.
#pragma once

#include "posix/mount_table.hpp"
#include "support.hpp"

#include <fstream>
#include <string>

namespace ventrix_test {

class CraftedTable {
public:
    // A table file holding content.
    explicit CraftedTable(const std::string &content) : path_(dir_.file("mounts")) {
        std::ofstream(path_, std::ios::binary) << content;
        previous_ = ventrix::test_hooks::set_mount_table(path_.c_str());
    }
    // A table at a path of the caller's, which may not exist.
    struct AtPath {};
    CraftedTable(AtPath, const std::string &path) : path_(path) {
        previous_ = ventrix::test_hooks::set_mount_table(path_.c_str());
    }
    ~CraftedTable() { ventrix::test_hooks::set_mount_table(previous_); }
    CraftedTable(const CraftedTable &) = delete;
    CraftedTable &operator=(const CraftedTable &) = delete;

private:
    TempDir dir_;
    std::string path_;
    const char *previous_ = nullptr;
};

}  // namespace ventrix_test
