// Ventrix_ThrowException: the one way a failure reaches Java.
//
// The message is composed in fixed stack buffers as
//     "[ERRNO: 002] MSG: " + caller's message + " : " + standard message
// and never exceeds 1023 bytes: a long caller's message fills the space first,
// and the separator and the standard message are cut or left out as it runs out.

#include "text.hpp"

#include <stdio.h>
#include <string.h>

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
    env->ThrowNew(exception_class, final_message);
    env->DeleteLocalRef(exception_class);

    Ventrix_log_exit(NAME);
}
