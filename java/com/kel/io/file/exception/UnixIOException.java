package com.kel.io.file.exception;

import java.io.IOException;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The base of every exception the native library raises: an {@link IOException} whose message
 * begins {@code "[ERRNO: 002] MSG: "} and which exposes that error number.
 *
 * <p>The library raises the subclasses: {@link AccessDeniedException},
 * {@link FileNotFoundException}, {@link ExtendedIOException}, {@link InvalidUserException},
 * {@link InvalidGroupException} and {@link NotSupportedException}.
 */
public abstract class UnixIOException extends IOException {

    private static final long serialVersionUID = 1L;

    private static final Pattern ERRNO_PREFIX = Pattern.compile("^\\[ERRNO: (-?\\d+)\\] MSG: ");

    /** The error number read from the message. */
    private final int errno;

    /**
     * An exception with the library's composed message, whose error number is read from it.
     *
     * @param message the message, normally beginning {@code "[ERRNO: nnn] MSG: "}
     */
    protected UnixIOException(String message) {
        super(message);
        this.errno = errnoOf(message);
    }

    /**
     * The system's error number of the failure.
     *
     * <pre>{@code
     * try {
     *     UnixVentrix.getUserPermissions("/no/such/file");
     * } catch (UnixIOException e) {
     *     int errno = e.getErrno();   // 2 (ENOENT)
     * }
     * }</pre>
     *
     * @return the {@code errno} the message carries; 0 when there was none
     */
    public int getErrno() {
        return errno;
    }

    /** The error number that a message of the form "[ERRNO: 002] MSG: ..." carries, else 0. */
    static int errnoOf(String message) {
        if (message == null) {
            return 0;
        }
        Matcher matcher = ERRNO_PREFIX.matcher(message);
        if (!matcher.find()) {
            return 0;
        }
        try {
            return Integer.parseInt(matcher.group(1));
        } catch (NumberFormatException e) {
            return 0;
        }
    }
}
