package com.kel.io.file.tool;

import com.kel.io.file.exception.UnixFailure;
import com.kel.io.file.exception.UnixIOException;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystemException;
import java.nio.file.FileSystemLoopException;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;

/**
 * What the command prints when an operation fails: {@code ventrix: 'PATH': TEXT (ENAME)}, the
 * C library's words for the error in the C locale and its name, both asked of the library, the
 * number being the platform's own (ENAMETOOLONG is 36 on Linux, 63 on macOS).
 */
final class Failure {

    static final int EPERM = number("EPERM");
    static final int ENOENT = number("ENOENT");
    static final int EEXIST = number("EEXIST");
    static final int ENOTDIR = number("ENOTDIR");
    static final int EISDIR = number("EISDIR");
    static final int EINVAL = number("EINVAL");
    static final int EACCES = number("EACCES");
    static final int ENAMETOOLONG = number("ENAMETOOLONG");
    static final int ELOOP = number("ELOOP");
    static final int EILSEQ = number("EILSEQ");
    static final int EOPNOTSUPP = number("EOPNOTSUPP");

    private Failure() {}

    /** The name of an error number, {@code ENOENT} for 2; {@code errno N} when the library names none. */
    static String name(int errno) {
        String name = CommandNatives.errorName(errno);
        return name != null ? name : "errno " + errno;
    }

    /** The text of an error number as the C library gives it in the C locale ({@code Unknown error N} on glibc when unknown). */
    static String text(int errno) {
        return CommandNatives.errorText(errno);
    }

    /** The platform's number for an error name the library knows; 0 where the platform has none. */
    static int number(String name) {
        return CommandNatives.errorNumber(name.getBytes(StandardCharsets.US_ASCII));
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
        if (e instanceof UnixFailure && ((UnixFailure) e).getErrno() != 0) {
            // The Path API's failures carry their error number: its text and name follow from it.
            return describe(((UnixFailure) e).getErrno());
        }
        if (e instanceof FileSystemException) {
            String reason = ((FileSystemException) e).getReason();
            int errno = e instanceof NoSuchFileException ? ENOENT
                    : e instanceof AccessDeniedException ? EACCES
                    : e instanceof NotDirectoryException ? ENOTDIR
                    : e instanceof FileSystemLoopException ? ELOOP : 0;
            if (reason == null && errno != 0) {
                return describe(errno);
            }
            return reason != null ? reason : e.getClass().getSimpleName();
        }
        return e.getMessage() != null ? e.getMessage() : e.toString();
    }

    /**
     * What went wrong, without the library's own account: the error's text and name where
     * there is an error number, else the message.
     */
    static String reason(IOException e) {
        if (e instanceof UnixIOException && ((UnixIOException) e).getErrno() != 0) {
            return describe(((UnixIOException) e).getErrno());
        }
        if (e instanceof Error && ((Error) e).errno != 0) {
            return describe(((Error) e).errno);
        }
        return describe(e);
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
