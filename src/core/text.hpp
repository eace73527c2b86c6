// The string crossing: Java strings into native text for the system, and
// native text from the system back into Java strings.
//
// Texts cross in the JDK's file-name charset, learnt from the JVM once per
// process; a call takes the trace switches and that charset once (a
// Crossing) and uses them for every text it hands over or brings back.  Texts go
// into buffers of the caller's; only the mount list hands back texts longer
// than PATH_MAX, and only those may take heap room.
#pragma once

#include "codesets.hpp"
#include "trace.hpp"
#include "ventrix.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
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

// The codeset the exported converters take where the locale names none.
constexpr const char *DEFAULT_CODEPAGE = "ISO-8859-1";

struct JvmCharset;

// The JDK's file-name charset (the one sun.jnu.encoding names, as NIO
// takes it), learnt from the JVM on first need and kept for the life of
// the process: the JDK fixes it at start.
struct FileCharset {
    CodesetKind kind;
    bool ascii_as_is;  // an ASCII text is its own native form, both ways
    JvmCharset *jvm;   // the JVM's charset object of it
};

// The file-name charset once learnt; null before.
extern std::atomic<const FileCharset *> learnt_charset;

// The file-name charset, learnt now if it was not; null with the JVM's
// exception pending when it cannot be learnt.
const FileCharset *learn_file_charset(JNIEnv *env);

// How the texts of one call cross between Java and the file-name charset,
// decided when the call begins: the trace switches are asked once, here,
// and the charset is the process's (null until a text of the process
// needed it; the first such text learns it).  Always inline, because every
// native begins with it.
class Crossing {
public:
    __attribute__((always_inline)) static Crossing of_locale() {
        return {any_trace_on(), learnt_charset.load(std::memory_order_acquire)};
    }

private:
    friend TextStatus to_native(JNIEnv *, jstring, Crossing &, char (&)[JAVA_TEXT_SIZE],
                                char (&)[NATIVE_PATH_SIZE], const char **);
    friend TextStatus to_native_taken(JNIEnv *, jstring, Crossing &, char (&)[JAVA_TEXT_SIZE], std::size_t,
                                      char (&)[NATIVE_PATH_SIZE], const char **);
    friend TextStatus to_native_long(JNIEnv *, jstring, const Crossing &);
    friend TextStatus to_native_latin1(JNIEnv *, jstring, const Crossing &, std::size_t, char (&)[JAVA_TEXT_SIZE],
                                       char (&)[NATIVE_PATH_SIZE], const char **);
    friend TextStatus to_native_unavailable(const Crossing &);
    friend class JavaText;

    Crossing(bool traced, const FileCharset *charset) : traced_(traced), charset_(charset) {}

    // A trace switch is on: the lines of the exported converters' steps are
    // written too, for the text the crossing took.
    bool traced_;
    const FileCharset *charset_;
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

// The steps after the JVM wrote the modified UTF-8 of string, units UTF-16
// units (at most NATIVE_PATH_SIZE - 1), into java_text: the native form the
// file-name charset gives it, refused where that form is not exactly the
// Java text.  *text points to whichever buffer holds it; only a complete
// text may be handed to the system.  With a trace switch on, the lines of
// Ventrix_GetNativeStringFromJString's steps for the text are written
// first; what reaches the system is decided the same way.
TextStatus to_native_taken(JNIEnv *env, jstring string, Crossing &crossing, char (&java_text)[JAVA_TEXT_SIZE],
                           std::size_t units, char (&native)[NATIVE_PATH_SIZE], const char **text);

// The same for ISO-8859-1, from the string's UTF-16 (units of them, at most
// NATIVE_PATH_SIZE - 1), narrowed here: a byte for each unit up to U+00FF,
// as the JDK writes it; any other unit (or U+0000) makes it unwritable.
TextStatus to_native_latin1(JNIEnv *env, jstring string, const Crossing &crossing, std::size_t units,
                            char (&java_text)[JAVA_TEXT_SIZE], char (&native)[NATIVE_PATH_SIZE], const char **text);

// A string of more UTF-16 units than a path holds bytes: too long in any
// charset (every character takes at least a byte).  With a trace switch on,
// the lines of the exported function's steps are written for it first.
TextStatus to_native_long(JNIEnv *env, jstring string, const Crossing &crossing);

// The text the JVM could not supply: its exception is pending, and with a
// trace switch on the exported function's entry and exit lines are written.
TextStatus to_native_unavailable(const Crossing &crossing);

// A Java string (not null) as native text for a system call.  The one way
// every text takes, with its common case inline: a charset in which ASCII
// stands for itself, and an ASCII text that fits costs the two JNI calls
// any native pays and one pass over the bytes; any other text it has taken
// goes on to to_native_taken, never read twice.  The crossing learns the
// file-name charset where it had none.
inline TextStatus to_native(JNIEnv *env, jstring string, Crossing &crossing, char (&java_text)[JAVA_TEXT_SIZE],
                            char (&native)[NATIVE_PATH_SIZE], const char **text) {
    const jsize units = env->GetStringLength(string);
    native[0] = '\0';
    *text = native;
    if (static_cast<std::size_t>(units) > NATIVE_PATH_SIZE - 1) return to_native_long(env, string, crossing);
    const std::size_t length = static_cast<std::size_t>(units);
    if (crossing.charset_ == nullptr) {
        crossing.charset_ = learn_file_charset(env);
        if (crossing.charset_ == nullptr) return to_native_unavailable(crossing);
    }
    if (crossing.charset_->kind == CodesetKind::latin1) return to_native_latin1(env, string, crossing, length, java_text, native, text);
    java_text[0] = '\0';
    env->GetStringUTFRegion(string, 0, units, java_text);
    // The JVM writes at least a byte for each unit; nothing written means
    // it failed to supply the text, and says so with its exception, which
    // no further JNI call may meet.
    if (units > 0 && java_text[0] == '\0' && env->ExceptionCheck()) return to_native_unavailable(crossing);
    // When its first units bytes are ASCII they are each a unit, and the
    // whole text.
    if (crossing.charset_->ascii_as_is && !crossing.traced_ && is_ascii(java_text, length)) {
        java_text[length] = '\0';
        *text = java_text;
        return TextStatus::complete;
    }
    return to_native_taken(env, string, crossing, java_text, length, native, text);
}

// From these lengths on, a text that the JDK's decoder of the file-name
// charset reads exactly as the crossing does (any text in UTF-8 and
// ISO-8859-1, an ASCII one in US-ASCII; of UTF-8, one without sequences of
// three or four bytes) is made into its String by that decoder, from a copy
// of its bytes, at the fixed price of a call into Java: NewStringUTF reads
// an ASCII text twice and the decoding here any other text once more, a
// byte at a time, where the JDK's decoder copies ASCII and ISO-8859-1 whole.
// Shorter texts keep the crossing's own route.
constexpr std::size_t ASCII_DECODED_BY_JVM_FROM = 1280;
constexpr std::size_t DECODED_BY_JVM_FROM = 512;

// Native text from the system on its way back to Java, whole, whatever its
// length, read as the JDK reads those bytes in its file-name charset (as NIO
// reads a name): where they do not decode, U+FFFD stands as the JDK's own
// decoder puts it.  from_native takes the text (and, with a trace switch on,
// runs the steps of Ventrix_stringConverterToUTF8 for their lines) inside
// the native's trace; to_java makes the string, after the native's exit line,
// by the same route whether a trace switch is on or not.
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
    // be made.  A short ASCII text is valid modified UTF-8 as it stands:
    // that case inline.
    jstring to_java(JNIEnv *env) const {
        if (bytes_ != nullptr && length_ < ASCII_DECODED_BY_JVM_FROM && charset_ != nullptr && charset_->ascii_as_is &&
            is_ascii(bytes_, length_)) {
            return env->NewStringUTF(bytes_);
        }
        return to_java_beyond_ascii(env);
    }

private:
    jstring to_java_beyond_ascii(JNIEnv *env) const;
    // The steps of Ventrix_stringConverterToUTF8, for the lines they write.
    void trace_conversion(const char *native);
    void take(const char *native, std::size_t length, const Crossing &crossing) {
        bytes_ = native;
        length_ = length;
        charset_ = crossing.charset_;
    }

    // Room for needed bytes: the buffer below, or the heap for the longer
    // texts of the mount list; null when that cannot be had.
    char *room_for(std::size_t needed);

    const char *bytes_ = "";
    std::size_t length_ = 0;
    const FileCharset *charset_ = nullptr;  // learnt by to_java where null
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

// string (whose standard UTF-8, length bytes, is utf8) as the JVM's charset
// writes it, into native with its NUL: complete only when those bytes
// decode back to exactly string.  unavailable with the JVM's exception
// pending when a JNI call failed.
TextStatus native_by_jvm(JNIEnv *env, jstring string, JvmCharset &charset, const char *utf8, std::size_t length,
                         char (&native)[NATIVE_PATH_SIZE]);

// new String(bytes, charset); null with the JVM's exception pending.
jstring java_by_jvm(JNIEnv *env, const char *bytes, std::size_t length, const JvmCharset &charset);

}  // namespace ventrix
