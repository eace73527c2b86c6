package com.kel.io.file;

import java.io.IOException;

/**
 * Unix file facts and operations that {@code java.io} and {@code java.nio.file} do not offer:
 * the permission bits of each class, the set-user-ID, set-group-ID and sticky bits, the owning
 * user and group, symbolic links, and the mounted file systems with their space.
 *
 * <p>Every method is a thin call into the native library {@code libventrix}, loaded when this
 * class is first used (see {@link NativeLibraryLoader}: the jar carries the library, so nothing
 * needs setting up). Paths are plain strings, passed to the system as the JDK itself would encode
 * them in the current locale. A symbolic link is answered for itself, never for its target,
 * except where a method says otherwise.
 *
 * <p>A failure raises one of the exceptions of {@code com.kel.io.file.exception}, all of them
 * {@link com.kel.io.file.exception.UnixIOException}s carrying the system's {@code errno}:
 * {@link com.kel.io.file.exception.AccessDeniedException} when permission is refused,
 * {@link com.kel.io.file.exception.FileNotFoundException} when the path does not exist or is too
 * long, {@link com.kel.io.file.exception.ExtendedIOException} for any other failure. A
 * {@code null} argument raises {@code ExtendedIOException} with errno 0 unless the method says
 * otherwise. A text whose native form does not fit 1023 bytes is refused, before any system call,
 * as a path too long ({@code FileNotFoundException}, errno ENAMETOOLONG); one that cannot be
 * written in the locale's codeset without naming another file, or that holds U+0000, is refused
 * with errno EILSEQ (84 on Linux). An allocation failure inside the library raises
 * {@link OutOfMemoryError}.
 *
 * <p>A permission triplet is an int in which 4 means read, 2 write and 1 execute.
 *
 * <pre>{@code
 * int group = UnixVentrix.getGroupPermissions("/etc/hosts");
 * boolean groupMayRead = (group & 4) != 0;
 * }</pre>
 */
public final class UnixVentrix {

    static {
        NativeLibraryLoader.load();
    }

    private UnixVentrix() {}

    // ---- Permission queries -------------------------------------------------------------------

    /**
     * The owner's permission triplet of {@code path}.
     *
     * <pre>{@code
     * int owner = UnixVentrix.getUserPermissions("notes.txt");   // 6 for rw- (0644)
     * boolean ownerMayWrite = (owner & 2) != 0;
     * }</pre>
     *
     * @param path the file, directory or link to look at
     * @return 4 (read) | 2 (write) | 1 (execute) of the owner class
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long (ENOENT, ENOTDIR, ENAMETOOLONG)
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno (ELOOP, EIO,
     *         ...), and for a {@code null} path (errno 0)
     */
    public static native int getUserPermissions(String path) throws IOException;

    /**
     * The group's permission triplet of {@code path}, as {@link #getUserPermissions} answers the
     * owner's.
     *
     * @param path the file, directory or link to look at
     * @return 4 (read) | 2 (write) | 1 (execute) of the group class
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native int getGroupPermissions(String path) throws IOException;

    /**
     * The world's (everybody else's) permission triplet of {@code path}, as
     * {@link #getUserPermissions} answers the owner's.
     *
     * @param path the file, directory or link to look at
     * @return 4 (read) | 2 (write) | 1 (execute) of the world class
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native int getWorldPermissions(String path) throws IOException;

    // ---- Permission changes -------------------------------------------------------------------

    /**
     * Sets the owner's read, write and execute bits of {@code path} after {@code triplet}; the
     * other classes and the special bits keep their values. A symbolic link is left unchanged,
     * and so is its target, even when the path turns into a link during the call.
     *
     * <pre>{@code
     * UnixVentrix.setUserPermissions("run.sh", 4 | 2 | 1);   // u=rwx
     * UnixVentrix.setPermissions("notes.txt", 6, 4, 0);     // 0640
     * }</pre>
     *
     * @param path the file or directory to change
     * @param triplet 4 (read) | 2 (write) | 1 (execute); other bits are ignored
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure, for example EPERM when the caller owns neither
     *         the file nor the privilege ({@link com.kel.io.file.exception.ExtendedIOException})
     */
    public static native void setUserPermissions(String path, int triplet) throws IOException;

    /**
     * Sets the group's bits of {@code path}, as {@link #setUserPermissions} does the owner's.
     *
     * @param path the file or directory to change
     * @param triplet 4 (read) | 2 (write) | 1 (execute); other bits are ignored
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void setGroupPermissions(String path, int triplet) throws IOException;

    /**
     * Sets the world's bits of {@code path}, as {@link #setUserPermissions} does the owner's.
     *
     * @param path the file or directory to change
     * @param triplet 4 (read) | 2 (write) | 1 (execute); other bits are ignored
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void setWorldPermissions(String path, int triplet) throws IOException;

    /**
     * Sets the bits of all three classes of {@code path} with one change of mode; the special
     * bits keep their values, and a symbolic link is left unchanged.
     *
     * @param path the file or directory to change
     * @param owner the owner's triplet
     * @param group the group's triplet
     * @param world the world's triplet
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void setPermissions(String path, int owner, int group, int world)
            throws IOException;

    // ---- Special mode bits --------------------------------------------------------------------

    /**
     * Whether the set-user-ID bit of {@code path} is set.
     *
     * <pre>{@code
     * if (UnixVentrix.isSetUIDBit("/usr/bin/passwd") == 1) { ... }
     * UnixVentrix.setStickyBit("/srv/shared", 1);   // +t
     * UnixVentrix.setGIDBit("/srv/shared", 0);      // g-s
     * }</pre>
     *
     * @param path the file, directory or link to look at
     * @return 1 when the bit is set, else 0
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native int isSetUIDBit(String path) throws IOException;

    /**
     * Whether the set-group-ID bit of {@code path} is set.
     *
     * @param path the file, directory or link to look at
     * @return 1 when the bit is set, else 0
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native int isSetGIDBit(String path) throws IOException;

    /**
     * Whether the sticky bit of {@code path} is set.
     *
     * @param path the file, directory or link to look at
     * @return 1 when the bit is set, else 0
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native int isSetStickyBit(String path) throws IOException;

    /**
     * Sets or clears the set-user-ID bit of {@code path}; every other bit keeps its value, and a
     * symbolic link is left unchanged.
     *
     * @param path the file or directory to change
     * @param flag other than 0 to set the bit, 0 to clear it
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void setUIDBit(String path, int flag) throws IOException;

    /**
     * Sets or clears the set-group-ID bit of {@code path}, as {@link #setUIDBit} does the
     * set-user-ID bit.
     *
     * @param path the file or directory to change
     * @param flag other than 0 to set the bit, 0 to clear it
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void setGIDBit(String path, int flag) throws IOException;

    /**
     * Sets or clears the sticky bit of {@code path}, as {@link #setUIDBit} does the set-user-ID
     * bit.
     *
     * @param path the file or directory to change
     * @param flag other than 0 to set the bit, 0 to clear it
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void setStickyBit(String path, int flag) throws IOException;

    // ---- Owner and group ----------------------------------------------------------------------

    /**
     * The name of the user owning {@code path}; a link answers for itself.
     *
     * <pre>{@code
     * String owner = UnixVentrix.getFileOwner("notes.txt");   // "alice", or "1001" when nameless
     * UnixVentrix.setFileOwner("notes.txt", "bob");
     * UnixVentrix.setFileGroup("notes.txt", "1002");          // by id, without a lookup
     * }</pre>
     *
     * @param path the file, directory or link to look at
     * @return the user's name, or the user id as decimal text when the system has no name for it
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native String getFileOwner(String path) throws IOException;

    /**
     * The name of the group owning {@code path}; a link answers for itself.
     *
     * @param path the file, directory or link to look at
     * @return the group's name, or the group id as decimal text when the system has no name for it
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native String getFileGroup(String path) throws IOException;

    /**
     * Gives {@code path} to {@code user}, a user name or a decimal user id. Follows a symbolic
     * link: its target gets the new owner.
     *
     * <p>A text of ASCII digits only, up to 2147483647, is the id itself and is not looked up;
     * the empty text counts as such a number and gives the file to user id 0. A longer number is
     * looked up as a name.
     *
     * @param path the file or directory to change
     * @param user a user name, or a decimal user id up to 2147483647
     * @throws com.kel.io.file.exception.InvalidUserException when no user has that name, or the
     *         id is out of range
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES,
     *         EPERM, EROFS)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void setFileOwner(String path, String user) throws IOException;

    /**
     * Gives {@code path} to {@code group}, a group name or a decimal group id; follows links.
     *
     * <p>A text of ASCII digits only, up to 2147483647, is the id itself and is not looked up;
     * the empty text counts as such a number and gives the file to group id 0. A longer number is
     * looked up as a name.
     *
     * @param path the file or directory to change
     * @param group a group name, or a decimal group id up to 2147483647
     * @throws com.kel.io.file.exception.InvalidGroupException when no group has that name, or the
     *         id is out of range
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES,
     *         EPERM, EROFS)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void setFileGroup(String path, String group) throws IOException;

    // ---- Symbolic links -----------------------------------------------------------------------

    /**
     * Whether {@code path} names a symbolic link, dangling or not.
     *
     * <pre>{@code
     * UnixVentrix.createSymLink("latest", "notes-2024.txt");
     * if (UnixVentrix.isSymLink("latest") == 1) {
     *     String target = UnixVentrix.getSymLinkValue("latest");   // "notes-2024.txt"
     * }
     * UnixVentrix.symlinkDelete("latest");
     * }</pre>
     *
     * @param path the path to look at
     * @return 1 for a symbolic link, else 0
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native int isSymLink(String path) throws IOException;

    /**
     * The text stored in the symbolic link {@code path}, unresolved.
     *
     * @param path the link to read
     * @return the link's text as stored
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure, for example EINVAL when {@code path} is not a link
     */
    public static native String getSymLinkValue(String path) throws IOException;

    /**
     * Creates a symbolic link at {@code link} holding the text {@code target}, stored as given.
     * Whatever already stands at {@code link} is left untouched, without an exception.
     *
     * @param link where the link is made
     * @param target the text the link holds; it need not name an existing file
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES,
     *         EPERM, EROFS)
     * @throws com.kel.io.file.exception.FileNotFoundException when the directory of {@code link}
     *         does not exist, or a text is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native void createSymLink(String link, String target) throws IOException;

    /**
     * Removes {@code path}, whatever it names except a directory: a link, never its target.
     *
     * @param path the link (or other non-directory) to remove
     * @throws com.kel.io.file.exception.AccessDeniedException when permission is refused (EACCES,
     *         EBUSY)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure, for example EISDIR for a directory or EPERM in
     *         a sticky directory
     */
    public static native void symlinkDelete(String path) throws IOException;

    // ---- File systems -------------------------------------------------------------------------

    /**
     * The mount point of every mounted file system, in the system's order (on Linux that of
     * {@code /proc/self/mounts}).
     *
     * <p>When no mount point is known (the table is empty, or cannot be read) the answer is
     * {@code null}, not an empty array, so test for it before going through it:
     *
     * <pre>{@code
     * String[] mountPoints = UnixVentrix.getMountedFileSystems();
     * if (mountPoints != null) {
     *     for (String mountPoint : mountPoints) {
     *         long free = UnixVentrix.getFreeSpace(mountPoint);
     *         long size = UnixVentrix.getFileSystemSize(mountPoint);
     *     }
     * }
     * }</pre>
     *
     * @return the mount points, or {@code null} when none is known
     * @throws com.kel.io.file.exception.ExtendedIOException (errno 0) when the library cannot
     *         allocate the list it copies the table into
     * @throws IOException only as that {@code ExtendedIOException}: a table that cannot be read
     *         gives {@code null}
     */
    public static native String[] getMountedFileSystems() throws IOException;

    /**
     * Free bytes of the file system holding {@code path}: for the superuser all free blocks,
     * for anyone else those available to unprivileged users.
     *
     * @param path any path on the file system
     * @return the free bytes; 0 for a null path
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native long getFreeSpace(String path) throws IOException;

    /**
     * Total bytes of the file system holding {@code path}.
     *
     * @param path any path on the file system
     * @return the size in bytes; 0 for a null path
     * @throws com.kel.io.file.exception.AccessDeniedException when a directory on the way may not
     *         be searched (EACCES)
     * @throws com.kel.io.file.exception.FileNotFoundException when {@code path} does not exist or
     *         is too long
     * @throws IOException on any other failure the system reports: an
     *         {@link com.kel.io.file.exception.ExtendedIOException} carrying its errno
     */
    public static native long getFileSystemSize(String path) throws IOException;
}
