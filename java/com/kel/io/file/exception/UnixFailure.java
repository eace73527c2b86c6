package com.kel.io.file.exception;

/**
 * What every exception of {@link com.kel.io.file.UnixFiles} carries besides its
 * {@code java.nio.file} type: the system's error number and its name. Each of those exceptions
 * is a subclass of the standard one ({@link java.nio.file.NoSuchFileException},
 * {@link java.nio.file.AccessDeniedException}, ...), so code written for NIO catches them as it
 * is, and code that wants the error number asks this interface.
 *
 * <pre>{@code
 * try {
 *     UnixFiles.status(Path.of("/no/such/file"));
 * } catch (NoSuchFileException e) {
 *     String file = e.getFile();                          // "/no/such/file"
 *     String name = ((UnixFailure) e).getErrnoName();     // "ENOENT"
 * }
 * }</pre>
 */
public interface UnixFailure {

    /**
     * The error number and its name.
     *
     * <pre>{@code
     * Errno errno = ((UnixFailure) e).errno();   // Errno[number=13, name=EACCES]
     * }</pre>
     *
     * @return the failure's error number with its name
     */
    Errno errno();

    /**
     * The system's error number of the failure.
     *
     * <pre>{@code
     * int errno = ((UnixFailure) e).getErrno();   // 2 for ENOENT on Linux
     * }</pre>
     *
     * @return the {@code errno} value; 0 for a failure that is no system error
     */
    default int getErrno() {
        return errno().number();
    }

    /**
     * The symbolic name of the failure's error number on this system.
     *
     * <pre>{@code
     * String name = ((UnixFailure) e).getErrnoName();   // "ENOENT"
     * }</pre>
     *
     * @return the name, {@code "ENOENT"} for example
     */
    default String getErrnoName() {
        return errno().name();
    }
}
