// Internal side of the string crossings: what the exported converters do,
// plus what every native needs and the exported form cannot say (whether the
// native text was cut) and the safe way back to a Java string.
#pragma once

#include "ventrix.h"

#include <cstddef>

namespace ventrix {

enum class TextStatus {
    complete,     // the buffer holds the whole native form
    cut,          // the native form needed more than size - 1 bytes
    unavailable,  // the JVM could not supply the text; its exception is pending
};

// Ventrix_GetNativeStringFromJString, telling whether the text came out whole.
TextStatus native_text_from_jstring(JNIEnv *env, char *buffer, jstring string, int size);

// JNI's modified UTF-8 to standard UTF-8: a surrogate pair (two 3-byte
// halves) becomes one 4-byte sequence; everything else is kept.  Writes at
// most out_size bytes, NUL included, never a partial sequence; returns false
// when the text did not fit.
bool standard_utf8_from_modified(char *out, std::size_t out_size, const char *modified);

// Arbitrary bytes to modified UTF-8 that NewStringUTF accepts: valid UTF-8 is
// kept, a 4-byte sequence becomes its surrogate pair, and every byte that is
// not part of a valid sequence becomes U+FFFD.  Bounded like the above; an
// out_size of 3 * strlen(bytes) + 1 always suffices.
bool modified_utf8_from_bytes(char *out, std::size_t out_size, const char *bytes);

// Native text to the UTF-8 handed to Java: Ventrix_stringConverterToUTF8,
// or the native bytes unchanged, cut to NATIVE_PATH_SIZE - 1, when it fails.
void utf8_for_java(char (&result)[NATIVE_PATH_SIZE], const char *native);

// A Java string from UTF-8 (or any bytes), made valid for NewStringUTF first.
// Null with the JVM's exception pending when the string cannot be made.
jstring new_java_string(JNIEnv *env, const char *utf8);

}  // namespace ventrix
