package com.kel.io.file.exception;

import java.io.IOException;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The base of every exception the native library raises: an {@link IOException} whose message
 * begins {@code "[ERRNO: 002] MSG: "} and which exposes that error number.
 */
public abstract class UnixIOException extends IOException {

    private static final long serialVersionUID = 1L;

    private static final Pattern ERRNO_PREFIX = Pattern.compile("^\\[ERRNO: (-?\\d+)\\] MSG: ");

    private final int errno;

    protected UnixIOException(String message) {
        super(message);
        this.errno = errnoOf(message);
    }

    /** The system's error number ({@code errno}) of the failure; 0 when there was none. */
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
