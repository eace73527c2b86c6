package com.kel.io.file;

/**
 * The native methods of {@link UnixFiles}, in a class of their own so that {@link UnixVentrix}
 * keeps exactly its own. Loading this class loads the library, as loading {@code UnixVentrix} does.
 *
 * <p>A method that can fail answers 0 or a failure code: the kind of failure ({@code FAILURE_*})
 * in bits 16 and up and the system's {@code errno} in the low 16 bits. {@link UnixFailures} turns
 * a code into the exception.
 */
final class UnixFilesNative {

    static {
        NativeLibraryLoader.load();
    }

    /** Kinds of failure; the library's path_failures.hpp takes its numbers from these (javac -h). */
    static final int FAILURE_NO_SUCH_FILE = 1;
    static final int FAILURE_ACCESS_DENIED = 2;
    static final int FAILURE_ALREADY_EXISTS = 3;
    static final int FAILURE_NOT_LINK = 4;
    static final int FAILURE_LINK_LOOP = 5;
    static final int FAILURE_OTHER = 6;
    static final int FAILURE_SYMBOLIC_LINK = 7;

    /** The number of slots {@link #status} fills; the library checks its status layout against it. */
    static final int STATUS_SLOTS = 25;

    private UnixFilesNative() {}

    /**
     * The status of path (what a link names when follow is true) into slots; 0 or a failure code.
     * Every path here is its bytes, as {@link PathBytes#of} gives them, of any length.
     */
    static native int status(byte[] path, boolean follow, long[] slots);

    /** Sets the twelve mode bits of path; 0 or a failure code. */
    static native int setMode(byte[] path, int mode, boolean follow);

    /** Changes path's owner and group ids (0 to 4294967294; -1 keeps one); 0 or a failure code. */
    static native int setOwner(byte[] path, long uid, long gid, boolean follow);

    /** The id of the user of this name (its bytes); -1 when there is no such user. */
    static native long userId(byte[] name);

    /** The id of the group of this name (its bytes); -1 when there is no such group. */
    static native long groupId(byte[] name);

    /** The user database's name of uid (unsigned); null when it has none. */
    static native String userName(int uid);

    /** The group database's name of gid (unsigned); null when it has none. */
    static native String groupName(int gid);

    /** The symbolic name of each error number of this system, by value; null where it names none. */
    static native String[] errnoNames();

    /** The system's text of each error number (strerror), by value, as far as {@link #errnoNames}. */
    static native String[] errnoTexts();

    // ---- File systems, mounts, FIFOs and the umask ---------------------------------------------

    /** The number of figures {@link #fileSystem} fills, in the order {@link UnixFileSystem} reads them. */
    static final int FILE_SYSTEM_FIGURES = 11;

    /** The number of texts of one mount, each its bytes: mount point, source, type, options. */
    static final int MOUNT_TEXTS = 4;

    /**
     * The figures of the file system path is on into figures, and its mount's texts into texts;
     * 0 or a failure code.
     */
    static native int fileSystem(byte[] path, long[] figures, byte[][] texts);

    /** Every mount's texts, one mount after another, into table[0]; 0 or a failure code. */
    static native int mounts(byte[][][] table);

    /** 1 when path is the root of a mount, 0 when not, else a failure code. */
    static native int isMountPoint(byte[] path);

    /** Makes a FIFO at path with exactly the permission bits of mode; 0 or a failure code. */
    static native int createFifo(byte[] path, int mode);

    /** The process's umask; -1 when it cannot be read. */
    static native int umask();

    // ---- Extended attributes and the copy of a file's metadata, on paths as bytes --------------

    /**
     * The names of path's extended attributes, each followed by a NUL; null with the failure code
     * in failure[0] when they cannot be listed.
     */
    static native byte[] listAttributes(byte[] path, boolean follow, int[] failure);

    /**
     * The value of path's extended attribute name; null with failure[0] 0 when it has none of
     * that name, null with the failure code in failure[0] when it cannot be read.
     */
    static native byte[] readAttribute(byte[] path, byte[] name, boolean follow, int[] failure);

    /** Sets path's extended attribute name to value, made or replaced; 0 or a failure code. */
    static native int writeAttribute(byte[] path, byte[] name, byte[] value, boolean follow);

    /** Removes path's extended attribute name; 0 or a failure code. */
    static native int removeAttribute(byte[] path, byte[] name, boolean follow);

    /** Sets path's access and modification times to the nanosecond; 0 or a failure code. */
    static native int setTimes(byte[] path, long accessSeconds, long accessNanos, long modifySeconds,
            long modifyNanos, boolean follow);

    // ---- Inode flags ---------------------------------------------------------------------------

    /** What {@link #inodeFlags} and {@link #changeInodeFlags} met: a link refused, in facts[1]. */
    static final int INODE_FLAGS_SYMBOLIC_LINK = 1;

    /** What they met: a FIFO, device or socket, which is not opened (errno ENOTTY), in facts[1]. */
    static final int INODE_FLAGS_SPECIAL_FILE = 2;

    /** This platform's bit of the inode flag of each name, 0 where it has no such flag. */
    static native int[] inodeFlagBits(String[] names);

    /**
     * The inode flags of path's own file (of what a link there leads to when follow) into
     * facts[0]; 0 or a failure code (facts[1] tells more).
     */
    static native int inodeFlags(byte[] path, boolean follow, int[] facts);

    /**
     * Sets the inode flags of path's own file (of what a link there leads to when follow) to
     * {@code (flags & ~clear) | set}, the result into facts[0]; 0 or a failure code (facts[1]
     * tells more).
     */
    static native int changeInodeFlags(byte[] path, int clear, int set, boolean follow, int[] facts);

    /** {@link #inodeFlags} of name in the open directory (-1: the working directory). */
    static native int inodeFlagsAt(int directory, byte[] name, int[] facts);

    /** {@link #changeInodeFlags} of name in the open directory (-1: the working directory). */
    static native int changeInodeFlagsAt(int directory, byte[] name, int clear, int set, int[] facts);

    // ---- Directories and walks ---------------------------------------------------------------

    /** The directory a call is relative to when it is the working directory. */
    static final int WORKING_DIRECTORY = -1;

    /** Where {@link #openDirectory} puts what it opened: its device, inode and descriptor. */
    static final int OPENED_DEVICE = 0;
    static final int OPENED_INODE = 1;
    static final int OPENED_DESCRIPTOR = 2;
    static final int OPENED_FACTS = 3;

    /**
     * Opens the directory name in directory (a descriptor, or {@link #WORKING_DIRECTORY}), never
     * through a symbolic link unless follow: its reader, with what was opened in opened; minus a
     * failure code when nothing was opened.
     */
    static native long openDirectory(int directory, byte[] name, boolean follow, long[] opened);

    /**
     * The next entries of a reader, as many as batch holds, each its type ({@code S_IFMT >> 12}),
     * inode (8 bytes, least significant first), name length (2 bytes, the same order) and name:
     * the bytes written, 0 at the end, minus a failure code.
     */
    static native int readEntries(long reader, byte[] batch);

    /** Closes a reader and its descriptor. */
    static native void closeDirectory(long reader);

    /** The status of name in directory (what a link names when follow) into slots; 0 or a failure code. */
    static native int statusAt(int directory, byte[] name, boolean follow, long[] slots);

    /**
     * Sets the twelve mode bits of name in directory, never of what a link leads to unless
     * follow; 0 or a failure code.
     */
    static native int setModeAt(int directory, byte[] name, int mode, boolean follow);

    /** Gives name in directory to uid and gid (-1 keeps one), a link itself unless follow; 0 or a failure code. */
    static native int setOwnerAt(int directory, byte[] name, long uid, long gid, boolean follow);

    /** Removes name from directory: an empty directory when isDirectory, else any other file; 0 or a failure code. */
    static native int removeAt(int directory, byte[] name, boolean isDirectory);
}
