// Internal side of the trace: the switches as the library's own code reads
// them, and the entry/exit guard every traced function uses.
#pragma once

#include "ventrix.h"

namespace ventrix {

// The two trace switches, set once at load (Ventrix_log_init_dbg) and read
// without a lock afterwards.  They live in trace.cpp under their file-local
// names; they are reached here so that a native with the trace off tests an
// integer in place and makes no call into trace.cpp for it.
namespace trace_switches {
extern int general;
extern int entry_exit;
}  // namespace trace_switches

inline bool general_trace_on() { return trace_switches::general != 0; }
inline bool entry_exit_trace_on() { return trace_switches::entry_exit != 0; }

// True when either trace switch is on: then every step of a call may show in
// the trace, and none may be skipped for speed.
inline bool any_trace_on() { return (trace_switches::general | trace_switches::entry_exit) != 0; }

// Writes the entry line of a function when built and its exit line when it
// goes out of scope, so that every return writes its exit line.  The switch is
// tested here, before the call, so that a traced function with the trace off
// pays for one test.
class TraceScope {
public:
    explicit TraceScope(const char *name) : name_(name) {
        if (entry_exit_trace_on()) Ventrix_log_entry(name_);
    }
    ~TraceScope() {
        if (entry_exit_trace_on()) Ventrix_log_exit(name_);
    }
    TraceScope(const TraceScope &) = delete;
    TraceScope &operator=(const TraceScope &) = delete;

private:
    const char *name_;
};

}  // namespace ventrix
