package com.kel.io.file.exception;

/** A user name or id given for a new owner that the system does not know. */
public class InvalidUserException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    public InvalidUserException(String message) {
        super(message);
    }
}
