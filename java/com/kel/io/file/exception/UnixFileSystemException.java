package com.kel.io.file.exception;

/**
 * A {@link java.nio.file.FileSystemException} of {@link com.kel.io.file.UnixFiles}: every failure that has no type of its own, with the path, the
 * system's text as the reason, and the error number (see {@link UnixFailure}).
 *
 * <pre>{@code
 * try {
 *     UnixFiles.status(path);
 * } catch (UnixFileSystemException e) {
 *     e.getReason();      // "Not a directory"
 *     e.getErrnoName();   // "ENOTDIR"
 * }
 * }</pre>
 */
public class UnixFileSystemException extends java.nio.file.FileSystemException implements UnixFailure {

    private static final long serialVersionUID = 1L;

    /** The error number and its name. */
    private final Errno errno;

    /**
     * An exception about file.
     *
     * <pre>{@code
     * throw new UnixFileSystemException("/srv/data", "Not a directory", 20, "ENOTDIR");
     * }</pre>
     *
     * @param file      the path the failure is about
     * @param reason    the system's text for the error
     * @param errno     the error number
     * @param errnoName its symbolic name
     */
    public UnixFileSystemException(String file, String reason, int errno, String errnoName) {
        super(file, null, reason);
        this.errno = new Errno(errno, errnoName);
    }

    @Override
    public Errno errno() {
        return errno;
    }
}
