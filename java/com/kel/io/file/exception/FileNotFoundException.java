package com.kel.io.file.exception;

/** The path does not exist, leads through a non-directory, or is too long (ENOENT, ENOTDIR, ENAMETOOLONG). */
public class FileNotFoundException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    /**
     * An exception with the library's composed message.
     *
     * @param message the message, normally beginning {@code "[ERRNO: nnn] MSG: "}; its error
     *        number is what {@link #getErrno()} answers
     */
    public FileNotFoundException(String message) {
        super(message);
    }
}
