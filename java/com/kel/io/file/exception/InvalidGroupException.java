package com.kel.io.file.exception;

/** A group name or id given for a new group that the system does not know. */
public class InvalidGroupException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    /**
     * An exception with the library's composed message.
     *
     * @param message the message, normally beginning {@code "[ERRNO: nnn] MSG: "}; its error
     *        number is what {@link #getErrno()} answers
     */
    public InvalidGroupException(String message) {
        super(message);
    }
}
