// What the library knows of a locale's codeset, by the name nl_langinfo
// gives it: which texts cross unchanged, and where the UTF-8 bytes of a text
// the codeset cannot write may stand in for it.
#pragma once

namespace ventrix {

// Two codeset names spelt alike: strcmp(a, b) == 0.
inline bool same_text(const char *a, const char *b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The codesets whose text is copied unchanged both ways, matched exactly as
// spelt: "C", "POSIX", "UTF-8" and "ASCII".
inline bool is_pass_through(const char *codeset) {
    switch (codeset[0]) {
    case 'U':
        return same_text(codeset, "UTF-8");
    case 'C':
        return codeset[1] == '\0';
    case 'P':
        return same_text(codeset, "POSIX");
    case 'A':
        return same_text(codeset, "ASCII");
    default:
        return false;
    }
}

// Codesets in which an ASCII text converts to itself from and to UTF-8.
bool ascii_stands_for_itself(const char *codeset);

// How the texts of a codeset are written and read, in the JDK's own terms,
// so that this library and NIO always name the same file.
enum class CodesetKind : unsigned char {
    utf8,       // a pass-through name: text crosses as its UTF-8 bytes
    ascii,      // the C locale's: ASCII as it is; other text as its UTF-8
                // bytes, which name nothing here
    latin1,     // ISO-8859-1: a byte for each character up to U+00FF, done here
    jvm,        // any other: through the JVM's own charset of that name
};

// All the facts below, found in one pass over the name.  Always inline (the
// compiler would keep it out of line), with the usual codesets first: every
// native call asks it.
struct CodesetFacts {
    bool pass_through;
    bool ascii_stands_for_itself;
    bool utf8_cannot_collide;
    CodesetKind kind;
};
__attribute__((always_inline)) inline CodesetFacts codeset_facts(const char *codeset) {
    if (is_pass_through(codeset)) return {true, true, true, CodesetKind::utf8};
    // The C locale's codeset, first: it is the common case after UTF-8.
    if (same_text(codeset, "ANSI_X3.4-1968")) return {false, true, true, CodesetKind::ascii};
    if (same_text(codeset, "ISO-8859-1")) return {false, true, false, CodesetKind::latin1};
    if (same_text(codeset, "US-ASCII")) return {false, true, true, CodesetKind::ascii};
    return {false, ascii_stands_for_itself(codeset), false, CodesetKind::jvm};
}

// Codesets in which a byte above 0x7F has no reading, so that the UTF-8
// bytes of a text they cannot write name no other text.
bool utf8_cannot_collide(const char *codeset);

}  // namespace ventrix
