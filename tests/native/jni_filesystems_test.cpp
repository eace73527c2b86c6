// The file-system natives called with the real JNIEnv of an embedded JVM:
// the array built from a crafted mount table, what happens when the list or
// a JNI call fails, and the exceptions of the space queries.
#include "com_kel_io_file_UnixVentrix.h"
#include "core/test_hooks.hpp"
#include "jvm.hpp"
#include "mount_table_fixture.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ventrix_test::capture_stdout;
using ventrix_test::CraftedTable;
using ventrix_test::mount_line;
using ventrix_test::JavaException;
using ventrix_test::jni_env;
using ventrix_test::take_exception;
using ventrix_test::TempDir;
using ventrix_test::utf16_of;

const char *const MOUNT_QUERY_FAILED =
    "[ERRNO: 000] MSG: There was a problem with querying the OS for mount entries.  A list could not be "
    "determined.  IO error. : An unknown File IO error has occurred.  Please consult up the ERRNO value for your OS.";

// Local references made by a native called straight from C++ outlive the
// call; a frame per test releases them.  The capacity is what a native
// method gets from the JVM, so that -Xcheck:jni reports a native that keeps
// more references alive than that.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv *env) : env_(env) { env_->PushLocalFrame(16); }
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame &) = delete;
    LocalFrame &operator=(const LocalFrame &) = delete;

private:
    JNIEnv *env_;
};

std::vector<std::u16string> elements_of(JNIEnv *env, jobjectArray array) {
    std::vector<std::u16string> elements;
    const jsize length = env->GetArrayLength(array);
    for (jsize i = 0; i < length; ++i) {
        auto element = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        elements.push_back(utf16_of(env, element));
        env->DeleteLocalRef(element);
    }
    return elements;
}

// The native, with standard output captured: the JVM writes its JNI
// warnings there.
jobjectArray mounted_file_systems(JNIEnv *env, std::string &output) {
    jobjectArray array = nullptr;
    output = capture_stdout([&] { array = Java_com_kel_io_file_UnixVentrix_getMountedFileSystems(env, nullptr); });
    return array;
}

TEST(GetMountedFileSystems, AnswersTheMountPointsInTheTablesOrder) {
    JNIEnv *env = jni_env();
    const LocalFrame frame(env);
    const CraftedTable table(mount_line("/first", "/dev/vda1") + mount_line("/second\\040dir", "tmpfs", "tmpfs") +
                             "40 1 0:5\n" + mount_line("/third", "server:/x", "nfs4"));
    std::string output;
    jobjectArray array = mounted_file_systems(env, output);
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(nullptr, array);
    EXPECT_EQ((std::vector<std::u16string>{u"/first", u"/second dir", u"", u"/third"}), elements_of(env, array));
    EXPECT_EQ("", output);
}

// A mount point comes back whole, however long, and whatever bytes it holds
// become a valid string: a character above U+FFFF as its surrogate pair, a
// byte that is no UTF-8 as U+FFFD.
TEST(GetMountedFileSystems, KeepsLongMountPointsWholeAndMakesEveryTextValid) {
    JNIEnv *env = jni_env();
    const LocalFrame frame(env);
    const std::string long_mount_point = "/" + std::string(2999, 'm');
    const std::string across_the_old_limit = "/" + std::string(1021, 'c') + "\xC3\xA9" + "tail";
    const std::string longer_than_a_path = "/" + std::string(6000, 'p') + "\xC3\xA9";
    const CraftedTable table(mount_line(long_mount_point, "a") + mount_line(across_the_old_limit, "b") +
                             mount_line("/caf\xE9", "c") + mount_line("/\xF0\x9F\x93\x81", "d") +
                             mount_line(longer_than_a_path, "e"));
    std::string output;
    jobjectArray array = mounted_file_systems(env, output);
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(nullptr, array);
    const std::vector<std::u16string> elements = elements_of(env, array);
    ASSERT_EQ(5u, elements.size());
    EXPECT_EQ(u"/" + std::u16string(2999, u'm'), elements[0]);
    EXPECT_EQ(u"/" + std::u16string(1021, u'c') + u"\u00e9tail", elements[1]);
    EXPECT_EQ(u"/caf\uFFFD", elements[2]);
    EXPECT_EQ(u"/\U0001F4C1", elements[3]);
    EXPECT_EQ(u"/" + std::u16string(6000, u'p') + u"\u00e9", elements[4]);
    EXPECT_EQ("", output);
}

TEST(GetMountedFileSystems, AnEmptyOrUnreadableTableGivesNullWithoutAnException) {
    JNIEnv *env = jni_env();
    const LocalFrame frame(env);
    const TempDir dir;
    for (const std::string &path : {dir.file("missing"), dir.path()}) {
        const CraftedTable table(CraftedTable::AtPath{}, path);
        std::string output;
        EXPECT_EQ(nullptr, mounted_file_systems(env, output)) << path;
        EXPECT_FALSE(env->ExceptionCheck()) << path;
    }
    const CraftedTable table("\n\n");
    std::string output;
    EXPECT_EQ(nullptr, mounted_file_systems(env, output));
    EXPECT_FALSE(env->ExceptionCheck());
}

int failing_allocation = -1;
int allocations = 0;
void *fail_one_allocation(std::size_t size) {
    return allocations++ == failing_allocation ? nullptr : std::malloc(size);
}

TEST(GetMountedFileSystems, AFailedAllocationRaisesTheIoErrorAndGivesNull) {
    JNIEnv *env = jni_env();
    const LocalFrame frame(env);
    const CraftedTable table(mount_line("/first", "a") + mount_line("/second", "b"));
    // The array, the first string, the second string.
    for (int failing : {0, 1, 2}) {
        failing_allocation = failing;
        allocations = 0;
        const ventrix::test_hooks::Allocator previous = ventrix::test_hooks::set_allocator(fail_one_allocation);
        std::string output;
        jobjectArray array = mounted_file_systems(env, output);
        ventrix::test_hooks::set_allocator(previous);
        EXPECT_EQ(nullptr, array) << "allocation " << failing;
        JavaException thrown;
        ASSERT_TRUE(take_exception(env, thrown)) << "allocation " << failing;
        EXPECT_EQ("com.kel.io.file.exception.ExtendedIOException", thrown.class_name);
        EXPECT_EQ(MOUNT_QUERY_FAILED, thrown.message);
        EXPECT_EQ("", output);
    }
}

// ---- JNI calls that fail ------------------------------------------------------------
//
// The JVM cannot be made to fail FindClass, NewStringUTF or NewObjectArray
// on demand, so the test swaps one entry of the environment's function table
// for the duration of a call: it raises OutOfMemoryError, as the JVM would,
// and returns null.  Everything else goes to the JVM's own (checked) entries.

int failing_string = -1;
int strings_made = 0;

jclass failing_find_class(JNIEnv *env, const char *) {
    ventrix_test::raise_injected_out_of_memory(env);
    return nullptr;
}

jstring failing_new_string_utf(JNIEnv *env, const char *utf8) {
    if (strings_made++ == failing_string) {
        ventrix_test::raise_injected_out_of_memory(env);
        return nullptr;
    }
    return ventrix_test::jvm_functions()->NewStringUTF(env, utf8);
}

jobjectArray failing_new_object_array(JNIEnv *env, jsize, jclass, jobject) {
    ventrix_test::raise_injected_out_of_memory(env);
    return nullptr;
}

using ventrix_test::PatchedEnvironment;

// A native that went on calling JNI functions with the exception pending,
// or stored into an array it did not get, would draw -Xcheck:jni warnings
// (or crash); it must return null with the JVM's exception as it was.
TEST(GetMountedFileSystems, AFailedJniCallEndsTheCallWithItsException) {
    JNIEnv *env = jni_env();
    const LocalFrame frame(env);
    const CraftedTable table(mount_line("/first", "a") + mount_line("/second", "b") + mount_line("/third", "c"));
    struct Case {
        const char *what;
        void (*patch)(JNINativeInterface_ &);
        int failing_string;
    };
    const Case cases[] = {
        {"FindClass", [](JNINativeInterface_ &t) { t.FindClass = failing_find_class; }, -1},
        {"NewStringUTF of the initial element", [](JNINativeInterface_ &t) { t.NewStringUTF = failing_new_string_utf; },
         0},
        {"NewObjectArray", [](JNINativeInterface_ &t) { t.NewObjectArray = failing_new_object_array; }, -1},
        {"NewStringUTF of the second entry", [](JNINativeInterface_ &t) { t.NewStringUTF = failing_new_string_utf; },
         2},
    };
    for (const Case &c : cases) {
        failing_string = c.failing_string;
        strings_made = 0;
        jobjectArray array = nullptr;
        std::string output;
        {
            PatchedEnvironment patched(env);
            c.patch(patched.table());
            array = mounted_file_systems(env, output);
        }
        EXPECT_EQ(nullptr, array) << c.what;
        JavaException thrown;
        ASSERT_TRUE(take_exception(env, thrown)) << c.what;
        EXPECT_EQ("java.lang.OutOfMemoryError", thrown.class_name) << c.what;
        EXPECT_EQ("injected", thrown.message) << c.what;
        EXPECT_EQ("", output) << c.what;
    }
}

// Every element's reference is dropped once stored: a table of thousands of
// records stays within a native's local-reference capacity.
TEST(GetMountedFileSystems, KeepsFewLocalReferencesForALongTable) {
    JNIEnv *env = jni_env();
    const LocalFrame frame(env);
    std::string content;
    for (int i = 0; i < 3000; ++i) content += mount_line("/mnt/" + std::to_string(i));
    const CraftedTable table(content);
    std::string output;
    jobjectArray array = mounted_file_systems(env, output);
    ASSERT_NE(nullptr, array);
    ASSERT_EQ(3000, env->GetArrayLength(array));
    auto last = static_cast<jstring>(env->GetObjectArrayElement(array, 2999));
    EXPECT_EQ(u"/mnt/2999", utf16_of(env, last));
    EXPECT_EQ("", output);
}

// ---- Space --------------------------------------------------------------------------

using SpaceNative = jlong (*)(JNIEnv *, jclass, jstring);
struct SpaceNativeCase {
    const char *name;
    SpaceNative native;
};
const SpaceNativeCase SPACE_NATIVES[] = {
    {"getFreeSpace", Java_com_kel_io_file_UnixVentrix_getFreeSpace},
    {"getFileSystemSize", Java_com_kel_io_file_UnixVentrix_getFileSystemSize},
};

const char *const NOT_FOUND_TEXT =
    "MSG: The path does not exist on the system or the path was too long. : The file referenced by this object does "
    "not appear to reside on disk.";

TEST(SpaceNatives, ANullPathGivesZeroWithoutAnException) {
    JNIEnv *env = jni_env();
    for (const SpaceNativeCase &n : SPACE_NATIVES) {
        EXPECT_EQ(0, n.native(env, nullptr, nullptr)) << n.name;
        EXPECT_FALSE(env->ExceptionCheck()) << n.name;
    }
}

TEST(SpaceNatives, RaiseTheExceptionOfTheReportedKind) {
    JNIEnv *env = jni_env();
    const LocalFrame frame(env);
    const TempDir dir;
    ASSERT_EQ(0, symlink("loop", dir.file("loop").c_str()));
    struct Case {
        std::string path;
        const char *class_name;
        std::string message;
    };
    const Case cases[] = {
        {dir.file("missing"), "com.kel.io.file.exception.FileNotFoundException",
         std::string("[ERRNO: 002] ") + NOT_FOUND_TEXT},
        {dir.file("loop"), "com.kel.io.file.exception.ExtendedIOException",
         "[ERRNO: 040] MSG: An unexpected OS error occurred while performing the operation.  Please refer to the "
         "system errno table for specifics. : An unknown File IO error has occurred.  Please consult up the ERRNO "
         "value for your OS."},
    };
    for (const SpaceNativeCase &n : SPACE_NATIVES) {
        for (const Case &c : cases) {
            EXPECT_EQ(0, n.native(env, nullptr, env->NewStringUTF(c.path.c_str()))) << n.name << " " << c.path;
            JavaException thrown;
            ASSERT_TRUE(take_exception(env, thrown)) << n.name << " " << c.path;
            EXPECT_EQ(c.class_name, thrown.class_name) << n.name << " " << c.path;
            EXPECT_EQ(c.message, thrown.message) << n.name << " " << c.path;
        }
    }
}

// The path exists, so a statfs of its first 1023 bytes or of the whole
// would answer; the native refuses it instead.
TEST(SpaceNatives, RefuseAPathTooLongForTheBuffer) {
    JNIEnv *env = jni_env();
    const LocalFrame frame(env);
    const TempDir dir;
    std::string path = dir.path();
    while (path.size() < 1100) {
        path += "/" + std::string(200, 'd');
        ASSERT_EQ(0, mkdir(path.c_str(), 0755));
    }
    for (const SpaceNativeCase &n : SPACE_NATIVES) {
        EXPECT_EQ(0, n.native(env, nullptr, env->NewStringUTF(path.c_str()))) << n.name;
        JavaException thrown;
        ASSERT_TRUE(take_exception(env, thrown)) << n.name;
        EXPECT_EQ("com.kel.io.file.exception.FileNotFoundException", thrown.class_name) << n.name;
        EXPECT_EQ(std::string("[ERRNO: 036] ") + NOT_FOUND_TEXT, thrown.message) << n.name;
    }
}

}  // namespace
