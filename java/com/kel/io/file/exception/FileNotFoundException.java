package com.kel.io.file.exception;

/** The path does not exist, leads through a non-directory, or is too long (ENOENT, ENOTDIR, ENAMETOOLONG). */
public class FileNotFoundException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    public FileNotFoundException(String message) {
        super(message);
    }
}
