package com.kel.io.file;

import com.kel.io.file.exception.UnixAccessDeniedException;
import com.kel.io.file.exception.UnixFileAlreadyExistsException;
import com.kel.io.file.exception.UnixFileSystemException;
import com.kel.io.file.exception.UnixFileSystemLoopException;
import com.kel.io.file.exception.UnixNoSuchFileException;
import com.kel.io.file.exception.UnixNotLinkException;
import java.nio.file.FileSystemException;
import java.nio.file.Path;

/** The exceptions of {@link UnixFiles}, made from the natives' failure codes. */
final class UnixFailures {

    private static final String[] NAMES = UnixFilesNative.errnoNames();
    private static final String[] TEXTS = UnixFilesNative.errnoTexts();

    private UnixFailures() {}

    /** The symbolic name of errno on this system, {@code ENOENT} for example; {@code "errno N"} when it has none. */
    static String errnoName(int errno) {
        String name = errno >= 0 && errno < NAMES.length ? NAMES[errno] : null;
        return name != null ? name : "errno " + errno;
    }

    /** The system's text of errno, as {@code strerror} gives it. */
    static String errnoText(int errno) {
        String text = errno >= 0 && errno < TEXTS.length ? TEXTS[errno] : null;
        return text != null ? text : "Unknown error " + errno;
    }

    /** The error number with the given name on this system, for example 2 for {@code ENOENT}; -1 when none. */
    static int errnoNamed(String name) {
        for (int errno = 0; errno < NAMES.length; errno++) {
            if (name.equals(NAMES[errno])) {
                return errno;
            }
        }
        return -1;
    }

    /**
     * The exception for a native's failure code about path, which it names by its text (for
     * people to read: the call itself was made with the path's bytes).
     */
    static FileSystemException of(int code, Path path) {
        return of(code, path.toString());
    }

    /** The exception for a native's failure code about file. */
    static FileSystemException of(int code, String file) {
        int kind = code >>> 16;
        int errno = code & 0xffff;
        String name = errnoName(errno);
        String reason = errnoText(errno);
        switch (kind) {
            case UnixFilesNative.FAILURE_NO_SUCH_FILE:
                return new UnixNoSuchFileException(file, reason, errno, name);
            case UnixFilesNative.FAILURE_ACCESS_DENIED:
                return new UnixAccessDeniedException(file, reason, errno, name);
            case UnixFilesNative.FAILURE_ALREADY_EXISTS:
                return new UnixFileAlreadyExistsException(file, reason, errno, name);
            case UnixFilesNative.FAILURE_NOT_LINK:
                return new UnixNotLinkException(file, reason, errno, name);
            case UnixFilesNative.FAILURE_LINK_LOOP:
                return new UnixFileSystemLoopException(file, reason, errno, name);
            case UnixFilesNative.FAILURE_SYMBOLIC_LINK:
                return new UnixFileSystemException(file, "is a symbolic link, and the change may not follow it ("
                        + reason + ")", errno, name);
            default:
                return new UnixFileSystemException(file, reason, errno, name);
        }
    }
}
