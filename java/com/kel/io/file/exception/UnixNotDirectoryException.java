package com.kel.io.file.exception;

/**
 * A {@link java.nio.file.NotDirectoryException} of {@link com.kel.io.file.UnixFiles}: a directory was asked
 * for and the path names another kind of file (ENOTDIR), with the path, the system's text as the reason,
 * and the error number (see {@link UnixFailure}).
 *
 * <pre>{@code
 * try (UnixDirectory entries = UnixFiles.list(Path.of("notes.txt"))) {
 *     ...
 * } catch (UnixNotDirectoryException e) {
 *     e.getFile();        // "notes.txt"
 *     e.getErrnoName();   // "ENOTDIR"
 * }
 * }</pre>
 */
public class UnixNotDirectoryException extends java.nio.file.NotDirectoryException implements UnixFailure {

    private static final long serialVersionUID = 1L;

    /** The error number and its name. */
    private final Errno errno;

    /** The system's text for the error. */
    private final String reason;

    /**
     * An exception about file.
     *
     * <pre>{@code
     * throw new UnixNotDirectoryException("/etc/hosts", "Not a directory", 20, "ENOTDIR");
     * }</pre>
     *
     * @param file      the path the failure is about
     * @param reason    the system's text for the error
     * @param errno     the error number
     * @param errnoName its symbolic name
     */
    public UnixNotDirectoryException(String file, String reason, int errno, String errnoName) {
        super(file);
        this.reason = reason;
        this.errno = new Errno(errno, errnoName);
    }

    @Override
    public String getReason() {
        return reason;
    }

    @Override
    public Errno errno() {
        return errno;
    }
}
