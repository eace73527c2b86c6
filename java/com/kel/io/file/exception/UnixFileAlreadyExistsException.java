package com.kel.io.file.exception;

/**
 * A {@link java.nio.file.FileAlreadyExistsException} of {@link com.kel.io.file.UnixFiles}: something already stands at the path (EEXIST), with the path, the
 * system's text as the reason, and the error number (see {@link UnixFailure}).
 *
 * <pre>{@code
 * try {
 *     UnixFiles.status(path);
 * } catch (UnixFileAlreadyExistsException e) {
 *     e.getFile();        // the path that exists
 *     e.getErrnoName();   // "EEXIST"
 * }
 * }</pre>
 */
public class UnixFileAlreadyExistsException extends java.nio.file.FileAlreadyExistsException implements UnixFailure {

    private static final long serialVersionUID = 1L;

    /** The error number and its name. */
    private final Errno errno;

    /**
     * An exception about file.
     *
     * <pre>{@code
     * throw new UnixFileAlreadyExistsException("/srv/data", "File exists", 17, "EEXIST");
     * }</pre>
     *
     * @param file      the path the failure is about
     * @param reason    the system's text for the error
     * @param errno     the error number
     * @param errnoName its symbolic name
     */
    public UnixFileAlreadyExistsException(String file, String reason, int errno, String errnoName) {
        super(file, null, reason);
        this.errno = new Errno(errno, errnoName);
    }

    @Override
    public Errno errno() {
        return errno;
    }
}
