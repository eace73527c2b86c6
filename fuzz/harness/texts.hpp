// Turning fuzz bytes into the texts a Java caller could hand over.
#pragma once

#include "reference.hpp"

#include <cstddef>
#include <cstdint>

namespace fuzz {

// A Java string from bytes, weighted towards what file names hold: a byte
// below 0x80 is that character; 0xFF and two bytes are any UTF-16 unit
// (surrogates included); any other byte and the next give a unit from
// U+0000 to U+7EFF.
inline Utf16 java_text(const std::uint8_t *data, std::size_t size) {
    Utf16 text;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t byte = data[i++];
        if (byte < 0x80) {
            text += static_cast<char16_t>(byte);
        } else if (byte == 0xFF) {
            const unsigned low = i < size ? data[i++] : 0;
            const unsigned high = i < size ? data[i++] : 0;
            text += static_cast<char16_t>(low | (high << 8));
        } else {
            const unsigned low = i < size ? data[i++] : 0;
            text += static_cast<char16_t>(((byte - 0x80u) << 8) | low);
        }
    }
    return text;
}

}  // namespace fuzz
