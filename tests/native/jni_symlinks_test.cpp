// The link natives called with the JNIEnv of a real JVM: the readlink step
// through its seam (an interrupted call, a buffer filled to its end) and
// link texts whose bytes JNI could not take as they are.
#include "com_kel_io_file_UnixVentrix.h"
#include "core/test_hooks.hpp"
#include "posix/links.hpp"
#include "jvm.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <langinfo.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using ventrix_test::java_string;
using ventrix_test::JavaException;
using ventrix_test::jni_env;
using ventrix_test::take_exception;
using ventrix_test::TempDir;
using ventrix_test::utf16_of;

int read_link_calls = 0;
std::size_t read_link_size = 0;

// Installs a readlink for the length of a test.
class ReadLinkReplaced {
public:
    explicit ReadLinkReplaced(ventrix::test_hooks::ReadLinkCall call) : previous_(ventrix::test_hooks::set_read_link_call(call)) {
        read_link_calls = 0;
        read_link_size = 0;
    }
    ~ReadLinkReplaced() { ventrix::test_hooks::set_read_link_call(previous_); }

private:
    ventrix::test_hooks::ReadLinkCall previous_;
};

class SymlinkNatives : public ::testing::Test {
protected:
    void SetUp() override {
        env = jni_env();
        ASSERT_NE(nullptr, env);
        // Link texts come back under the locale the JVM took from the
        // environment: C.UTF-8 under CTest.
        ASSERT_STREQ("UTF-8", nl_langinfo(CODESET));
    }

    jstring path_string(const std::string &path) {
        return java_string(env, std::u16string(path.begin(), path.end()));
    }

    // getSymLinkValue of path: its UTF-16 text, or the exception it raised.
    bool read_value(const std::string &path, std::u16string &value, JavaException &raised) {
        jstring jpath = path_string(path);
        jstring result = Java_com_kel_io_file_UnixVentrix_getSymLinkValue(env, nullptr, jpath);
        env->DeleteLocalRef(jpath);
        if (take_exception(env, raised)) {
            EXPECT_EQ(nullptr, result);
            return false;
        }
        EXPECT_NE(nullptr, result);
        if (result == nullptr) return false;
        value = utf16_of(env, result);
        env->DeleteLocalRef(result);
        return true;
    }

    JNIEnv *env = nullptr;
};

TEST_F(SymlinkNatives, AnInterruptedReadlinkIsReportedAndNotRepeated) {
    const ReadLinkReplaced interrupted([](const char *, char *, std::size_t) -> ssize_t {
        ++read_link_calls;
        errno = EINTR;
        return -1;
    });
    std::u16string value;
    JavaException raised;
    ASSERT_FALSE(read_value("/any/link", value, raised));
    EXPECT_EQ(1, read_link_calls);
    EXPECT_EQ("com.kel.io.file.exception.ExtendedIOException", raised.class_name);
    EXPECT_EQ(0u, raised.message.rfind("[ERRNO: 004] MSG: System error occured. : ", 0)) << raised.message;
}

TEST_F(SymlinkNatives, AReadlinkThatFillsTheWholeBufferIsRefusedNotCut) {
    // Fills every byte it is given, as readlink does for a text longer than
    // the buffer, and leaves no terminator: the native must not write one
    // past the end, nor hand back a part of the text as if it were whole.
    const ReadLinkReplaced filling([](const char *, char *buffer, std::size_t size) -> ssize_t {
        ++read_link_calls;
        read_link_size = size;
        std::memset(buffer, 'f', size);
        return static_cast<ssize_t>(size);
    });
    std::u16string value;
    JavaException raised;
    ASSERT_FALSE(read_value("/any/link", value, raised));
    EXPECT_EQ(1, read_link_calls);
    EXPECT_EQ(static_cast<std::size_t>(PATH_MAX + 1), read_link_size);
    EXPECT_EQ("com.kel.io.file.exception.FileNotFoundException", raised.class_name);
    EXPECT_EQ(0u, raised.message.rfind("[ERRNO: 036] MSG: ", 0)) << raised.message;
}

TEST_F(SymlinkNatives, TextsAroundTheBufferSizeFromTheFileSystemComeBackWhole) {
    const TempDir dir;
    // Linux stores link texts of up to 4095 bytes.
    for (const std::size_t length : {1, 1022, 1023, 1024, 1500, 4095}) {
        std::string text;
        while (text.size() < length) text += "part" + std::to_string(text.size()) + "/";
        text.resize(length);
        const std::string link = dir.file("link-" + std::to_string(length));
        ASSERT_EQ(0, symlink(text.c_str(), link.c_str())) << length;
        std::u16string value;
        JavaException raised;
        ASSERT_TRUE(read_value(link, value, raised)) << length << ": " << raised.message;
        EXPECT_EQ(std::u16string(text.begin(), text.end()), value) << length;
    }
}

TEST_F(SymlinkNatives, BytesJniCannotTakeAsTheyAreArriveAsCharacters) {
    const TempDir dir;
    const struct {
        const char *bytes;
        std::u16string expected;
    } cases[] = {
        {"plain", u"plain"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},   // one 4-byte sequence: a surrogate pair in Java
        {"a\xFF" "b", u"a\uFFFD" "b"},
        {"\xC3\xA9t\xC3", u"\u00E9t\uFFFD"},    // a sequence cut at the end
        {"\xED\xA0\x80", u"\uFFFD"},  // an encoded surrogate half: one U+FFFD, as the JDK reads it
    };
    int i = 0;
    for (const auto &c : cases) {
        const std::string link = dir.file("bytes-" + std::to_string(i++));
        ASSERT_EQ(0, symlink(c.bytes, link.c_str()));
        std::u16string value;
        JavaException raised;
        ASSERT_TRUE(read_value(link, value, raised)) << raised.message;
        EXPECT_EQ(c.expected, value) << link;
    }
}

TEST_F(SymlinkNatives, ATargetThatDoesNotFitMakesNoLink) {
    const TempDir dir;
    const std::string link = dir.file("link");
    jstring jlink = path_string(link);
    jstring jtarget = path_string(std::string(1024, 't'));
    Java_com_kel_io_file_UnixVentrix_createSymLink(env, nullptr, jlink, jtarget);
    JavaException raised;
    ASSERT_TRUE(take_exception(env, raised));
    EXPECT_EQ("com.kel.io.file.exception.FileNotFoundException", raised.class_name);
    EXPECT_EQ(0u, raised.message.rfind("[ERRNO: 036] MSG: File does not exist on system or the file name was too long.", 0))
        << raised.message;
    EXPECT_EQ(-1, access(link.c_str(), F_OK));

    // One byte shorter fits, and is stored whole.
    env->DeleteLocalRef(jtarget);
    jtarget = path_string(std::string(1023, 't'));
    Java_com_kel_io_file_UnixVentrix_createSymLink(env, nullptr, jlink, jtarget);
    ASSERT_FALSE(take_exception(env, raised)) << raised.message;
    char stored[2048];
    EXPECT_EQ(1023, readlink(link.c_str(), stored, sizeof stored));
    env->DeleteLocalRef(jlink);
    env->DeleteLocalRef(jtarget);
}

TEST_F(SymlinkNatives, NullArgumentsReachNoSystemCall) {
    const ReadLinkReplaced counting([](const char *, char *, std::size_t) -> ssize_t {
        ++read_link_calls;
        return 0;
    });
    JavaException raised;
    EXPECT_EQ(nullptr, Java_com_kel_io_file_UnixVentrix_getSymLinkValue(env, nullptr, nullptr));
    ASSERT_TRUE(take_exception(env, raised));
    EXPECT_EQ(0u, raised.message.rfind("[ERRNO: 000] MSG: filename passed in was NULL. : ", 0)) << raised.message;
    EXPECT_EQ(0, read_link_calls);

    Java_com_kel_io_file_UnixVentrix_symlinkDelete(env, nullptr, nullptr);
    ASSERT_TRUE(take_exception(env, raised));
    EXPECT_EQ("com.kel.io.file.exception.ExtendedIOException", raised.class_name);
    EXPECT_EQ(0u, raised.message.rfind("[ERRNO: 000] MSG: filename passed in was NULL. : ", 0)) << raised.message;

    EXPECT_EQ(0, Java_com_kel_io_file_UnixVentrix_isSymLink(env, nullptr, nullptr));
    ASSERT_TRUE(take_exception(env, raised));
    EXPECT_EQ(0u, raised.message.rfind("[ERRNO: 000] MSG: filename passed in was NULL. : ", 0)) << raised.message;
}

}  // namespace
