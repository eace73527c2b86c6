#include "support.hpp"
#include <clocale>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ventrix_test {
namespace {

std::string read_all(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
}

}  // namespace

std::string capture_stdout(const std::function<void()> &body) {
    fflush(stdout);
    char name[] = "/tmp/ventrix-stdout-XXXXXX";
    const int fd = mkstemp(name);
    unlink(name);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    body();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text = read_all(fd);
    close(fd);
    return text;
}

std::string in_child_process(const std::function<void()> &body, const std::function<void()> &before) {
    char name[] = "/tmp/ventrix-child-XXXXXX";
    const int fd = mkstemp(name);
    unlink(name);
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, STDOUT_FILENO);
        before();
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child process failed";
    std::string text = read_all(fd);
    close(fd);
    return text;
}

ScopedLocale::ScopedLocale(const char *name, Missing missing) : saved_(setlocale(LC_ALL, nullptr)) {
    available_ = setlocale(LC_ALL, name) != nullptr;
    if (!available_ && missing == Missing::fails) ADD_FAILURE() << "locale " << name << " is missing";
}

ScopedLocale::~ScopedLocale() { setlocale(LC_ALL, saved_.c_str()); }

TempDir::TempDir() {
    char name[] = "/tmp/ventrix-test-XXXXXX";
    path_ = mkdtemp(name);
}

TempDir::~TempDir() {
    const std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

}  // namespace ventrix_test
