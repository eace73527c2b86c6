package com.kel.io.file.exception;

/**
 * A {@link java.nio.file.NotLinkException} of {@link com.kel.io.file.UnixFiles}: the path is not a symbolic link where one was needed (EINVAL), with the path, the
 * system's text as the reason, and the error number (see {@link UnixFailure}).
 *
 * <pre>{@code
 * try {
 *     ...
 * } catch (NotLinkException e) {
 *     // as raised by a call of UnixFiles that needs a link
 *     e.getFile();        // the path that is not a link
 *     ((UnixFailure) e).getErrnoName();   // "EINVAL"
 * }
 * }</pre>
 */
public class UnixNotLinkException extends java.nio.file.NotLinkException implements UnixFailure {

    private static final long serialVersionUID = 1L;

    /** The error number and its name. */
    private final Errno errno;

    /**
     * An exception about file.
     *
     * <pre>{@code
     * throw new UnixNotLinkException("/srv/data", "Invalid argument", 22, "EINVAL");
     * }</pre>
     *
     * @param file      the path the failure is about
     * @param reason    the system's text for the error
     * @param errno     the error number
     * @param errnoName its symbolic name
     */
    public UnixNotLinkException(String file, String reason, int errno, String errnoName) {
        super(file, null, reason);
        this.errno = new Errno(errno, errnoName);
    }

    @Override
    public Errno errno() {
        return errno;
    }
}
