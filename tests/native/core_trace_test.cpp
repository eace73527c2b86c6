// The trace: its two switches, its line format and the thread-id text.
#include "core/test_hooks.hpp"
#include "core/trace.hpp"
#include "support.hpp"
#include "ventrix.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <stdlib.h>

#include <regex>
#include <string>

namespace {

using ventrix_test::in_child_process;

// The prefix every trace line carries: the time in lower-case hex, then the
// thread-id text (16 upper-case hex digits for an 8-byte pthread_t).
const std::string PREFIX = R"(Time: \[0x[0-9a-f]+\], Thread ID: \[0x[0-9A-F]{16}\]: )";

// Builds the setup step for a child process. Both variables are cleared first so that the parent's
// environment cannot leak in, and the init call comes last because it is what reads them. The
// entry/exit variable gets an empty value, since being set is enough. The capture copies the
// debug_value pointer, not its text, so pass a string that outlives the returned function, such as
// a literal.
std::function<void()> with_env(bool debug, bool entryexit, const char *debug_value = "1") {
    return [=] {
        unsetenv("__JNI_VENTRIX_DEBUG");
        unsetenv("__JNI_VENTRIX_ENTRYEXIT");
        if (debug) setenv("__JNI_VENTRIX_DEBUG", debug_value, 1);
        if (entryexit) setenv("__JNI_VENTRIX_ENTRYEXIT", "", 1);
        Ventrix_log_init_dbg();
    };
}

// Produces one general line between an entry and an exit line, so a single output shows what each
// switch lets through.
void trace_some_of_everything() {
    Ventrix_log_entry("Java_com_kel_io_file_UnixVentrix_getGroupPermissions");
    Ventrix_log("STATing file: [%s]\n", "/tmp/x");
    Ventrix_log_exit("Java_com_kel_io_file_UnixVentrix_getGroupPermissions");
}

TEST(Trace, WritesNothingWithBothSwitchesOff) {
    const std::string out = in_child_process(
        [] {
            trace_some_of_everything();
            EXPECT_EQ(0, Ventrix_log_is_dbg_enabled());
            EXPECT_EQ(0, Ventrix_log_is_entryexit_enabled());
        },
        with_env(false, false));
    EXPECT_EQ("", out);
}

TEST(Trace, LoadLineIsTheOnlyLineOfTheLoadHook) {
    // Both arguments are null, so the hook has to finish without calling into a VM.
    const std::string out = in_child_process([] { JNI_OnLoad(nullptr, nullptr); }, with_env(true, false));
    EXPECT_TRUE(std::regex_match(out, std::regex(PREFIX + R"(Ventrix library initialized\.  Build version is: \[\[VOKTA\] V1_20070517-1\]\n)")))
        << out;
}

TEST(Trace, EmptyValueSwitchesTheGeneralTraceOn) {
    const std::string out = in_child_process([] { Ventrix_log("hello\n"); }, with_env(true, false, ""));
    EXPECT_TRUE(std::regex_search(out, std::regex(PREFIX + "hello\n$"))) << out;
}

TEST(Trace, EachSwitchGovernsItsOwnLines) {
    // Each switch setting gets its own child, because a switch turned on in one process cannot be
    // turned off for the next check.
    const std::string general = in_child_process(trace_some_of_everything, with_env(true, false));
    EXPECT_EQ(std::string::npos, general.find("entering")) << general;
    EXPECT_TRUE(std::regex_search(general, std::regex(PREFIX + R"(STATing file: \[/tmp/x\]\n$)"))) << general;

    const std::string entryexit = in_child_process(trace_some_of_everything, with_env(false, true));
    // Matching the whole output, not searching it, proves that the STATing line is absent and that
    // entry comes before exit.
    EXPECT_TRUE(std::regex_match(
        entryexit, std::regex(PREFIX + R"(> entering: \[Java_com_kel_io_file_UnixVentrix_getGroupPermissions\]\n)" +
                              PREFIX + R"(< exiting: \[Java_com_kel_io_file_UnixVentrix_getGroupPermissions\]\n)")))
        << entryexit;
}

TEST(Trace, SwitchesReadAtInitAndNeverSwitchedOff) {
    const std::string out = in_child_process(
        [] {
            EXPECT_EQ(1, Ventrix_log_is_dbg_enabled());
            // Removing the variable and initialising again leaves the switch at 1: init can turn a
            // switch on but does not turn it off. The entry/exit switch, set later, is still
            // picked up by the next init.
            unsetenv("__JNI_VENTRIX_DEBUG");
            Ventrix_log_init_dbg();
            EXPECT_EQ(1, Ventrix_log_is_dbg_enabled());
            EXPECT_EQ(0, Ventrix_log_is_entryexit_enabled());
            setenv("__JNI_VENTRIX_ENTRYEXIT", "x", 1);
            Ventrix_log_init_dbg();
            EXPECT_EQ(1, Ventrix_log_is_entryexit_enabled());
        },
        with_env(true, false));
    // Reading the switches and repeating the init write no trace lines themselves.
    EXPECT_EQ("", out);
}

TEST(Trace, MessageIsNeverUsedAsAFormatTwiceAndLinesRunOnWithoutNewline) {
    const std::string out = in_child_process(
        [] {
            // The argument contains conversion specifiers. If the finished message were used as a
            // format again, %s would read an argument that was not passed and %n would write
            // through one.
            Ventrix_log("%s", "100% %s %n");
            Ventrix_log("next\n");
        },
        with_env(true, false));
    // The second prefix follows directly after "%n", since the trace adds no newline of its own.
    EXPECT_TRUE(std::regex_match(out, std::regex(PREFIX + "100% %s %n" + PREFIX + "next\n"))) << out;
}

TEST(Trace, LongMessagesAreCutAt4094Bytes) {
    const std::string out = in_child_process(
        [] {
            const std::string exact(4094, 'a');
            // This is 4095 bytes, one over the limit, so the final "c" must be missing from the
            // output.
            const std::string longer = std::string(4094, 'b') + "c";
            Ventrix_log("%s", exact.c_str());
            Ventrix_log("%s", longer.c_str());
        },
        with_env(true, false));
    EXPECT_TRUE(std::regex_match(out, std::regex(PREFIX + "a{4094}" + PREFIX + "b{4094}"))) << out.size();
}

TEST(Trace, NullFormatOrNameWritesNothing) {
    const std::string out = in_child_process(
        [] {
            Ventrix_log(nullptr);
            Ventrix_log_entry(nullptr);
            Ventrix_log_exit(nullptr);
        },
        with_env(true, true));
    // Both switches are on, so the silence comes from the null arguments alone.
    EXPECT_EQ("", out);
}

TEST(ThreadId, DumpsTheBytesOfPthreadSelfInMemoryOrder) {
    const pthread_t self = pthread_self();
    const auto *bytes = reinterpret_cast<const unsigned char *>(&self);
    std::string expected;
    // Each byte gives two digits, high half first, in the order the bytes lie in memory. On a
    // little-endian machine an id of 0x1234 therefore reads 3412000000000000, not as the number
    // would be printed.
    for (size_t i = 0; i < sizeof self; ++i) {
        static const char digits[] = "0123456789ABCDEF";
        expected += digits[bytes[i] >> 4];
        expected += digits[bytes[i] & 0xF];
    }
    char *text = Ventrix_get_thread_idstring();
    EXPECT_EQ(expected, text);
    EXPECT_EQ(2 * sizeof(pthread_t), std::string(text).size());
    Ventrix_free_thread_idstring(text);
    // Freeing null must be accepted as well.
    Ventrix_free_thread_idstring(nullptr);
}

// Refuses every request, whatever its size, to force the out-of-memory path.
void *failing_allocation(size_t) { return nullptr; }

TEST(ThreadId, FallsBackToNoThreadIdWhenOutOfMemory) {
    const ventrix::test_hooks::Allocator previous = ventrix::test_hooks::set_allocator(failing_allocation);
    char *text = Ventrix_get_thread_idstring();
    // The previous allocator goes back before the checks, so later tests do not inherit the
    // failing one.
    ventrix::test_hooks::set_allocator(previous);
    EXPECT_STREQ("NO_THREAD_ID", text);
    Ventrix_free_thread_idstring(text);  // left alone: it is not the heap's
    EXPECT_STREQ("NO_THREAD_ID", text);

    const std::string out = in_child_process(
        [] {
            ventrix::test_hooks::set_allocator(failing_allocation);
            Ventrix_log("still written\n");
            ventrix::test_hooks::set_allocator(nullptr);
        },
        with_env(true, false));
    // PREFIX cannot be used here because it demands 16 hex digits, while the fallback text takes
    // their place. The message itself must still be written.
    EXPECT_NE(std::string::npos, out.find("Thread ID: [0xNO_THREAD_ID]: still written\n")) << out;
}

TEST(ThreadId, HexDigits) {
    // Values outside 0 to 15 give '0'. The -1 case tells a range check from masking, since -1 &
    // 0xF would be 15 and give 'F'.
    const std::pair<int, char> cases[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {15, 'F'}, {16, '0'}, {-1, '0'}};
    for (const auto &c : cases) EXPECT_EQ(c.second, ventrix::test_hooks::hex_digit(c.first)) << c.first;
}

}  // namespace
