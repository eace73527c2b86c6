// Internal side of the trace: the entry/exit guard every traced function uses.
#pragma once

#include "ventrix.h"

namespace ventrix {

// True when either trace switch is on: then every step of a call may show in
// the trace, and none may be skipped for speed.
bool any_trace_on();

// Writes the entry line of a function when built and its exit line when it
// goes out of scope, so that every return writes its exit line.
class TraceScope {
public:
    explicit TraceScope(const char *name);
    ~TraceScope();
    TraceScope(const TraceScope &) = delete;
    TraceScope &operator=(const TraceScope &) = delete;

private:
    const char *name_;
};

}  // namespace ventrix
