// The diagnostic trace: one printf and one flush per line, on standard output.
//
// Two switches, each set once at load from the presence of an environment
// variable and read without a lock afterwards: __JNI_VENTRIX_DEBUG turns on the
// general lines, __JNI_VENTRIX_ENTRYEXIT the entry and exit lines.  With a
// switch off a trace call is the test of an integer and writes nothing.

#include "trace.hpp"

#include "allocation.hpp"
#include "test_hooks.hpp"

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int ventrix::trace_switches::general = 0;
int ventrix::trace_switches::entry_exit = 0;

namespace {

// Set once at load, read without a lock afterwards; the library's other files
// read them through trace.hpp.
int &__ventrix_dbg_enabled = ventrix::trace_switches::general;
int &__ventrix_entryexit_enabled = ventrix::trace_switches::entry_exit;

pthread_mutex_t __ventrix_dbg_mutex = PTHREAD_MUTEX_INITIALIZER;

// Stands in for the thread-id text when it cannot be allocated; never freed.
const char *const no_id = "NO_THREAD_ID";

constexpr int LINE_BUFFER_SIZE = 4096;

// One hexadecimal digit, upper case, for 0 to 15; '0' for anything else.
char getHex(int value) {
    if (value >= 0 && value <= 9) return static_cast<char>('0' + value);
    if (value >= 10 && value <= 15) return static_cast<char>('A' + value - 10);
    return '0';
}

// Formats the message into a line buffer of the caller's stack and writes it
// behind the time and thread prefix.  The message is handed to printf as an
// argument, never used as a format a second time.
void write_line(const char *format, va_list args) {
    char line[LINE_BUFFER_SIZE];
    vsnprintf(line, LINE_BUFFER_SIZE - 1, format, args);
    char *thread_id = Ventrix_get_thread_idstring();
    line[LINE_BUFFER_SIZE - 1] = '\0';
    // time_t is wider than "%x" takes; the low 32 bits of the seconds are shown.
    const unsigned int now = static_cast<unsigned int>(time(nullptr));
    printf("Time: [0x%x], Thread ID: [0x%s]: %s", now, thread_id, line);
    fflush(stdout);
    Ventrix_free_thread_idstring(thread_id);
}

VENTRIX_PRINTF(1, 2) void Ventrix_log_entryexit(const char *format, ...) {
    if (__ventrix_entryexit_enabled == 0 || format == nullptr) return;
    va_list args;
    va_start(args, format);
    write_line(format, args);
    va_end(args);
}

}  // namespace

namespace ventrix {

void test_hooks::set_trace_switches(bool general, bool entry_exit) {
    __ventrix_dbg_enabled = general ? 1 : 0;
    __ventrix_entryexit_enabled = entry_exit ? 1 : 0;
}

char test_hooks::hex_digit(int value) { return getHex(value); }

}  // namespace ventrix

extern "C" {

void Ventrix_log_init_dbg(void) {
    pthread_mutex_lock(&__ventrix_dbg_mutex);
    if (getenv("__JNI_VENTRIX_DEBUG") != nullptr) __ventrix_dbg_enabled = 1;
    if (getenv("__JNI_VENTRIX_ENTRYEXIT") != nullptr) __ventrix_entryexit_enabled = 1;
    pthread_mutex_unlock(&__ventrix_dbg_mutex);
}

void Ventrix_log(const char *format, ...) {
    if (__ventrix_dbg_enabled == 0 || format == nullptr) return;
    va_list args;
    va_start(args, format);
    write_line(format, args);
    va_end(args);
}

void Ventrix_log_entry(const char *name) {
    if (__ventrix_entryexit_enabled != 0 && name != nullptr) Ventrix_log_entryexit("> entering: [%s]\n", name);
}

void Ventrix_log_exit(const char *name) {
    if (__ventrix_entryexit_enabled != 0 && name != nullptr) Ventrix_log_entryexit("< exiting: [%s]\n", name);
}

int Ventrix_log_is_dbg_enabled(void) { return __ventrix_dbg_enabled; }

int Ventrix_log_is_entryexit_enabled(void) { return __ventrix_entryexit_enabled; }

char *Ventrix_get_thread_idstring(void) {
    const pthread_t self = pthread_self();
    const size_t n = sizeof self;
    char *text = static_cast<char *>(ventrix::allocate(2 * n + 1));
    if (text == nullptr) return const_cast<char *>(no_id);
    memset(text, 0, 2 * n + 1);
    // A dump of the bytes as they lie in memory, not a number: on a
    // little-endian machine the least significant byte comes first.
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&self);
    for (size_t i = 0; i < n; ++i) {
        text[2 * i] = getHex(bytes[i] >> 4);
        text[2 * i + 1] = getHex(bytes[i] & 0x0F);
    }
    text[2 * n] = '\0';
    return text;
}

void Ventrix_free_thread_idstring(char *idstring) {
    if (idstring == nullptr || idstring == no_id) return;
    free(idstring);
}

}  // extern "C"
