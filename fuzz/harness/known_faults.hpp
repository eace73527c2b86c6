// How a target reports what it finds, and which faults of the library a run
// is told to tolerate.
//
// A fault the library is known to have (and someone is mending) would stop
// every run at once and hide everything behind it.  VENTRIX_FUZZ_KNOWN_FAULTS
// names such faults (separated by blanks or commas); where a target meets
// one of them it accepts exactly the library's present behaviour and goes
// on.  fuzz/known-faults lists them, each with what it is; scripts/fuzz.sh
// passes that list, and --strict passes none.
#pragma once

#include <string>

namespace fuzz {

// True when the run was told to tolerate the named fault.
bool tolerated(const char *fault);

// Reports a broken property and aborts, so that libFuzzer keeps the input.
[[noreturn]] void finding(const char *property, const std::string &detail);

// finding() unless condition holds.
inline void expect(bool condition, const char *property, const std::string &detail = std::string()) {
    if (!condition) finding(property, detail);
}

}  // namespace fuzz
