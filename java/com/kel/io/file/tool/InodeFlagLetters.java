package com.kel.io.file.tool;

import com.kel.io.file.UnixInodeFlag;
import com.kel.io.file.exception.UnixFailure;
import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystemException;
import java.nio.file.FileSystemLoopException;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.util.Set;

/**
 * The letters lsattr and chattr write Linux's inode flags with, in the order of lsattr's
 * columns, and the error numbers their messages are made of.
 */
final class InodeFlagLetters {

    /** Each column's flag, in lsattr's order; {@link #LETTERS} holds its letter at the same place. */
    static final UnixInodeFlag[] COLUMNS = {
        UnixInodeFlag.SECURE_DELETION, UnixInodeFlag.UNDELETABLE, UnixInodeFlag.SYNC, UnixInodeFlag.DIRECTORY_SYNC,
        UnixInodeFlag.IMMUTABLE, UnixInodeFlag.APPEND_ONLY, UnixInodeFlag.NO_DUMP, UnixInodeFlag.NO_ATIME,
        UnixInodeFlag.COMPRESSED, UnixInodeFlag.ENCRYPTED, UnixInodeFlag.JOURNALED_DATA,
        UnixInodeFlag.INDEXED_DIRECTORY, UnixInodeFlag.NO_TAIL_MERGE, UnixInodeFlag.TOP_DIRECTORY,
        UnixInodeFlag.EXTENTS, UnixInodeFlag.NO_COPY_ON_WRITE, UnixInodeFlag.DAX, UnixInodeFlag.CASEFOLD,
        UnixInodeFlag.INLINE_DATA, UnixInodeFlag.PROJECT_INHERIT, UnixInodeFlag.VERITY, UnixInodeFlag.NO_COMPRESSION,
    };

    static final String LETTERS = "suSDiadAcEjItTeCxFNPVm";

    /** The letters chattr takes: those of the flags a caller may set or clear. */
    static final String SETTABLE = "aAcCdDeFijmPsStTux";

    /** ENOTTY, by the platform's number for it. */
    private static final int ENOTTY = Failure.number("ENOTTY");

    private InodeFlagLetters() {}

    /** lsattr's column text of a file's flags: each column's letter where it is set, else '-'. */
    static String columns(Set<UnixInodeFlag> flags) {
        StringBuilder text = new StringBuilder(COLUMNS.length);
        for (int i = 0; i < COLUMNS.length; i++) {
            text.append(flags.contains(COLUMNS[i]) ? LETTERS.charAt(i) : '-');
        }
        return text.toString();
    }

    /** The flag of a letter chattr takes, null for any other. */
    static UnixInodeFlag settable(char letter) {
        int at = LETTERS.indexOf(letter);
        return at >= 0 && SETTABLE.indexOf(letter) >= 0 ? COLUMNS[at] : null;
    }

    /**
     * The text of what went wrong, as the two commands word it: the C library's words for the
     * error; a link or a FIFO, device or socket (whose flags are neither read nor changed) and a
     * file system that keeps no flags read "Operation not supported".
     */
    static String reason(IOException e) {
        int errno = errno(e);
        // Only the inode-flag calls refuse a link (ELOOP, not as a loop) or a special file (ENOTTY).
        if (e instanceof UnixFailure
                && (errno == ENOTTY || (errno == Failure.ELOOP && !(e instanceof FileSystemLoopException)))) {
            errno = Failure.EOPNOTSUPP;
        }
        if (errno != 0) {
            return Failure.text(errno);
        }
        return e instanceof FileSystemException && ((FileSystemException) e).getReason() != null
                ? ((FileSystemException) e).getReason() : String.valueOf(e.getMessage());
    }

    private static int errno(IOException e) {
        if (e instanceof UnixFailure) {
            return ((UnixFailure) e).getErrno();
        }
        if (e instanceof Failure.Error) {
            return ((Failure.Error) e).errno;
        }
        if (e instanceof NoSuchFileException) {
            return Failure.ENOENT;
        }
        if (e instanceof AccessDeniedException) {
            return Failure.EACCES;
        }
        if (e instanceof NotDirectoryException) {
            return Failure.ENOTDIR;
        }
        if (e instanceof FileSystemLoopException) {
            return Failure.ELOOP;
        }
        return 0;
    }
}
