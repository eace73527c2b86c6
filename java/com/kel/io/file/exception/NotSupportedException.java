package com.kel.io.file.exception;

/**
 * Reserved for an operation the file system does not support: no method of this version raises
 * it. An operation that fails so today (EOPNOTSUPP, ENOTSUP) raises
 * {@link ExtendedIOException} with that errno. The class stays so that code that catches it
 * keeps compiling, and for a later version whose methods may raise it.
 *
 * <pre>{@code
 * try {
 *     UnixVentrix.setStickyBit(path, 1);
 * } catch (NotSupportedException e) {
 *     // Not raised by this version; ExtendedIOException with errno EOPNOTSUPP is.
 * }
 * }</pre>
 */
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
