package com.kel.io.file.testing;

import static com.kel.io.file.testing.Errno.EACCES;
import static com.kel.io.file.testing.Errno.EBUSY;
import static com.kel.io.file.testing.Errno.EEXIST;
import static com.kel.io.file.testing.Errno.ENAMETOOLONG;
import static com.kel.io.file.testing.Errno.ENOENT;
import static com.kel.io.file.testing.Errno.ENOTDIR;
import static com.kel.io.file.testing.Errno.EPERM;
import static com.kel.io.file.testing.Errno.EROFS;

import com.kel.io.file.exception.AccessDeniedException;
import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;

/**
 * The failure tables of the library's methods, as data: what each makes of an errno. The three
 * tables whose methods read the status first ({@link #STATUS}, {@link #MODE_CHANGE},
 * {@link #OWNER_CHANGE}) answer a failure of that step by the status table.
 */
public enum FailureTable {
    /** lstat: the permission queries, the special-bit tests, isSymLink, the owner queries. */
    STATUS(true),
    /** The status step, then the mode change. */
    MODE_CHANGE(true),
    /** The status step, then chown. */
    OWNER_CHANGE(true),
    /** readlink. */
    READ_LINK(false),
    /** symlink. */
    CREATE_LINK(false),
    /** unlink. */
    DELETE(false),
    /** statfs. */
    SPACE(false);

    private final boolean statusFirst;

    FailureTable(boolean statusFirst) {
        this.statusFirst = statusFirst;
    }

    /** Whether the method's first system call is the status step. */
    public boolean statusFirst() {
        return statusFirst;
    }

    /** What the status step makes of errno. */
    public static Failure status(int errno) {
        if (errno == EACCES) {
            return Failure.of(AccessDeniedException.class, errno, Messages.QUERY_DENIED);
        }
        if (notFound(errno)) {
            return Failure.of(FileNotFoundException.class, errno, Messages.NOT_FOUND);
        }
        return Failure.of(ExtendedIOException.class, errno, Messages.UNKNOWN);
    }

    /**
     * What this table makes of errno from the method's own system call; null where the errno is
     * not a failure (EEXIST for a new link).
     */
    public Failure of(int errno) {
        switch (this) {
            case STATUS:
                return status(errno);
            case MODE_CHANGE:
                if (errno == EACCES) {
                    return Failure.of(AccessDeniedException.class, errno, Messages.CHANGE_DENIED);
                }
                return notFound(errno) ? status(errno) : Failure.of(ExtendedIOException.class, errno, Messages.UNKNOWN);
            case OWNER_CHANGE:
                if (errno == EACCES || errno == EPERM || errno == EROFS) {
                    return Failure.of(AccessDeniedException.class, errno, Messages.CHOWN_DENIED);
                }
                return notFound(errno) ? status(errno) : Failure.of(ExtendedIOException.class, errno, Messages.UNKNOWN);
            case READ_LINK:
                if (errno == EACCES) {
                    return Failure.of(AccessDeniedException.class, errno, Messages.QUERY_DENIED);
                }
                return notFound(errno) ? status(errno)
                        : Failure.of(ExtendedIOException.class, errno, Messages.SYSTEM_ERROR);
            case CREATE_LINK:
                if (errno == EEXIST) {
                    return null;
                }
                if (errno == EACCES || errno == EPERM || errno == EROFS) {
                    return Failure.of(AccessDeniedException.class, errno, Messages.CREATE_DENIED);
                }
                return notFound(errno) ? status(errno) : Failure.of(ExtendedIOException.class, errno, Messages.UNKNOWN);
            case DELETE:
                if (errno == EACCES || errno == EBUSY) {
                    return Failure.of(AccessDeniedException.class, errno, Messages.REMOVE_DENIED);
                }
                return notFound(errno) ? Failure.of(FileNotFoundException.class, errno, Messages.LINK_NOT_FOUND)
                        : Failure.of(ExtendedIOException.class, errno, Messages.UNKNOWN);
            case SPACE:
                if (errno == EACCES) {
                    return Failure.of(AccessDeniedException.class, errno, Messages.SPACE_DENIED);
                }
                return notFound(errno) ? Failure.of(FileNotFoundException.class, errno, Messages.SPACE_NOT_FOUND)
                        : Failure.of(ExtendedIOException.class, errno, Messages.SPACE_UNEXPECTED);
            default:
                throw new AssertionError(this);
        }
    }

    /**
     * What a failure to resolve the path (a missing or unsearchable directory, a name too long, a
     * loop) gives: the status step's row where the method reads the status first.
     */
    public Failure ofResolution(int errno) {
        return statusFirst ? status(errno) : of(errno);
    }

    private static boolean notFound(int errno) {
        return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
    }
}
