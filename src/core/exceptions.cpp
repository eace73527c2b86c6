// Ventrix_ThrowException: the one way a failure reaches Java.
//
// The message is composed in fixed stack buffers as
//     "[ERRNO: 002] MSG: " + caller's message + " : " + standard message
// and never exceeds 1023 bytes: a long caller's message fills the space first,
// and the separator and the standard message are cut or left out as it runs out.
// ThrowNew reads modified UTF-8, so the composed bytes are handed over as that
// form of their UTF-8 reading (see jni_message).

#include "text.hpp"

#include <stdio.h>
#include <string.h>

#include <cstddef>

namespace {

constexpr int MESSAGE_BUFFER_SIZE = 1024;

struct ExceptionType {
    const char *class_name;
    const char *standard_message;
};

// Indexed by ExceptionKind; row 0 serves every kind outside 1 to 7.
constexpr ExceptionType EXCEPTION_TYPES[] = {
    {"com/kel/io/file/exception/ExtendedIOException",
     "An unknown or unexpected file I/O error has occurred.  Please consult the ERRNO value for your operating-system."},
    {"com/kel/io/file/exception/AccessDeniedException",
     "The current user does not have sufficient authority to perform the requested operation."},
    {"com/kel/io/file/exception/FileNotFoundException",
     "The file referenced by this object does not appear to reside on disk."},
    {"com/kel/io/file/exception/ExtendedIOException",
     "An unknown File IO error has occurred.  Please consult up the ERRNO value for your OS."},
    {"com/kel/io/file/exception/InvalidUserException",
     "A file was attempted to be assigned to an invalid user."},
    {"com/kel/io/file/exception/InvalidGroupException",
     "A file was attempted to be assigned to an invalid group."},
    {"com/kel/io/file/exception/NotSupportedException",
     "The filesystem operation attempted is not supported by the underlying operating-system file-system."},
    {"java/lang/OutOfMemoryError",
     "The operating system refused to allocate any more memory to the current process.  Please free up or add memory to the system."},
};

constexpr int KIND_COUNT = static_cast<int>(sizeof EXCEPTION_TYPES / sizeof EXCEPTION_TYPES[0]);

const ExceptionType &exception_type(int kind) {
    // Compared as unsigned: 0, negative values and values above 7 take row 0.
    const unsigned int index = static_cast<unsigned int>(kind);
    return index < static_cast<unsigned int>(KIND_COUNT) ? EXCEPTION_TYPES[index] : EXCEPTION_TYPES[0];
}

int space_left(const char (&message)[MESSAGE_BUFFER_SIZE]) {
    return MESSAGE_BUFFER_SIZE - 1 - static_cast<int>(strlen(message));
}

// Appends as much of text as the space allows and traces what is left.
int append_part(char (&message)[MESSAGE_BUFFER_SIZE], const char *text, int space, const char *what) {
    strncat(message, text, static_cast<size_t>(space));
    message[MESSAGE_BUFFER_SIZE - 1] = '\0';
    space = space_left(message);
    Ventrix_log("Appended %s.  Total buffer space in exception message [%d].  Space remaining for storage: [%d]\n",
                what, MESSAGE_BUFFER_SIZE, space);
    return space;
}

// The length of text without a character that the 1023-byte bound cut in
// two: its first bytes alone would read as another character, or as none.
std::size_t without_cut_character(const char *text, std::size_t length) {
    for (std::size_t back = 1; back <= 3 && back <= length; ++back) {
        const auto byte = static_cast<unsigned char>(text[length - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        // Only a byte that begins a sequence (C2 to F4) can have been cut
        // from the rest of it; any other stands for U+FFFD on its own.
        if (byte < 0xC2 || byte > 0xF4) return length;
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return needed > back ? length - back : length;
    }
    return length;
}

// Room for the modified UTF-8 of any composed message: each of its 1023
// bytes gives at most one UTF-16 unit, and each unit at most 3 bytes.
constexpr std::size_t JNI_MESSAGE_SIZE = 3 * (MESSAGE_BUFFER_SIZE - 1) + 1;

// The composed message as ThrowNew must have it.  The library's own messages
// are ASCII and pass unchanged; an outside caller's may hold any bytes.  They
// are read as UTF-8, as every text handed back to Java is: a byte that is not
// part of a valid sequence stands as U+FFFD, a character above U+FFFF as its
// surrogate pair, and a character cut at the bound is left out.
void jni_message(char (&out)[JNI_MESSAGE_SIZE], const char *composed) {
    std::size_t length = strlen(composed);
    if (length == MESSAGE_BUFFER_SIZE - 1) length = without_cut_character(composed, length);
    jchar units[MESSAGE_BUFFER_SIZE - 1];
    const std::size_t count = ventrix::utf16_from_bytes(units, composed, length);
    ventrix::modified_utf8_from_utf16(out, units, count);
}

}  // namespace

extern "C" void Ventrix_ThrowException(JNIEnv *env, int kind, const char *message, int error_number) {
    static const char *const NAME = "Ventrix_ThrowException";
    Ventrix_log_entry(NAME);

    char message_copy[MESSAGE_BUFFER_SIZE];
    char final_message[MESSAGE_BUFFER_SIZE];
    char class_name[MESSAGE_BUFFER_SIZE];

    if (message != nullptr) {
        ventrix::copy_bounded(message_copy, message, MESSAGE_BUFFER_SIZE);
    } else {
        message_copy[0] = '\0';
    }

    const ExceptionType &type = exception_type(kind);
    ventrix::copy_bounded(class_name, type.class_name, MESSAGE_BUFFER_SIZE);

    // "%.3d" prints at least three digits, zero-padded, a minus sign before
    // them: 2 gives 002 and -1 gives -001.
    snprintf(final_message, MESSAGE_BUFFER_SIZE, "[ERRNO: %.3d] MSG: ", error_number);
    final_message[MESSAGE_BUFFER_SIZE - 1] = '\0';
    int space = space_left(final_message);
    Ventrix_log("Appended errno value.  Total buffer space in exception message [%d].  Space remaining for storage: [%d]\n",
                MESSAGE_BUFFER_SIZE, space);

    if (space != 0) space = append_part(final_message, message_copy, space, "Ventrix message");
    if (space != 0) space = append_part(final_message, " : ", space, "':'");
    if (space != 0) space = append_part(final_message, type.standard_message, space, "standard exception type message");
    final_message[MESSAGE_BUFFER_SIZE - 1] = '\0';
    Ventrix_log("Final exception message to be thrown: [%s]\n", final_message);

    jclass exception_class = env->FindClass(class_name);
    if (exception_class == nullptr) {
        // FindClass left a NoClassDefFoundError pending; the fallback lookup
        // and ThrowNew need a clean slate.
        env->ExceptionClear();
        ventrix::copy_bounded(class_name, "java/lang/Exception", MESSAGE_BUFFER_SIZE);
        exception_class = env->FindClass(class_name);
        // Not even java/lang/Exception: its lookup error stays pending for Java.
        if (exception_class == nullptr) return;
    }
    char thrown_message[JNI_MESSAGE_SIZE];
    jni_message(thrown_message, final_message);
    env->ThrowNew(exception_class, thrown_message);
    env->DeleteLocalRef(exception_class);

    Ventrix_log_exit(NAME);
}
