// The string crossing: Java strings into native text for the system, and
// native text from the system back into Java strings.
//
// A call decides once how the locale's codeset is crossed (a Crossing) and
// uses that decision for every text it hands over or brings back.  Texts go
// into buffers of the caller's; only the mount list hands back texts longer
// than PATH_MAX, and only those may take heap room.
#pragma once

#include "codesets.hpp"
#include "trace.hpp"
#include "ventrix.h"

#include <langinfo.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <cstdint>

namespace ventrix {

// What became of a Java string on its way to the system.
enum class TextStatus : unsigned char {
    complete,     // the buffer holds its whole native form
    too_long,     // its native form needs more than NATIVE_PATH_SIZE - 1 bytes
    unwritable,   // the codeset cannot write it (or it holds U+0000): another
                  // form of it could name another file
    unavailable,  // the JVM could not supply the text; its exception is pending
};

// Room for the modified UTF-8 of a string of up to NATIVE_PATH_SIZE - 1 UTF-16
// units (at most three bytes each) and its NUL.
constexpr std::size_t JAVA_TEXT_SIZE = 3 * (NATIVE_PATH_SIZE - 1) + 1;

// The codeset taken where the locale names none.
constexpr const char *DEFAULT_CODEPAGE = "ISO-8859-1";

// How the texts of one call cross between Java and the locale's codeset,
// decided when the call begins: nl_langinfo(CODESET) and the trace switches
// are asked once, here.  Always inline, since every native begins with it:
// it adds no call of its own to any native, where the compiler would
// otherwise keep it out of line.
class Crossing {
public:
    __attribute__((always_inline)) static Crossing of_locale() {
        const char *codeset = nl_langinfo(CODESET);
        if (codeset == nullptr || codeset[0] == '\0') codeset = DEFAULT_CODEPAGE;
        const CodesetFacts facts = codeset_facts(codeset);
        return {any_trace_on(), facts.kind, facts.ascii_stands_for_itself, codeset};
    }

private:
    friend TextStatus to_native(JNIEnv *, jstring, const Crossing &, char (&)[JAVA_TEXT_SIZE],
                                char (&)[NATIVE_PATH_SIZE], const char **);
    friend TextStatus to_native_in_full(JNIEnv *, jstring, const Crossing &, char (&)[JAVA_TEXT_SIZE],
                                        char (&)[NATIVE_PATH_SIZE], const char **);
    friend TextStatus to_native_taken(JNIEnv *, jstring, const Crossing &, char (&)[JAVA_TEXT_SIZE], std::size_t,
                                      char (&)[NATIVE_PATH_SIZE], const char **);
    friend class JavaText;

    // Trace off, and an ASCII text crosses as it is.
    bool ascii_crosses_unchanged() const { return !traced_ && ascii_as_is_; }

    Crossing(bool traced, CodesetKind kind, bool ascii_as_is, const char *codeset)
        : traced_(traced), kind_(kind), ascii_as_is_(ascii_as_is), codeset_(codeset) {}

    // A trace switch is on: the steps of the exported converters run too,
    // for the lines they write.
    bool traced_;
    CodesetKind kind_;
    bool ascii_as_is_;     // an ASCII text is its own native form
    const char *codeset_;  // the locale's, as the JVM's charset is named
};

// True when the length bytes of text are all ASCII (below 0x80).
inline bool is_ascii(const char *text, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        memcpy(&word, text + i, 8);
        if ((word & 0x8080808080808080u) != 0) return false;
    }
    for (; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0x80) != 0) return false;
    }
    return true;
}

// A Java string (not null) as native text for a system call, every way: the
// text is taken into java_text and, where the codeset needs a conversion,
// converted into native; *text points to whichever holds it.  Only a
// complete text may be handed to the system.  With a trace switch on, every
// step of Ventrix_GetNativeStringFromJString runs too and writes its lines;
// the text it took goes on to to_native_taken like any other.
TextStatus to_native_in_full(JNIEnv *env, jstring string, const Crossing &crossing,
                             char (&java_text)[JAVA_TEXT_SIZE], char (&native)[NATIVE_PATH_SIZE],
                             const char **text);

// The steps after the JVM wrote the modified UTF-8 of string, units UTF-16
// units (at most NATIVE_PATH_SIZE - 1), into java_text: the native form the
// codeset gives it, refused where that form is not exactly the Java text.
TextStatus to_native_taken(JNIEnv *env, jstring string, const Crossing &crossing, char (&java_text)[JAVA_TEXT_SIZE],
                           std::size_t units, char (&native)[NATIVE_PATH_SIZE], const char **text);

// The same, with the common case first and inline: the trace off, a codeset
// in which ASCII stands for itself, and a text that fits.  It makes the two
// JNI calls any native makes and one pass over the bytes of an ASCII text;
// any other text it has taken goes on to to_native_taken, never read twice.
inline TextStatus to_native(JNIEnv *env, jstring string, const Crossing &crossing,
                            char (&java_text)[JAVA_TEXT_SIZE], char (&native)[NATIVE_PATH_SIZE],
                            const char **text) {
    if (crossing.ascii_crosses_unchanged()) {
        const jsize units = env->GetStringLength(string);
        if (static_cast<std::size_t>(units) <= NATIVE_PATH_SIZE - 1) {
            const std::size_t length = static_cast<std::size_t>(units);
            java_text[0] = '\0';
            env->GetStringUTFRegion(string, 0, units, java_text);
            // The JVM writes at least a byte for each unit; when its first
            // units bytes are ASCII they are each a unit, and the whole text.
            const bool supplied = units == 0 || java_text[0] != '\0';
            if (supplied && is_ascii(java_text, length)) {
                java_text[length] = '\0';
                native[0] = '\0';
                *text = java_text;
                return TextStatus::complete;
            }
            if (supplied) return to_native_taken(env, string, crossing, java_text, length, native, text);
            // Nothing written: the JVM failed to supply the text, and says so
            // with its exception, which no further JNI call may meet.
            if (!supplied && env->ExceptionCheck()) return TextStatus::unavailable;
        }
    }
    return to_native_in_full(env, string, crossing, java_text, native, text);
}

// Native text from the system on its way back to Java, whole, whatever its
// length, read as the JDK reads those bytes in the locale's codeset (as NIO
// reads a name): where they do not decode, U+FFFD stands as the JDK's own
// decoder puts it.  from_native takes the text (and, with a trace switch on,
// runs the steps of Ventrix_stringConverterToUTF8 for their lines) inside
// the native's trace; to_java makes the string, after the native's exit line.
class JavaText {
public:
    JavaText() = default;
    ~JavaText() {
        if (heap_ != nullptr) free(heap_);
    }
    JavaText(const JavaText &) = delete;
    JavaText &operator=(const JavaText &) = delete;

    // native must stay in place until to_java has run.
    void from_native(const char *native, const Crossing &crossing);
    // The same for a text of known length that the caller keeps where it is
    // until to_java has run: it is used where it lies, neither measured nor
    // copied.
    void from_lasting_native(const char *native, std::size_t length, const Crossing &crossing) {
        if (crossing.traced_) trace_conversion(native);
        take(native, length, crossing);
    }
    // The Java string; null with the JVM's exception pending when it cannot
    // be made.  ASCII is valid modified UTF-8 as it stands: that case inline.
    jstring to_java(JNIEnv *env) const {
        if (bytes_ != nullptr && ascii_as_is_ && is_ascii(bytes_, length_)) return env->NewStringUTF(bytes_);
        return to_java_beyond_ascii(env);
    }

private:
    jstring to_java_beyond_ascii(JNIEnv *env) const;
    // The steps of Ventrix_stringConverterToUTF8, for the lines they write.
    void trace_conversion(const char *native);
    void take(const char *native, std::size_t length, const Crossing &crossing) {
        bytes_ = native;
        length_ = length;
        kind_ = crossing.kind_;
        ascii_as_is_ = crossing.ascii_as_is_;
        codeset_ = crossing.codeset_;
    }

    // Room for needed bytes: the buffer below, or the heap for the longer
    // texts of the mount list; null when that cannot be had.
    char *room_for(std::size_t needed);

    const char *bytes_ = "";
    std::size_t length_ = 0;
    CodesetKind kind_ = CodesetKind::utf8;
    bool ascii_as_is_ = true;
    const char *codeset_ = "UTF-8";
    char *heap_ = nullptr;
    char copied_[PATH_MAX + 1];
};

// A copy bounded by the buffer, with strncpy, NUL in its last byte: a longer
// text keeps its first size - 1 bytes.
inline void copy_bounded(char *out, const char *in, int size) {
    strncpy(out, in, static_cast<size_t>(size - 1));
    out[size - 1] = '\0';
}

// JNI's modified UTF-8 to standard UTF-8: a surrogate pair (two 3-byte
// halves) becomes one 4-byte sequence; everything else is kept.  Writes at
// most out_size bytes, NUL included, never a partial sequence; returns false
// when the text did not fit.
bool standard_utf8_from_modified(char *out, std::size_t out_size, const char *modified);

// The same in place, for length bytes; returns the new length (never more).
std::size_t standard_utf8_in_place(char *text, std::size_t length);

// Arbitrary bytes to the UTF-16 of a Java string: valid UTF-8 is decoded, a
// 4-byte sequence becomes its surrogate pair, and every byte that is not part
// of a valid sequence becomes U+FFFD.  Never more units than bytes.
// utf16_units counts them; utf16_from_bytes writes them to out, which has
// room for that many, and returns the count.
std::size_t utf16_units(const char *bytes, std::size_t length);
std::size_t utf16_from_bytes(jchar *out, const char *bytes, std::size_t length);

// UTF-16 units as JNI's modified UTF-8 (U+0000 as C0 80, each surrogate
// half as its own 3-byte sequence), NUL-terminated in out, which has room
// for 3 * count + 1 bytes; returns the length.  The one encoder of that form.
std::size_t modified_utf8_from_utf16(char *out, const jchar *units, std::size_t count);

// What length bytes are as UTF-8: valid throughout (no overlong form, no
// encoded surrogate, nothing above U+10FFFF, no sequence cut short) and
// then with or without a character above U+FFFF, or not valid.  Valid UTF-8
// without such a character is valid modified UTF-8 as it stands.
enum class Utf8Form : unsigned char { bmp, supplementary, invalid };
Utf8Form utf8_form(const char *bytes, std::size_t length);

// ---- The JVM's own charsets (jvm_charsets.cpp) ----------------------------------
//
// For the codesets this library does not write itself, the JVM's charset of
// the locale's codeset (Charset.forName), the one NIO names files with:
// looked up on first need and kept for the life of the process.

// string (whose standard UTF-8, length bytes, is utf8) as the JVM's charset
// of codeset writes it, into native with its NUL: complete only when those
// bytes decode back to exactly string.  unavailable with the JVM's exception
// pending when a JNI call failed.
TextStatus native_by_jvm(JNIEnv *env, jstring string, const char *codeset, const char *utf8, std::size_t length,
                         char (&native)[NATIVE_PATH_SIZE]);

// new String(bytes, charset) for the JVM's charset of codeset; null with the
// JVM's exception pending, or, where the JVM knows no such charset, null with
// none pending.
jstring java_by_jvm(JNIEnv *env, const char *bytes, std::size_t length, const char *codeset);

}  // namespace ventrix
