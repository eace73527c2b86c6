package com.kel.io.file;

/**
 * The parts of a file's metadata {@link UnixFiles#copyAttributes} copies, in the order it copies
 * them.
 *
 * <pre>{@code
 * for (UnixCopyFailure failure : UnixFiles.copyAttributes(source, target).failures()) {
 *     if (failure.attribute() == UnixCopiedAttribute.OWNER) { ... }
 * }
 * }</pre>
 */
public enum UnixCopiedAttribute {
    /** The owning user. */
    OWNER,
    /** The owning group. */
    GROUP,
    /** The twelve mode bits: permissions, set-user-ID, set-group-ID and sticky. */
    MODE,
    /** One extended attribute other than an ACL, named in {@link UnixCopyFailure#name()}. */
    EXTENDED_ATTRIBUTE,
    /** The POSIX access ACL ({@code system.posix_acl_access}). */
    ACCESS_ACL,
    /** The POSIX default ACL of a directory ({@code system.posix_acl_default}). */
    DEFAULT_ACL,
    /** The access and modification times. */
    TIMES,
    /** The inode flags (immutable, append-only, ...). */
    INODE_FLAGS
}
