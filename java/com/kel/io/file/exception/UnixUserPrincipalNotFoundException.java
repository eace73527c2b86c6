package com.kel.io.file.exception;

/**
 * A {@link java.nio.file.attribute.UserPrincipalNotFoundException} of
 * {@link com.kel.io.file.UnixFiles#setOwner}: the user or group database has no such name. It is
 * no system error: its error number is 0 and its name {@code ""} (see {@link UnixFailure}).
 *
 * <pre>{@code
 * try {
 *     UnixFiles.setOwner(path, "nosuchuser", null);
 * } catch (UserPrincipalNotFoundException e) {
 *     e.getName();   // "nosuchuser"
 * }
 * }</pre>
 */
public class UnixUserPrincipalNotFoundException extends java.nio.file.attribute.UserPrincipalNotFoundException
        implements UnixFailure {

    private static final long serialVersionUID = 1L;

    /** What the database was asked for: {@code "user"} or {@code "group"}. */
    private final String kind;

    /**
     * An exception for a name that names no user or group.
     *
     * <pre>{@code
     * throw new UnixUserPrincipalNotFoundException("group", "nosuchgroup");
     * }</pre>
     *
     * @param kind {@code "user"} or {@code "group"}
     * @param name the name looked for
     */
    public UnixUserPrincipalNotFoundException(String kind, String name) {
        super(name);
        this.kind = kind;
    }

    /**
     * Says which name was not found.
     *
     * <pre>{@code
     * e.getMessage();   // "invalid group: 'nosuchgroup'"
     * }</pre>
     *
     * @return {@code invalid KIND: 'NAME'}
     */
    @Override
    public String getMessage() {
        return "invalid " + kind + ": '" + getName() + "'";
    }

    @Override
    public Errno errno() {
        return new Errno(0, "");
    }
}
