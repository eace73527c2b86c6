// The locales the targets run in, one picked per input: a pass-through
// codeset, the C locale's ASCII, a single-byte and a multi-byte codeset.
#pragma once

#include <cstdint>

namespace fuzz {

// Makes one of the available locales current, by selector (any value).
// Locales the machine lacks are skipped, with a note at the first call.
// Returns the locale's name.
const char *select_locale(std::uint8_t selector);

}  // namespace fuzz
