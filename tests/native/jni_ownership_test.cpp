// The ownership natives called with a real JNIEnv.
#include "com_kel_io_file_UnixVentrix.h"
#include "jvm.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using ventrix_test::JavaException;

// Each test gets a new fixture object, and with it its own directory and a file owned by user 1
// and group 8. The natives are called directly, with null for the class argument.
class OwnershipNatives : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment is fetched first because GoogleTest runs TearDown even when SetUp ends
        // early, and TearDown uses it; jfile is then still null.
        env = ventrix_test::jni_env();
        VENTRIX_NEEDS_ROOT("files given to other owners");
        file = dir.file("file");
        const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
        // Neither id is root's, so a text wrongly taken as 0 would show in the file's status. The
        // tests also need the system's databases to name user 1 daemon and group 8 mail.
        ASSERT_EQ(0, lchown(file.c_str(), 1, 8));
        jfile = env->NewStringUTF(file.c_str());
    }
    void TearDown() override { env->DeleteLocalRef(jfile); }

    // Takes UTF-16 with its length, so a text may hold a NUL or a surrogate pair, which a C string
    // given to NewStringUTF could not carry as such.
    jstring text(const std::u16string &value) { return ventrix_test::java_string(env, value); }

    JNIEnv *env = nullptr;
    ventrix_test::TempDir dir;
    std::string file;
    jstring jfile = nullptr;
};

TEST_F(OwnershipNatives, QueriesReturnTheNames) {
    jstring owner = Java_com_kel_io_file_UnixVentrix_getFileOwner(env, nullptr, jfile);
    ASSERT_NE(nullptr, owner);
    EXPECT_EQ(u"daemon", ventrix_test::utf16_of(env, owner));
    jstring group = Java_com_kel_io_file_UnixVentrix_getFileGroup(env, nullptr, jfile);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(u"mail", ventrix_test::utf16_of(env, group));
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(OwnershipNatives, AQueryThatFailsReturnsNullWithItsExceptionPending) {
    jstring missing = env->NewStringUTF(dir.file("missing").c_str());
    EXPECT_EQ(nullptr, Java_com_kel_io_file_UnixVentrix_getFileGroup(env, nullptr, missing));
    JavaException thrown;
    ASSERT_TRUE(ventrix_test::take_exception(env, thrown));
    EXPECT_EQ("com.kel.io.file.exception.FileNotFoundException", thrown.class_name);
    // A find result of 0 means the message starts with this text; 002 is ENOENT, and the rest of
    // the message is left open.
    EXPECT_EQ(0u, thrown.message.find("[ERRNO: 002] MSG: "));
}

// Texts that are no names in any database: a NUL inside, a character beyond
// U+FFFF, a digit followed by a NUL.  None may reach chown.
TEST_F(OwnershipNatives, TextsThatCannotBeNamesAreRefused) {
    // The explicit lengths keep the NULs: built from the pointer alone, the first text would end
    // at "ro" and the last would be a plain "0", which is a valid id.
    const std::u16string texts[] = {std::u16string(u"ro\0ot", 5), u"\U0001F600", std::u16string(u"0\0", 2)};
    for (const std::u16string &value : texts) {
        jstring name = text(value);
        Java_com_kel_io_file_UnixVentrix_setFileOwner(env, nullptr, jfile, name);
        JavaException thrown;
        // The exception is taken before the group native runs, so that each native starts with
        // none pending and is judged by its own.
        ASSERT_TRUE(ventrix_test::take_exception(env, thrown));
        EXPECT_EQ("com.kel.io.file.exception.InvalidUserException", thrown.class_name);
        Java_com_kel_io_file_UnixVentrix_setFileGroup(env, nullptr, jfile, name);
        ASSERT_TRUE(ventrix_test::take_exception(env, thrown));
        EXPECT_EQ("com.kel.io.file.exception.InvalidGroupException", thrown.class_name);
        env->DeleteLocalRef(name);
    }
    struct stat status = {};
    ASSERT_EQ(0, lstat(file.c_str(), &status));
    // Had "0\0" been cut at its NUL and used, the ids would be 0 here.
    EXPECT_EQ(1u, status.st_uid);
    EXPECT_EQ(8u, status.st_gid);
}

// Texts whose native form does not fit 1023 bytes are never cut and used:
// digits only, they are a number out of range; with any other character, a
// name longer than any name.  Either way nothing is looked up and the file
// keeps its ids.
TEST_F(OwnershipNatives, TextsTooLongToFitAreRefusedAsTheirKind) {
    const std::string bad_uid = "Problems retrieving UID information.  The string was an invalid UID, and it couldn't "
                                "be mapped to a username either.";
    // Only the owner native tells the two kinds apart by message; the group native is expected to
    // give bad_gid for digits and names alike.
    const std::string no_user = "The username passed down does not appear to exist on the system.  Cannot re-assign.";
    const std::string bad_gid = "Problems retrieving GID information.  The string was an invalid GID, and it couldn't "
                                "be mapped to a groupname, either.";
    // The zeros show what cutting would do: 1023 zeros and a 7 would become 0, which is root, and
    // so would 1023 zeros and an x. U+0663 is a digit in Unicode but counts here as another
    // character, so its text is refused as a name. The hyphen comes after 300 zeros, so the kind
    // cannot be settled from the start of a text alone.
    const struct {
        const char *name;
        std::u16string text;
        // A reference to one of the strings above, which outlive the table.
        const std::string &user_message;
    } cases[] = {
        {"1023 digits, out of range and fitting", std::u16string(1023, u'9'), bad_uid},
        {"1024 digits", std::u16string(1024, u'9'), bad_uid},
        {"1023 zeros and a 7", std::u16string(1023, u'0') + u"7", bad_uid},
        {"5000 digits", std::u16string(5000, u'1'), bad_uid},
        {"1023 digits and a letter", std::u16string(1023, u'0') + u"x", no_user},
        {"a letter and 1023 digits", u"x" + std::u16string(1023, u'0'), no_user},
        {"1023 digits and a non-ASCII digit", std::u16string(1023, u'0') + u"\u0663", no_user},
        {"a digit beyond the first chunk read", std::u16string(300, u'0') + u"-" + std::u16string(800, u'0'), no_user},
    };
    for (const auto &c : cases) {
        // The exceptions taken are local references too.
        ASSERT_EQ(0, env->PushLocalFrame(16));
        jstring name = text(c.text);
        JavaException thrown;
        Java_com_kel_io_file_UnixVentrix_setFileOwner(env, nullptr, jfile, name);
        ASSERT_TRUE(ventrix_test::take_exception(env, thrown)) << c.name;
        EXPECT_EQ("com.kel.io.file.exception.InvalidUserException", thrown.class_name) << c.name;
        // The prefix includes the number 000, so a refusal that carried a system error number
        // would fail here. The closing " : " makes sure the message ends where expected.
        EXPECT_EQ(0u, thrown.message.find("[ERRNO: 000] MSG: " + c.user_message + " : ")) << c.name << ": "
                                                                                           << thrown.message;
        Java_com_kel_io_file_UnixVentrix_setFileGroup(env, nullptr, jfile, name);
        ASSERT_TRUE(ventrix_test::take_exception(env, thrown)) << c.name;
        EXPECT_EQ("com.kel.io.file.exception.InvalidGroupException", thrown.class_name) << c.name;
        EXPECT_EQ(0u, thrown.message.find("[ERRNO: 000] MSG: " + bad_gid + " : ")) << c.name << ": "
                                                                                   << thrown.message;
        // Null carries no reference out of the frame, so the long string and both exceptions of
        // this round are released together.
        env->PopLocalFrame(nullptr);
    }
    struct stat status = {};
    ASSERT_EQ(0, lstat(file.c_str(), &status));
    // Checked once after all the cases, since any single change of owner or group would still be
    // visible.
    EXPECT_EQ(1u, status.st_uid);
    EXPECT_EQ(8u, status.st_gid);
}

// One native gets digits and the other a name, so both ways of reading a text are used. The file
// starts at 1 and 8 and must end at 7 and 0, which also shows that the group change leaves the new
// owner alone.
TEST_F(OwnershipNatives, ChangesByIdAndName) {
    jstring seven = env->NewStringUTF("7");
    jstring root = env->NewStringUTF("root");
    Java_com_kel_io_file_UnixVentrix_setFileOwner(env, nullptr, jfile, seven);
    Java_com_kel_io_file_UnixVentrix_setFileGroup(env, nullptr, jfile, root);
    EXPECT_FALSE(env->ExceptionCheck());
    struct stat status = {};
    ASSERT_EQ(0, lstat(file.c_str(), &status));
    EXPECT_EQ(7u, status.st_uid);
    EXPECT_EQ(0u, status.st_gid);
}

}  // namespace
