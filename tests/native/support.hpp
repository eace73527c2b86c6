// Helpers shared by the native tests.
#pragma once

#include <functional>
#include <string>

namespace ventrix_test {

// Runs body with standard output captured, and returns what it wrote.
std::string capture_stdout(const std::function<void()> &body);

// Runs body in a child process with the given environment variables set
// (before the trace switches are read there) and returns its standard output.
std::string in_child_process(const std::function<void()> &body,
                             const std::function<void()> &before = [] {});

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace ventrix_test
