package com.kel.io.file.exception;

/**
 * A {@link java.nio.file.NoSuchFileException} of {@link com.kel.io.file.UnixFiles}: the path names nothing (ENOENT), with the path, the
 * system's text as the reason, and the error number (see {@link UnixFailure}).
 *
 * <pre>{@code
 * try {
 *     UnixFiles.status(path);
 * } catch (UnixNoSuchFileException e) {
 *     e.getFile();        // "/no/such/file"
 *     e.getErrnoName();   // "ENOENT"
 * }
 * }</pre>
 */
public class UnixNoSuchFileException extends java.nio.file.NoSuchFileException implements UnixFailure {

    private static final long serialVersionUID = 1L;

    /** The error number and its name. */
    private final Errno errno;

    /**
     * An exception about file.
     *
     * <pre>{@code
     * throw new UnixNoSuchFileException("/srv/data", "No such file or directory", 2, "ENOENT");
     * }</pre>
     *
     * @param file      the path the failure is about
     * @param reason    the system's text for the error
     * @param errno     the error number
     * @param errnoName its symbolic name
     */
    public UnixNoSuchFileException(String file, String reason, int errno, String errnoName) {
        super(file, null, reason);
        this.errno = new Errno(errno, errnoName);
    }

    @Override
    public Errno errno() {
        return errno;
    }
}
