package com.kel.io.file.exception;

/** A group name or id given for a new group that the system does not know. */
public class InvalidGroupException extends UnixIOException {

    private static final long serialVersionUID = 1L;

    public InvalidGroupException(String message) {
        super(message);
    }
}
