// Extended attributes through the platform's floor: answers as the C
// library gives them (a size, 0 or -1 with errno), a link's own attributes
// without following, the size asked for with an empty buffer, ERANGE for a
// buffer too small, and a missing attribute told apart from other failures.

#include "posix/xattr.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

class XattrTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.file("file");
        FILE *made = std::fopen(file.c_str(), "w");
        ASSERT_NE(made, nullptr);
        std::fclose(made);
        link = dir.file("link");
        ASSERT_EQ(symlink("file", link.c_str()), 0);
        if (ventrix::write_extended_attribute(file.c_str(), "user.probe", true, "", 0) != 0) {
            GTEST_SKIP() << "no user extended attributes on the temporary directory's file system (errno " << errno
                         << ")";
        }
        ASSERT_EQ(ventrix::remove_extended_attribute(file.c_str(), "user.probe", true), 0);
    }

    ventrix_test::TempDir dir;
    std::string file;
    std::string link;
};

TEST_F(XattrTest, WrittenValuesReadBackWithTheirSizes) {
    ASSERT_EQ(ventrix::write_extended_attribute(file.c_str(), "user.a", true, "value", 5), 0);
    ASSERT_EQ(ventrix::write_extended_attribute(file.c_str(), "user.empty", true, "", 0), 0);
    char buffer[16] = {};
    EXPECT_EQ(ventrix::read_extended_attribute(file.c_str(), "user.a", true, nullptr, 0), 5);
    EXPECT_EQ(ventrix::read_extended_attribute(file.c_str(), "user.a", true, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "value");
    EXPECT_EQ(ventrix::read_extended_attribute(file.c_str(), "user.empty", true, buffer, sizeof buffer), 0);
    errno = 0;
    EXPECT_EQ(ventrix::read_extended_attribute(file.c_str(), "user.a", true, buffer, 2), -1);
    EXPECT_EQ(errno, ERANGE);

    char names[64] = {};
    const ssize_t listed = ventrix::list_extended_attributes(file.c_str(), true, names, sizeof names);
    ASSERT_EQ(listed, static_cast<ssize_t>(sizeof "user.a" + sizeof "user.empty"));
    EXPECT_EQ(ventrix::list_extended_attributes(file.c_str(), true, nullptr, 0), listed);
    const std::string list(names, static_cast<std::size_t>(listed));
    EXPECT_NE(list.find(std::string("user.a\0", 7)), std::string::npos);
    EXPECT_NE(list.find(std::string("user.empty\0", 11)), std::string::npos);
    errno = 0;
    EXPECT_EQ(ventrix::list_extended_attributes(file.c_str(), true, names, 3), -1);
    EXPECT_EQ(errno, ERANGE);
}

TEST_F(XattrTest, AMissingAttributeIsToldApart) {
    char buffer[4];
    errno = 0;
    EXPECT_EQ(ventrix::read_extended_attribute(file.c_str(), "user.none", true, buffer, sizeof buffer), -1);
    EXPECT_TRUE(ventrix::is_missing_attribute(errno));
    errno = 0;
    EXPECT_EQ(ventrix::remove_extended_attribute(file.c_str(), "user.none", true), -1);
    EXPECT_TRUE(ventrix::is_missing_attribute(errno));
    errno = 0;
    EXPECT_EQ(ventrix::read_extended_attribute(dir.file("none").c_str(), "user.a", true, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(ventrix::is_missing_attribute(ENOENT));
}

TEST_F(XattrTest, ALinkIsFollowedOnlyWhenAsked) {
    ASSERT_EQ(ventrix::write_extended_attribute(link.c_str(), "user.through", true, "t", 1), 0);
    char buffer[4];
    EXPECT_EQ(ventrix::read_extended_attribute(file.c_str(), "user.through", true, buffer, sizeof buffer), 1);
    errno = 0;
    EXPECT_EQ(ventrix::read_extended_attribute(link.c_str(), "user.through", false, buffer, sizeof buffer), -1);
    EXPECT_TRUE(ventrix::is_missing_attribute(errno)) << "the link itself has no such attribute";
    EXPECT_EQ(ventrix::list_extended_attributes(link.c_str(), false, buffer, sizeof buffer), 0);
    errno = 0;
    // Linux keeps user. attributes off links: the link itself refuses one.
    EXPECT_EQ(ventrix::write_extended_attribute(link.c_str(), "user.own", false, "x", 1), -1);
    EXPECT_EQ(errno, EPERM);
}

}  // namespace
