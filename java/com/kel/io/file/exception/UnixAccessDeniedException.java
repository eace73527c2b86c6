package com.kel.io.file.exception;

/**
 * A {@link java.nio.file.AccessDeniedException} of {@link com.kel.io.file.UnixFiles}: permission refused (EACCES, EPERM), with the path, the
 * system's text as the reason, and the error number (see {@link UnixFailure}).
 *
 * <pre>{@code
 * try {
 *     UnixFiles.status(path);
 * } catch (UnixAccessDeniedException e) {
 *     e.getReason();      // "Permission denied"
 *     e.getErrnoName();   // "EACCES"
 * }
 * }</pre>
 */
public class UnixAccessDeniedException extends java.nio.file.AccessDeniedException implements UnixFailure {

    private static final long serialVersionUID = 1L;

    /** The error number and its name. */
    private final Errno errno;

    /**
     * An exception about file.
     *
     * <pre>{@code
     * throw new UnixAccessDeniedException("/srv/data", "Permission denied", 13, "EACCES");
     * }</pre>
     *
     * @param file      the path the failure is about
     * @param reason    the system's text for the error
     * @param errno     the error number
     * @param errnoName its symbolic name
     */
    public UnixAccessDeniedException(String file, String reason, int errno, String errnoName) {
        super(file, null, reason);
        this.errno = new Errno(errno, errnoName);
    }

    @Override
    public Errno errno() {
        return errno;
    }
}
