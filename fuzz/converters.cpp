// The codepage converters on any bytes, into a buffer of any size, between
// pass-through, single-byte and multi-byte codesets.
//
// Input: [locale] [function and switches] [from] [to] [size: 2 bytes] text...
//
// Properties: nothing is written past the buffer's size (the buffer is a
// heap block of exactly that size); a result is NULL or the buffer; a
// result of the buffer has NUL in its last byte, and any written buffer
// holds a NUL; NULL arguments write nothing; a copy is the text's first
// size - 1 bytes; a conversion succeeds exactly when iconv can convert the
// whole text and its NUL into the buffer, and then holds iconv's answer.

#include "harness/known_faults.hpp"
#include "harness/library.hpp"
#include "harness/locales.hpp"
#include "harness/reference.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Codepage names for Ventrix_stringConverter.  The first group writes NUL
// as one zero byte, so its answers can be compared with iconv's; the rest
// (wide, stateful, unknown, empty, spelt oddly) only have to be safe.
const char *const COMPARABLE_CODEPAGES[] = {
    nullptr, "UTF-8", "ISO-8859-1", "GB18030", "ANSI_X3.4-1968", "EUC-JP", "ISO-8859-15", "CP1252",
};
const char *const OTHER_CODEPAGES[] = {
    "UTF-16", "UCS-4", "ISO-2022-JP", "utf8", "", "NO-SUCH-CODESET", "C", "UTF-7",
};
constexpr std::size_t COMPARABLE_COUNT = sizeof COMPARABLE_CODEPAGES / sizeof COMPARABLE_CODEPAGES[0];
constexpr std::size_t OTHER_COUNT = sizeof OTHER_CODEPAGES / sizeof OTHER_CODEPAGES[0];

struct Codepage {
    const char *name;
    bool comparable;
};

Codepage codepage(std::uint8_t selector) {
    const std::size_t index = selector % (COMPARABLE_COUNT + OTHER_COUNT);
    if (index < COMPARABLE_COUNT) return {COMPARABLE_CODEPAGES[index], true};
    return {OTHER_CODEPAGES[index - COMPARABLE_COUNT], false};
}

constexpr unsigned char UNTOUCHED = 0xAA;

// The buffer after a bounded copy of text: its first size - 1 bytes, zero
// filled to the end as strncpy does.
void expect_bounded_copy(const char *out, const std::string &text, int size) {
    const std::size_t room = static_cast<std::size_t>(size - 1);
    std::string expected = text.substr(0, room);
    expected.resize(room, '\0');
    fuzz::expect(std::memcmp(out, expected.data(), room) == 0, "a copy is the text's first size - 1 bytes",
                 "text \"" + fuzz::escaped(text) + "\" size " + std::to_string(size));
}

// What a conversion from one codepage to another must give.
void expect_conversion(const char *result, const char *out, const std::string &text, int size, const char *from,
                       const char *to) {
    std::string converted;
    const bool convertible = fuzz::convert(text, from, to, converted);
    const bool fits = convertible && converted.size() + 1 <= static_cast<std::size_t>(size);
    const std::string what = std::string("from ") + from + " to " + to + ", text \"" + fuzz::escaped(text) +
                             "\", size " + std::to_string(size);
    fuzz::expect((result != nullptr) == fits, "a conversion succeeds exactly when the whole text fits", what);
    if (result != nullptr) {
        fuzz::expect(std::string(out) == converted, "a conversion gives iconv's answer",
                     what + ", got \"" + fuzz::escaped(std::string(out)) + "\"");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 6) return 0;
    fuzz::select_locale(data[0]);
    const std::uint8_t switches = data[1];
    const Codepage from = codepage(data[2]);
    const Codepage to = codepage(data[3]);
    const int buffer_size = 1 + static_cast<int>((data[4] | (data[5] << 8)) % 4200);
    const std::string text(reinterpret_cast<const char *>(data + 6), size - 6);
    const std::string c_text = text.c_str();  // what the converters see
    fuzz::set_trace((switches & 0x04) != 0, (switches & 0x08) != 0);
    const bool null_input = (switches & 0x70) == 0x10;
    const bool null_output = (switches & 0x70) == 0x20;

    char *buffer = static_cast<char *>(std::malloc(static_cast<std::size_t>(buffer_size)));
    std::memset(buffer, UNTOUCHED, static_cast<std::size_t>(buffer_size));
    char *out = null_output ? nullptr : buffer;
    const char *in = null_input ? nullptr : text.c_str();

    char *result = nullptr;
    const int function = switches & 0x03;
    switch (function) {
    case 0:
        result = Ventrix_stringConverterFromUTF8(out, in, buffer_size);
        break;
    case 1:
        result = Ventrix_stringConverterToUTF8(out, in, buffer_size);
        break;
    default:
        result = Ventrix_stringConverter(out, in, buffer_size, from.name, to.name);
        break;
    }

    fuzz::expect(result == nullptr || result == buffer, "a converter answers NULL or its buffer");
    if (null_input || null_output) {
        fuzz::expect(result == nullptr, "NULL in or out gives NULL");
        for (int i = 0; i < buffer_size; ++i) {
            fuzz::expect(static_cast<unsigned char>(buffer[i]) == UNTOUCHED, "NULL in or out writes nothing");
        }
    } else {
        if (result != nullptr) fuzz::expect(buffer[buffer_size - 1] == '\0', "a result ends with NUL in the last byte");
        fuzz::expect(std::memchr(buffer, 0, static_cast<std::size_t>(buffer_size)) != nullptr,
                     "a written buffer holds a NUL");

        std::string codeset = fuzz::codeset();
        if (codeset.empty()) codeset = "ISO-8859-1";
        if (function < 2) {
            if (fuzz::is_pass_through(fuzz::codeset())) {
                fuzz::expect(result == buffer, "a pass-through codeset always copies");
                expect_bounded_copy(buffer, c_text, buffer_size);
            } else if (function == 0) {
                expect_conversion(result, buffer, c_text, buffer_size, "UTF-8", codeset.c_str());
            } else {
                expect_conversion(result, buffer, c_text, buffer_size, codeset.c_str(), "UTF-8");
            }
        } else {
            const char *from_name = from.name != nullptr ? from.name : "ISO-8859-1";
            const char *to_name = to.name != nullptr ? to.name : "ISO-8859-1";
            if (std::strcmp(from_name, to_name) == 0) {
                fuzz::expect(result == buffer, "equal codepages always copy");
                expect_bounded_copy(buffer, c_text, buffer_size);
            } else if (from.comparable && to.comparable) {
                expect_conversion(result, buffer, c_text, buffer_size, from_name, to_name);
            }
        }
    }
    std::free(buffer);
    fuzz::set_trace(false, false);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::discard_standard_output();
    return 0;
}
