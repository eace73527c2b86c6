package com.kel.io.file.exception;

/** An operation the file system does not support. */
public class NotSupportedException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    public NotSupportedException(String message) {
        super(message);
    }
}
