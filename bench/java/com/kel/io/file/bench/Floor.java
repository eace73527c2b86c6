package com.kel.io.file.bench;

/**
 * The floors of every native of {@link com.kel.io.file.UnixVentrix}, from the benchmark's own
 * library (loaded from the file named by the system property {@value #LIBRARY_PROPERTY}):
 *
 * <ul>
 *   <li>the JNI floor: the same system calls behind a bare JNI method (the strings taken with
 *       GetStringUTFRegion into a stack buffer, the calls, the result), without trace, conversion
 *       or exceptions; a failure answers -1 or null;
 *   <li>the C loop ({@link #loop}): the same calls repeated in C inside one native call, the
 *       price of the system calls alone.
 * </ul>
 */
final class Floor {

    static final String LIBRARY_PROPERTY = "ventrix.bench.floor";

    static {
        System.load(System.getProperty(LIBRARY_PROPERTY));
    }

    private Floor() {}

    // The jobs of the C loop: the system calls of one or more natives.
    static final int LSTAT = 0;
    static final int LSTAT_CHMOD = 1;
    static final int LSTAT_GETPWUID = 2;
    static final int LSTAT_GETGRGID = 3;
    static final int LSTAT_GETPWNAM_CHOWN = 4;
    static final int LSTAT_GETGRNAM_CHOWN = 5;
    static final int READLINK = 6;
    static final int SYMLINK_UNLINK = 7;
    static final int MOUNT_TABLE = 8;
    static final int STATFS_FREE = 9;
    static final int STATFS_TOTAL = 10;
    static final int STATX = 11;

    /**
     * Makes the job's system calls {@code times} times on path (and text: the name looked up, or
     * the target of the link made); answers a sum of their results, or -1 for an unknown job.
     */
    static native long loop(int job, String path, String text, int times);

    /** The path taken with GetStringUTFRegion into a stack buffer, and nothing else. */
    static native int crossingRegion(String path);

    /** The path taken with GetStringUTFChars and released, and nothing else. */
    static native int crossingChars(String path);

    /** The path taken and returned as a new string made by NewStringUTF. */
    static native String echoUTF(String path);

    /** The path taken and returned as a new string made by NewString from UTF-16 decoded in C. */
    static native String echoUTF16(String path);

    static native int getUserPermissions(String path);

    static native int getGroupPermissions(String path);

    static native int getWorldPermissions(String path);

    /**
     * getGroupPermissions for a path of any characters: taken into the stack, surrogate pairs
     * made 4-byte sequences, and written in the locale's codeset by an iconv converter the thread
     * keeps (none under UTF-8).
     */
    static native int getGroupPermissionsOfText(String path);

    /**
     * getGroupPermissions for a path of ISO-8859-1 characters: its UTF-16 taken into the stack
     * and narrowed, a byte for each unit (-1 for a unit above U+00FF).
     */
    static native int getGroupPermissionsOfNarrowedText(String path);

    static native int isSetUIDBit(String path);

    static native int isSetGIDBit(String path);

    static native int isSetStickyBit(String path);

    static native void setUserPermissions(String path, int triplet);

    static native void setGroupPermissions(String path, int triplet);

    static native void setWorldPermissions(String path, int triplet);

    static native void setPermissions(String path, int owner, int group, int world);

    static native void setUIDBit(String path, int flag);

    static native void setGIDBit(String path, int flag);

    static native void setStickyBit(String path, int flag);

    static native String getFileOwner(String path);

    static native String getFileGroup(String path);

    static native void setFileOwner(String path, String user);

    static native void setFileGroup(String path, String group);

    static native int isSymLink(String path);

    static native String getSymLinkValue(String path);

    static native void createSymLink(String link, String target);

    static native void symlinkDelete(String path);

    static native String[] getMountedFileSystems();

    static native long getFreeSpace(String path);

    static native long getFileSystemSize(String path);

    /**
     * One statx of path (its bytes, as UnixFiles hands them to its native; not followed) into
     * the library's 25 status slots; 0, or -1 on failure.
     */
    static native int statusOfBytes(byte[] path, long[] slots);
}
