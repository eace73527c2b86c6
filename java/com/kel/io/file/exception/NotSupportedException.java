package com.kel.io.file.exception;

/** An operation the file system does not support. */
public class NotSupportedException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    /**
     * An exception with the library's composed message.
     *
     * @param message the message, normally beginning {@code "[ERRNO: nnn] MSG: "}; its error
     *        number is what {@link #getErrno()} answers
     */
    public NotSupportedException(String message) {
        super(message);
    }
}
