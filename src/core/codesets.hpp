// What the library knows of codesets by name: the exported converters'
// pass-through names, the kinds of file-name charset the crossing writes,
// and the JDK charsets whose texts it may write character by character.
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

// The codesets whose text the exported converters copy unchanged both ways,
// matched exactly as spelt: "C", "POSIX", "UTF-8" and "ASCII".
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

// How the texts of the JDK's file-name charset are written and read, so
// that this library and NIO always name the same file.
enum class CodesetKind : unsigned char {
    utf8,       // UTF-8: text crosses as its UTF-8 bytes
    ascii,      // US-ASCII, the C locale's: ASCII as it is; other text as its
                // UTF-8 bytes, which name nothing the JDK can name there
    latin1,     // ISO-8859-1: a byte for each character up to U+00FF, done here
    jvm,        // any other: through the JVM's own charset object
};

// The JDK's charsets, by their canonical names, whose encoder writes each
// character on its own, from the initial state, composing and shifting
// nothing, and whose decoder reads those bytes back one character after
// another: the bytes of a text are those of its characters in turn.
bool jdk_writes_each_character(const char *name);

}  // namespace ventrix
