package com.kel.io.file;

import java.io.IOException;

/**
 * Unix file facts and operations that {@code java.io} and {@code java.nio.file} do not offer:
 * the permission bits of each class, the set-user-ID, set-group-ID and sticky bits, the owning
 * user and group, symbolic links, and the mounted file systems with their space.
 *
 * <p>Every method is a thin call into the native library {@code libventrix}, loaded when this
 * class is first used (see {@link NativeLibraryLoader}). Paths are plain strings, passed to the
 * system as the JDK itself would encode them. A symbolic link is answered for itself, never for
 * its target, except where a method says otherwise.
 *
 * <p>A failure raises one of the exceptions of {@code com.kel.io.file.exception}, all of them
 * {@link IOException}s carrying the system's {@code errno}; a {@code null} argument raises
 * {@link com.kel.io.file.exception.ExtendedIOException} with errno 0.
 *
 * <p>A permission triplet is an int in which 4 means read, 2 write and 1 execute.
 */
public final class UnixVentrix {

    static {
        NativeLibraryLoader.load();
    }

    private UnixVentrix() {}

    // ---- Permission queries -------------------------------------------------------------------

    /** The owner's permission triplet of {@code path}. */
    public static native int getUserPermissions(String path) throws IOException;

    /** The group's permission triplet of {@code path}. */
    public static native int getGroupPermissions(String path) throws IOException;

    /** The world's (everybody else's) permission triplet of {@code path}. */
    public static native int getWorldPermissions(String path) throws IOException;

    // ---- Permission changes -------------------------------------------------------------------

    /**
     * Sets the owner's read, write and execute bits of {@code path} after {@code triplet}; the
     * other classes and the special bits keep their values. A symbolic link is left unchanged.
     */
    public static native void setUserPermissions(String path, int triplet) throws IOException;

    /** Sets the group's bits of {@code path}, as {@link #setUserPermissions} does the owner's. */
    public static native void setGroupPermissions(String path, int triplet) throws IOException;

    /** Sets the world's bits of {@code path}, as {@link #setUserPermissions} does the owner's. */
    public static native void setWorldPermissions(String path, int triplet) throws IOException;

    /** Sets the bits of all three classes of {@code path} with one change of mode. */
    public static native void setPermissions(String path, int owner, int group, int world)
            throws IOException;

    // ---- Special mode bits --------------------------------------------------------------------

    /** 1 when the set-user-ID bit of {@code path} is set, else 0. */
    public static native int isSetUIDBit(String path) throws IOException;

    /** 1 when the set-group-ID bit of {@code path} is set, else 0. */
    public static native int isSetGIDBit(String path) throws IOException;

    /** 1 when the sticky bit of {@code path} is set, else 0. */
    public static native int isSetStickyBit(String path) throws IOException;

    /** Sets (flag other than 0) or clears (flag 0) the set-user-ID bit of {@code path}. */
    public static native void setUIDBit(String path, int flag) throws IOException;

    /** Sets (flag other than 0) or clears (flag 0) the set-group-ID bit of {@code path}. */
    public static native void setGIDBit(String path, int flag) throws IOException;

    /** Sets (flag other than 0) or clears (flag 0) the sticky bit of {@code path}. */
    public static native void setStickyBit(String path, int flag) throws IOException;

    // ---- Owner and group ----------------------------------------------------------------------

    /** The name of the user owning {@code path}, or the user id as decimal text when nameless. */
    public static native String getFileOwner(String path) throws IOException;

    /** The name of the group owning {@code path}, or the group id as decimal text when nameless. */
    public static native String getFileGroup(String path) throws IOException;

    /**
     * Gives {@code path} to {@code user}, a user name or a decimal user id. Follows a symbolic
     * link: its target gets the new owner.
     *
     * <p>A text of ASCII digits only, up to 2147483647, is the id itself and is not looked up;
     * the empty text counts as such a number and gives the file to user id 0. A longer number is
     * looked up as a name.
     */
    public static native void setFileOwner(String path, String user) throws IOException;

    /**
     * Gives {@code path} to {@code group}, a group name or a decimal group id; follows links.
     *
     * <p>A text of ASCII digits only, up to 2147483647, is the id itself and is not looked up;
     * the empty text counts as such a number and gives the file to group id 0. A longer number is
     * looked up as a name.
     */
    public static native void setFileGroup(String path, String group) throws IOException;

    // ---- Symbolic links -----------------------------------------------------------------------

    /** 1 when {@code path} names a symbolic link, dangling or not, else 0. */
    public static native int isSymLink(String path) throws IOException;

    /** The text stored in the symbolic link {@code path}, unresolved. */
    public static native String getSymLinkValue(String path) throws IOException;

    /**
     * Creates a symbolic link at {@code link} holding the text {@code target}. Whatever already
     * stands at {@code link} is left untouched, without an exception.
     */
    public static native void createSymLink(String link, String target) throws IOException;

    /** Removes {@code path}, whatever it names except a directory; a link, never its target. */
    public static native void symlinkDelete(String path) throws IOException;

    // ---- File systems -------------------------------------------------------------------------

    /** The mount point of every mounted file system, in the system's order; null when unknown. */
    public static native String[] getMountedFileSystems() throws IOException;

    /**
     * Free bytes of the file system holding {@code path}: for the superuser all free blocks,
     * for anyone else those available to unprivileged users. 0 for a null path.
     */
    public static native long getFreeSpace(String path) throws IOException;

    /** Total bytes of the file system holding {@code path}. 0 for a null path. */
    public static native long getFileSystemSize(String path) throws IOException;
}
