// Internal side of the trace: the entry/exit guard every traced function uses.
#pragma once

#include "ventrix.h"

namespace ventrix {

// One hexadecimal digit, upper case, for 0 to 15; '0' for anything else.
char getHex(int value);

// Writes the entry line of a function when built and its exit line when it
// goes out of scope, so that every return writes its exit line.
class TraceScope {
public:
    explicit TraceScope(const char *name) : name_(name) { Ventrix_log_entry(name_); }
    ~TraceScope() { Ventrix_log_exit(name_); }
    TraceScope(const TraceScope &) = delete;
    TraceScope &operator=(const TraceScope &) = delete;

private:
    const char *name_;
};

}  // namespace ventrix
