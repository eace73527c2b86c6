// Internal side of the trace: the entry/exit guard every traced function uses.
#pragma once

#include "ventrix.h"

namespace ventrix {

// One hexadecimal digit, upper case, for 0 to 15; '0' for anything else.
char getHex(int value);

// The two switches (general lines, entry and exit lines): set once at load,
// read without a lock.  They are visible to the library's code, never outside
// it, so that the test of a switch, all that a trace costs while it is off,
// is made inline.
extern int __ventrix_dbg_enabled;
extern int __ventrix_entryexit_enabled;

// True when either trace switch is on: then every step of a call may show in
// the trace, and none may be skipped for speed.
inline bool any_trace_on() { return (__ventrix_dbg_enabled | __ventrix_entryexit_enabled) != 0; }

// Writes the entry line of a function when built and its exit line when it
// goes out of scope, so that every return writes its exit line.
class TraceScope {
public:
    explicit TraceScope(const char *name) : name_(name) {
        if (__ventrix_entryexit_enabled != 0) Ventrix_log_entry(name_);
    }
    ~TraceScope() {
        if (__ventrix_entryexit_enabled != 0) Ventrix_log_exit(name_);
    }
    TraceScope(const TraceScope &) = delete;
    TraceScope &operator=(const TraceScope &) = delete;

private:
    const char *name_;
};

}  // namespace ventrix
