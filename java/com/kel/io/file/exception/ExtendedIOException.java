package com.kel.io.file.exception;

/** Any other failure of the system, a null argument (errno 0) among them; see {@link #getErrno()}. */
public class ExtendedIOException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    /**
     * An exception with the library's composed message.
     *
     * @param message the message, normally beginning {@code "[ERRNO: nnn] MSG: "}; its error
     *        number is what {@link #getErrno()} answers
     */
    public ExtendedIOException(String message) {
        super(message);
    }
}
