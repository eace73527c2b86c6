// Points the library's mount table at a crafted one (in the format of
// /proc/self/mountinfo) for a test's scope, and writes its lines.
#pragma once

#include "posix/mount_table.hpp"
#include "support.hpp"

#include <fstream>
#include <string>

namespace ventrix_test {

// A line of mountinfo for a mount at mount_point, the texts as the kernel
// writes them (escaped), with an optional field, as the kernel writes one
// for a shared mount.
inline std::string mount_line(const std::string &mount_point, const std::string &source = "dev",
                              const std::string &type = "ext4") {
    return "36 25 8:1 / " + mount_point + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

class CraftedTable {
public:
    // A table file holding content.
    explicit CraftedTable(const std::string &content) : path_(dir_.file("mountinfo")) {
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
