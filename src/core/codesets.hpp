// What the library knows of a locale's codeset, by the name nl_langinfo
// gives it: which texts cross unchanged, and where the UTF-8 bytes of a text
// the codeset cannot write may stand in for it.
#pragma once

namespace ventrix {

// Two codeset names spelt alike: strcmp(a, b) == 0.
bool same_text(const char *a, const char *b);

// All three of the facts below, found in one pass over the name.
struct CodesetFacts {
    bool pass_through;
    bool ascii_stands_for_itself;
    bool utf8_cannot_collide;
};
CodesetFacts codeset_facts(const char *codeset);

// The codesets whose text is copied unchanged both ways, matched exactly as
// spelt: "C", "POSIX", "UTF-8" and "ASCII".
bool is_pass_through(const char *codeset);

// Codesets in which an ASCII text converts to itself from and to UTF-8.
bool ascii_stands_for_itself(const char *codeset);

// Codesets in which a byte above 0x7F has no reading, so that the UTF-8
// bytes of a text they cannot write name no other text.
bool utf8_cannot_collide(const char *codeset);

}  // namespace ventrix
