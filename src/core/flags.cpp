// Every test of a mode bit goes through Ventrix_isFlagSet.

#include "ventrix.h"

#include <stdint.h>

extern "C" int Ventrix_isFlagSet(mode_t mode, int flag) {
    // A mode is 16 bits wide; a flag reaching above them can never be set.
    if ((static_cast<unsigned int>(flag) & ~0xFFFFu) != 0) return 0;
    const unsigned int mode_bits = static_cast<uint16_t>(mode);
    const unsigned int flag_bits = static_cast<unsigned int>(flag);
    return (mode_bits & flag_bits) == flag_bits ? 1 : 0;
}
