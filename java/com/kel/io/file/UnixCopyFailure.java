package com.kel.io.file;

/**
 * One part of a file's metadata that {@link UnixFiles#copyAttributes} could not copy, and why.
 *
 * <pre>{@code
 * UnixCopyFailure failure = report.failures().get(0);
 * failure.attribute();   // EXTENDED_ATTRIBUTE
 * failure.name();        // "security.capability"
 * failure.errnoName();   // "EPERM"
 * failure.message();     // "Operation not permitted"
 * }</pre>
 *
 * @param attribute which part it is
 * @param name      for an extended attribute its name, as text in the file-name charset where it
 *                  is text (else its bytes, escaped as {@code \xFF}); empty for the other parts
 * @param errno     the system's error number
 * @param errnoName its symbolic name, {@code EPERM} for example
 * @param message   the system's text for it
 */
public record UnixCopyFailure(UnixCopiedAttribute attribute, String name, int errno, String errnoName, String message) {

    /**
     * A failure; every component but the numbers is required.
     *
     * <pre>{@code
     * new UnixCopyFailure(UnixCopiedAttribute.OWNER, "", 1, "EPERM", "Operation not permitted");
     * }</pre>
     *
     * @param attribute see {@link #attribute()}
     * @param name      see {@link #name()}
     * @param errno     see {@link #errno()}
     * @param errnoName see {@link #errnoName()}
     * @param message   see {@link #message()}
     * @throws NullPointerException when a component other than the number is null
     */
    public UnixCopyFailure {
        if (attribute == null || name == null || errnoName == null || message == null) {
            throw new NullPointerException("a copy failure's component is null");
        }
    }

    /**
     * The failure in one line, {@code "extended attribute security.capability: EPERM (Operation not permitted)"}.
     *
     * <pre>{@code
     * System.err.println(failure);   // "owner: EPERM (Operation not permitted)"
     * }</pre>
     */
    @Override
    public String toString() {
        String what = attribute.name().toLowerCase(java.util.Locale.ROOT).replace('_', ' ');
        return what + (name.isEmpty() ? "" : " " + name) + ": " + errnoName + " (" + message + ")";
    }
}
