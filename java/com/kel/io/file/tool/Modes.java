package com.kel.io.file.tool;

import com.kel.io.file.UnixMode;
import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;

/** Text forms of modes, and a file's whole mode read and written through the library. */
final class Modes {

    static final int SET_UID = UnixMode.SET_USER_ID;
    static final int SET_GID = UnixMode.SET_GROUP_ID;
    static final int STICKY = UnixMode.STICKY;

    private Modes() {}

    /**
     * The nine permission bits of a mode as {@code ls} shows them, the special bits in the execute
     * places: {@code s} (set-ID and executable) or {@code S} (set-ID only) for the owner and the
     * group, {@code t} or {@code T} for the sticky bit, for example {@code rwsr-xr-T}.
     */
    static String symbolic(int mode) {
        return UnixMode.of(mode & 07777).toString();
    }

    /** Whether path (not followed) is a directory, as the JDK sees it; false when it cannot tell. */
    static boolean isDirectory(String path) {
        try {
            return Files.isDirectory(Path.of(path), LinkOption.NOFOLLOW_LINKS);
        } catch (InvalidPathException e) {
            return false;
        }
    }

    /** The twelve mode bits as four octal digits, for example {@code 4755} or {@code 0640}. */
    static String octal(int mode) {
        // Not String.format: the four digits are written here, and no format parser is loaded for them.
        String digits = Integer.toOctalString(mode & 07777);
        return "0000".substring(digits.length()) + digits;
    }

    /** The permission and special bits of path (a link's own), through the library. */
    static int read(String path) throws IOException {
        int mode = UnixVentrix.getUserPermissions(path) << 6
                | UnixVentrix.getGroupPermissions(path) << 3
                | UnixVentrix.getWorldPermissions(path);
        if (UnixVentrix.isSetUIDBit(path) != 0) {
            mode |= SET_UID;
        }
        if (UnixVentrix.isSetGIDBit(path) != 0) {
            mode |= SET_GID;
        }
        if (UnixVentrix.isSetStickyBit(path) != 0) {
            mode |= STICKY;
        }
        return mode;
    }

    /**
     * Changes the mode of path from {@code from} (as just read) to {@code to}. The library sets
     * the nine permission bits in one change and each special bit in one of its own, so the
     * special bits that go are cleared first and those that come are set last: no moment
     * combines a set-ID bit with permissions that neither mode grants.
     */
    static void write(String path, int from, int to) throws IOException {
        int cleared = from & ~to;
        int added = to & ~from;
        setSpecialBits(path, cleared, 0);
        UnixVentrix.setPermissions(path, (to >> 6) & 7, (to >> 3) & 7, to & 7);
        setSpecialBits(path, added, 1);
    }

    private static void setSpecialBits(String path, int bits, int flag) throws IOException {
        if ((bits & SET_UID) != 0) {
            UnixVentrix.setUIDBit(path, flag);
        }
        if ((bits & SET_GID) != 0) {
            UnixVentrix.setGIDBit(path, flag);
        }
        if ((bits & STICKY) != 0) {
            UnixVentrix.setStickyBit(path, flag);
        }
    }
}
