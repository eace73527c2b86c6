package com.kel.io.file.exception;

/**
 * A system error number with its symbolic name on the system that gave it, for example
 * {@code Errno[number=2, name=ENOENT]}. The names come from the native library, which knows each
 * number by its C name on the platform it was built for: the same name may stand for another
 * number on another system.
 *
 * <pre>{@code
 * Errno errno = failure.errno();
 * if (errno.name().equals("ENOENT")) { ... }
 * }</pre>
 *
 * @param number the {@code errno} value; 0 for a failure that is no system error
 * @param name   its symbolic name, {@code "ENOENT"} for example; {@code "errno N"} for a number
 *               the platform has no name for, {@code ""} for 0
 */
public record Errno(int number, String name) {

    /**
     * A number and its name.
     *
     * <pre>{@code
     * Errno none = new Errno(0, "");
     * }</pre>
     *
     * @param number the {@code errno} value
     * @param name   its symbolic name
     * @throws NullPointerException when name is null
     */
    public Errno {
        if (name == null) {
            throw new NullPointerException("name");
        }
    }
}
