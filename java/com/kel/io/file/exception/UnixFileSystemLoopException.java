package com.kel.io.file.exception;

/**
 * A {@link java.nio.file.FileSystemLoopException} of {@link com.kel.io.file.UnixFiles}: too many
 * symbolic links met on the way to a file (ELOOP), with the path, the system's text as the reason,
 * and the error number (see {@link UnixFailure}).
 *
 * <pre>{@code
 * try {
 *     UnixFiles.status(Path.of("loop"));   // loop -> loop
 * } catch (UnixFileSystemLoopException e) {
 *     e.getReason();      // "Too many levels of symbolic links"
 *     e.getErrnoName();   // "ELOOP"
 * }
 * }</pre>
 */
public class UnixFileSystemLoopException extends java.nio.file.FileSystemLoopException implements UnixFailure {

    private static final long serialVersionUID = 1L;

    /** The system's text for the error. */
    private final String reason;

    /** The error number and its name. */
    private final Errno errno;

    /**
     * An exception about file.
     *
     * <pre>{@code
     * throw new UnixFileSystemLoopException("loop", "Too many levels of symbolic links", 40, "ELOOP");
     * }</pre>
     *
     * @param file      the path the failure is about
     * @param reason    the system's text for the error
     * @param errno     the error number
     * @param errnoName its symbolic name
     */
    public UnixFileSystemLoopException(String file, String reason, int errno, String errnoName) {
        super(file);
        this.reason = reason;
        this.errno = new Errno(errno, errnoName);
    }

    /**
     * The system's text for the error; the standard class keeps none.
     *
     * <pre>{@code
     * String reason = e.getReason();   // "Too many levels of symbolic links"
     * }</pre>
     *
     * @return the reason
     */
    @Override
    public String getReason() {
        return reason;
    }

    @Override
    public Errno errno() {
        return errno;
    }
}
