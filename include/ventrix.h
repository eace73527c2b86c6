/*
 * libventrix: the native half of com.kel.io.file.UnixVentrix.
 *
 * This is the library's public interface, usable from C and C++.  Besides the
 * JNI methods of the Java class (declared by the header that javac generates),
 * the library exports the helpers below: the trace, the exception raiser, the
 * codepage converters and the Unix functions behind the native methods.
 *
 * Every text buffer is owned by the caller; the library keeps nothing between
 * calls.  Converted texts are always NUL-terminated within the buffer's size.
 */
#ifndef VENTRIX_H
#define VENTRIX_H

#include <jni.h>
#include <stdint.h>
#include <sys/types.h>

#if defined(__GNUC__)
#define VENTRIX_API __attribute__((visibility("default")))
#define VENTRIX_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define VENTRIX_API
#define VENTRIX_PRINTF(f, a)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size in bytes of every buffer a Java string is converted into; texts in
 * such a buffer are NUL-terminated, so they hold at most 1023 bytes. */
#define NATIVE_PATH_SIZE 1024

/* The kind of exception Ventrix_ThrowException raises.  Any other value
 * raises ExtendedIOException with the "unknown or unexpected" message. */
typedef enum ExceptionKind {
    EXC_ACCESS_DENIED = 1,
    EXC_FILE_NOT_FOUND = 2,
    EXC_EXTENDED_IO = 3,
    EXC_INVALID_USER = 4,
    EXC_INVALID_GROUP = 5,
    EXC_NOT_SUPPORTED = 6,
    EXC_OUT_OF_MEMORY = 7
} ExceptionKind;

/* The library's notice text. */
VENTRIX_API extern const char *newcopyright;

/* ---- Load hook ---------------------------------------------------------- */

/* Reads the trace switches and answers JNI_VERSION_1_2; caches nothing. */
VENTRIX_API jint JNI_OnLoad(JavaVM *vm, void *reserved);

/* ---- Diagnostic trace --------------------------------------------------- */

/* Switches the general trace on when __JNI_VENTRIX_DEBUG exists and the
 * entry/exit trace on when __JNI_VENTRIX_ENTRYEXIT exists.  Never switches off. */
VENTRIX_API void Ventrix_log_init_dbg(void);

/* Writes one trace line to standard output when the general trace is on. */
VENTRIX_API void Ventrix_log(const char *format, ...) VENTRIX_PRINTF(1, 2);

/* Write "> entering: [name]" / "< exiting: [name]" when the entry/exit trace is on. */
VENTRIX_API void Ventrix_log_entry(const char *name);
VENTRIX_API void Ventrix_log_exit(const char *name);

/* The current value, 0 or 1, of each switch. */
VENTRIX_API int Ventrix_log_is_dbg_enabled(void);
VENTRIX_API int Ventrix_log_is_entryexit_enabled(void);

/* The calling thread's id as upper-case hex digits, one pair per byte of its
 * pthread_t in memory order; never NULL ("NO_THREAD_ID" when out of memory).
 * Release it with Ventrix_free_thread_idstring. */
VENTRIX_API char *Ventrix_get_thread_idstring(void);
VENTRIX_API void Ventrix_free_thread_idstring(char *idstring);

/* ---- Exceptions ---------------------------------------------------------- */

/* Leaves a Java exception of the given kind pending, with the message
 * "[ERRNO: %03.3d] MSG: <message> : <standard message of the kind>", cut to
 * 1023 bytes.  message may be NULL; error_number is an errno value or 0. */
VENTRIX_API void Ventrix_ThrowException(JNIEnv *env, int kind, const char *message, int error_number);

/* ---- Strings and codepages ---------------------------------------------- */

/* Convert a Java string (or a byte array holding NUL-terminated UTF-8) into
 * the native codepage in buffer; a text that cannot be converted arrives as
 * its UTF-8 bytes, cut to size - 1.  Both return buffer. */
VENTRIX_API char *Ventrix_GetNativeStringFromJString(JNIEnv *env, char *buffer, jstring string, int size);
VENTRIX_API char *Ventrix_GetNativeStringFromArray(JNIEnv *env, char *buffer, jbyteArray array, int size);

/* Convert between UTF-8 and the locale's codeset.  They return out, or NULL
 * when in or out is NULL or the conversion cannot be made. */
VENTRIX_API char *Ventrix_stringConverterFromUTF8(char *out, const char *in, int size);
VENTRIX_API char *Ventrix_stringConverterToUTF8(char *out, const char *in, int size);

/* One iconv conversion of in, NUL included, from codepage from to codepage
 * to (NULL names mean "ISO-8859-1").  Returns out, or NULL on failure. */
VENTRIX_API char *Ventrix_stringConverter(char *out, const char *in, int size, const char *from, const char *to);

/* ---- Mode bits ------------------------------------------------------------ */

/* 1 when every bit of flag is set in the low 16 bits of mode, else 0.  A flag
 * of 0 gives 1; a flag with a bit above the low 16 gives 0. */
VENTRIX_API int Ventrix_isFlagSet(mode_t mode, int flag);

/* Change the read (4), write (2) and execute (1) bits of one class in *mode
 * after the triplet; other bits of the triplet are ignored.  NULL: no change. */
VENTRIX_API void UnixVentrix_setUserPermissions(mode_t *mode, int triplet);
VENTRIX_API void UnixVentrix_setGroupPermissions(mode_t *mode, int triplet);
VENTRIX_API void UnixVentrix_setWorldPermissions(mode_t *mode, int triplet);

/* ---- File-system queries ---------------------------------------------------- */

/* The mount point of every mounted file system, in the mount table's order,
 * as a NULL-terminated heap array of heap strings; NULL when the table cannot
 * be read or is empty.  *error_kind (when given) receives 0, or
 * EXC_OUT_OF_MEMORY with the list built so far.  Release the list with
 * UnixVentrix_freeMountList. */
VENTRIX_API char **UnixVentrix_getMountList(int *error_kind);
VENTRIX_API void UnixVentrix_freeMountList(char **list);

/* Free and total bytes of the file system holding path; 0 on failure, with
 * the ExceptionKind and errno in the slots (each may be NULL). */
VENTRIX_API int64_t UnixVentrix_getFreeSpace(const char *path, int *error_kind, int *error_number);
VENTRIX_API int64_t UnixVentrix_getFileSystemSize(const char *path, int *error_kind, int *error_number);

#ifdef __cplusplus
}
#endif

#endif /* VENTRIX_H */
