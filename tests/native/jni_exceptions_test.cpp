// Ventrix_ThrowException through a real JNIEnv: the class of each kind and
// the composition of the message within its 1023 bytes.
#include "jvm.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ventrix_test::JavaException;
using ventrix_test::jni_env;

const std::string KIND3_STANDARD =
    "An unknown File IO error has occurred.  Please consult up the ERRNO value for your OS.";
const std::string UNKNOWN_STANDARD =
    "An unknown or unexpected file I/O error has occurred.  Please consult the ERRNO value for your operating-system.";

JavaException thrown(int kind, const char *message, int error_number) {
    JNIEnv *env = jni_env();
    Ventrix_ThrowException(env, kind, message, error_number);
    JavaException exception;
    EXPECT_TRUE(ventrix_test::take_exception(env, exception)) << "nothing was raised";
    return exception;
}

TEST(ThrowException, ComposesPrefixMessageSeparatorAndStandardText) {
    const JavaException e = thrown(EXC_EXTENDED_IO, "filename passed in was NULL.", 0);
    EXPECT_EQ("com.kel.io.file.exception.ExtendedIOException", e.class_name);
    EXPECT_EQ("[ERRNO: 000] MSG: filename passed in was NULL. : " + KIND3_STANDARD, e.message);
    EXPECT_EQ(135u, e.message.size());
}

TEST(ThrowException, EachKindRaisesItsClassWithItsStandardMessage) {
    struct Case {
        int kind;
        const char *class_name;
        const char *standard;
    } cases[] = {
        {1, "com.kel.io.file.exception.AccessDeniedException",
         "The current user does not have sufficient authority to perform the requested operation."},
        {2, "com.kel.io.file.exception.FileNotFoundException",
         "The file referenced by this object does not appear to reside on disk."},
        {3, "com.kel.io.file.exception.ExtendedIOException", KIND3_STANDARD.c_str()},
        {4, "com.kel.io.file.exception.InvalidUserException", "A file was attempted to be assigned to an invalid user."},
        {5, "com.kel.io.file.exception.InvalidGroupException",
         "A file was attempted to be assigned to an invalid group."},
        {6, "com.kel.io.file.exception.NotSupportedException",
         "The filesystem operation attempted is not supported by the underlying operating-system file-system."},
        {7, "java.lang.OutOfMemoryError",
         "The operating system refused to allocate any more memory to the current process.  Please free up or add "
         "memory to the system."},
        {0, "com.kel.io.file.exception.ExtendedIOException", UNKNOWN_STANDARD.c_str()},
        {8, "com.kel.io.file.exception.ExtendedIOException", UNKNOWN_STANDARD.c_str()},
        {-1, "com.kel.io.file.exception.ExtendedIOException", UNKNOWN_STANDARD.c_str()},
    };
    for (const Case &c : cases) {
        const JavaException e = thrown(c.kind, "m", 13);
        EXPECT_EQ(c.class_name, e.class_name) << "kind " << c.kind;
        EXPECT_EQ(std::string("[ERRNO: 013] MSG: m : ") + c.standard, e.message) << "kind " << c.kind;
    }
}

TEST(ThrowException, ErrnoPrefix) {
    EXPECT_EQ("[ERRNO: -001] MSG:  : " + KIND3_STANDARD, thrown(3, nullptr, -1).message);
    EXPECT_EQ("[ERRNO: 002] MSG:  : " + KIND3_STANDARD, thrown(3, "", 2).message);
    EXPECT_EQ("[ERRNO: 1234] MSG: x : " + KIND3_STANDARD, thrown(3, "x", 1234).message);
    EXPECT_EQ("[ERRNO: -2147483648] MSG: ", thrown(3, "", INT32_MIN).message.substr(0, 26));
}

TEST(ThrowException, LongMessagesFillTheSpaceFirst) {
    const std::string prefix = "[ERRNO: 036] MSG: ";  // 18 bytes: 1005 left
    struct Case {
        size_t length;
        std::string tail;
    } cases[] = {
        {1005, ""},                     // exactly full: no separator, no standard message
        {1100, ""},                     // longer: cut to the space
        {1004, " "},                    // one byte left: the separator's blank
        {1003, " :"},                   // two bytes: blank and colon
        {1002, " : "},                  // the whole separator, nothing of the standard message
        {1001, " : A"},                 // and the first byte of the standard message
    };
    for (const Case &c : cases) {
        const std::string message(c.length, 'm');
        const JavaException e = thrown(EXC_EXTENDED_IO, message.c_str(), 36);
        const size_t kept = c.length < 1005 ? c.length : 1005;
        EXPECT_EQ(prefix + std::string(kept, 'm') + c.tail, e.message) << c.length;
        EXPECT_EQ(1023u, e.message.size()) << c.length;
    }
}

TEST(ThrowException, CallerMessageIsCutAt1023BytesBeforeComposition) {
    const std::string message(5000, 'q');
    const JavaException e = thrown(EXC_ACCESS_DENIED, message.c_str(), 13);
    EXPECT_EQ(1023u, e.message.size());
}

}  // namespace

// ThrowNew reads modified UTF-8; a caller's message of any bytes reaches
// Java as the UTF-8 reading of its bytes, never as bytes the JVM misreads.
TEST(ThrowException, ACallersMessageOfAnyBytesReachesJavaAsValidText) {
    const std::string prefix = "[ERRNO: 005] MSG: ";
    const std::string tail = " : " + KIND3_STANDARD;
    struct Case {
        const char *what;
        std::string message;
        std::string expected;  // as GetStringUTFChars hands it back: modified UTF-8
    } cases[] = {
        {"UTF-8 stays", "caf\xC3\xA9", prefix + "caf\xC3\xA9" + tail},
        {"a byte that is no UTF-8 is U+FFFD", "caf\xE9", prefix + "caf\xEF\xBF\xBD" + tail},
        {"a stray continuation byte too", "a\x80z", prefix + "a\xEF\xBF\xBDz" + tail},
        {"above U+FFFF, a surrogate pair", "\xF0\x9F\x98\x80", prefix + "\xED\xA0\xBD\xED\xB8\x80" + tail},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.expected, thrown(EXC_EXTENDED_IO, c.message.c_str(), 5).message) << c.what;
    }
}

TEST(ThrowException, ACharacterCutAtTheBoundIsLeftOut) {
    // 1004 + 18 bytes of prefix put the first byte of e acute at byte 1023.
    const std::string message = std::string(1004, 'a') + "\xC3\xA9";
    const JavaException e = thrown(EXC_EXTENDED_IO, message.c_str(), 5);
    EXPECT_EQ("[ERRNO: 005] MSG: " + std::string(1004, 'a'), e.message);
    // A whole character at the end stays.
    const std::string fits = std::string(1003, 'a') + "\xC3\xA9";
    EXPECT_EQ("[ERRNO: 005] MSG: " + fits, thrown(EXC_EXTENDED_IO, fits.c_str(), 5).message);
}
