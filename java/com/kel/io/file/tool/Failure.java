package com.kel.io.file.tool;

import com.kel.io.file.exception.UnixIOException;
import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystemException;
import java.nio.file.FileSystemLoopException;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;

/**
 * What the command prints when an operation fails: {@code ventrix: PATH: TEXT (ENAME)}, the
 * system's text for the error number as {@code strerror} words it on Linux and the error's
 * name, followed by the library's own account in brackets when the library raised it.
 */
final class Failure {

    /** Linux error numbers with their names and their C library texts. */
    private static final Object[][] ERRNOS = {
        {1, "EPERM", "Operation not permitted"},
        {2, "ENOENT", "No such file or directory"},
        {3, "ESRCH", "No such process"},
        {4, "EINTR", "Interrupted system call"},
        {5, "EIO", "Input/output error"},
        {6, "ENXIO", "No such device or address"},
        {7, "E2BIG", "Argument list too long"},
        {8, "ENOEXEC", "Exec format error"},
        {9, "EBADF", "Bad file descriptor"},
        {10, "ECHILD", "No child processes"},
        {11, "EAGAIN", "Resource temporarily unavailable"},
        {12, "ENOMEM", "Cannot allocate memory"},
        {13, "EACCES", "Permission denied"},
        {14, "EFAULT", "Bad address"},
        {15, "ENOTBLK", "Block device required"},
        {16, "EBUSY", "Device or resource busy"},
        {17, "EEXIST", "File exists"},
        {18, "EXDEV", "Invalid cross-device link"},
        {19, "ENODEV", "No such device"},
        {20, "ENOTDIR", "Not a directory"},
        {21, "EISDIR", "Is a directory"},
        {22, "EINVAL", "Invalid argument"},
        {23, "ENFILE", "Too many open files in system"},
        {24, "EMFILE", "Too many open files"},
        {25, "ENOTTY", "Inappropriate ioctl for device"},
        {26, "ETXTBSY", "Text file busy"},
        {27, "EFBIG", "File too large"},
        {28, "ENOSPC", "No space left on device"},
        {29, "ESPIPE", "Illegal seek"},
        {30, "EROFS", "Read-only file system"},
        {31, "EMLINK", "Too many links"},
        {32, "EPIPE", "Broken pipe"},
        {33, "EDOM", "Numerical argument out of domain"},
        {34, "ERANGE", "Numerical result out of range"},
        {35, "EDEADLK", "Resource deadlock avoided"},
        {36, "ENAMETOOLONG", "File name too long"},
        {37, "ENOLCK", "No locks available"},
        {38, "ENOSYS", "Function not implemented"},
        {39, "ENOTEMPTY", "Directory not empty"},
        {40, "ELOOP", "Too many levels of symbolic links"},
        {61, "ENODATA", "No data available"},
        {75, "EOVERFLOW", "Value too large for defined data type"},
        {84, "EILSEQ", "Invalid or incomplete multibyte or wide character"},
        {95, "EOPNOTSUPP", "Operation not supported"},
        {116, "ESTALE", "Stale file handle"},
        {122, "EDQUOT", "Disk quota exceeded"},
    };

    private Failure() {}

    /** The name of an error number, {@code ENOENT} for 2; {@code errno N} when it is not in the table. */
    static String name(int errno) {
        Object[] row = row(errno);
        return row != null ? (String) row[1] : "errno " + errno;
    }

    /** The text of an error number as {@code strerror} gives it, {@code Unknown error N} when unknown. */
    static String text(int errno) {
        Object[] row = row(errno);
        return row != null ? (String) row[2] : "Unknown error " + errno;
    }

    /** The error number whose text is {@code text}, 0 when none. */
    static int errnoOfText(String text) {
        for (Object[] row : ERRNOS) {
            if (row[2].equals(text)) {
                return (Integer) row[0];
            }
        }
        return 0;
    }

    private static Object[] row(int errno) {
        for (Object[] row : ERRNOS) {
            if ((Integer) row[0] == errno) {
                return row;
            }
        }
        return null;
    }

    /** {@code TEXT (ENAME)} for an error number. */
    static String describe(int errno) {
        return text(errno) + " (" + name(errno) + ")";
    }

    /**
     * What went wrong, for a message after {@code PATH: }: the system's text and name of the
     * error, then the library's text without its error-number prefix; the library's text alone
     * when it carries no error number (an unknown user, for example).
     */
    static String describe(IOException e) {
        if (e instanceof UnixIOException) {
            int errno = ((UnixIOException) e).getErrno();
            String library = libraryText(e.getMessage());
            return errno != 0 ? describe(errno) + " [" + library + "]" : library;
        }
        if (e instanceof FileSystemException) {
            String reason = ((FileSystemException) e).getReason();
            int errno = reason != null ? errnoOfText(reason)
                    : e instanceof NoSuchFileException ? 2
                    : e instanceof AccessDeniedException ? 13
                    : e instanceof NotDirectoryException ? 20
                    : e instanceof FileSystemLoopException ? 40 : 0;
            if (errno != 0) {
                return describe(errno);
            }
            return reason != null ? reason : e.getClass().getSimpleName();
        }
        return e.getMessage() != null ? e.getMessage() : e.toString();
    }

    /** The library's own text: its message without the error-number prefix and the class's standard text. */
    static String libraryText(String message) {
        if (message == null) {
            return "";
        }
        int at = message.indexOf("] MSG: ");
        String text = at >= 0 && message.startsWith("[ERRNO: ") ? message.substring(at + 7) : message;
        // The part after " : " is the exception class's standard text, which the name says already.
        int detail = text.indexOf(" : ");
        return detail >= 0 ? text.substring(0, detail) : text;
    }

    /** A failure the command found itself, with an error number: {@code describe} prints it. */
    static final class Error extends IOException {
        private static final long serialVersionUID = 1L;
        final int errno;

        Error(int errno) {
            super(describe(errno));
            this.errno = errno;
        }

        Error(String message) {
            super(message);
            this.errno = 0;
        }
    }
}
