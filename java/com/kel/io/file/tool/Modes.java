package com.kel.io.file.tool;

import com.kel.io.file.UnixMode;

/** Text forms of modes. */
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

    /** The twelve mode bits as four octal digits, for example {@code 4755} or {@code 0640}. */
    static String octal(int mode) {
        // Not String.format: the four digits are written here, and no format parser is loaded for them.
        String digits = Integer.toOctalString(mode & 07777);
        return "0000".substring(digits.length()) + digits;
    }
}
