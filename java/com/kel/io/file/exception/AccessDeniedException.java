package com.kel.io.file.exception;

/** The caller lacks the permission the operation needs (EACCES, and EPERM or EROFS where a change says so). */
public class AccessDeniedException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    /**
     * An exception with the library's composed message.
     *
     * @param message the message, normally beginning {@code "[ERRNO: nnn] MSG: "}; its error
     *        number is what {@link #getErrno()} answers
     */
    public AccessDeniedException(String message) {
        super(message);
    }
}
