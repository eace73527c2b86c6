package com.kel.io.file.tool;

import com.kel.io.file.NativeLibraryLoader;

/**
 * The library's natives that the {@code ventrix} command needs beyond {@code UnixVentrix}: the
 * bytes a text crosses into, the bytes the process was started with, the platform's error
 * numbers with their names and the C library's texts, a file's status in the library's one
 * layout, and the one call each other subcommand makes on a whole path (a
 * FIFO, a link made, read or removed, the working directory, a real path). The command's walks
 * are {@link com.kel.io.file.UnixFiles#walk}'s ({@link Tree}).
 *
 * <p>Names are byte arrays: the bytes of the system, never decoded on their way in or out. A
 * directory is a descriptor; a negative one stands for the working directory. Failures are
 * returned as error numbers for the command to decide on: 0 is success, anything else the
 * platform's {@code errno}.
 */
final class CommandNatives {

    static {
        NativeLibraryLoader.loadedFile();
    }

    /** The working directory, as the {@code directory} of a step. */
    static final int WORKING_DIRECTORY = -1;

    /** What {@link Tree.Entry#changeMode} returns when the entry is a symbolic link: nothing changed. */
    static final int SYMBOLIC_LINK = -1;

    /**
     * The slots of {@link #status}: the library's one status layout, the one the Path API's
     * {@code UnixStatus} reads (the library checks these numbers against it when it is built).
     * A time is two slots, its seconds and then its nanoseconds; a device three, its number as
     * the system encodes it, its major and its minor.
     */
    static final int FILLED = 0;
    /** The file's type and mode bits, as {@code st_mode}. */
    static final int MODE = 1;
    static final int LINKS = 2;
    /** Unsigned 32 bits. */
    static final int UID = 3;
    /** Unsigned 32 bits. */
    static final int GID = 4;
    static final int INODE = 5;
    static final int DEVICE = 6;
    /** The device a device file stands for. */
    static final int SPECIAL_DEVICE = 9;
    static final int FILE_SIZE = 12;
    /** In units of 512 bytes. */
    static final int FILE_BLOCKS = 13;
    /** The preferred size of a transfer. */
    static final int FILE_BLOCK_SIZE = 14;
    static final int ACCESS_TIME = 15;
    static final int MODIFY_TIME = 17;
    static final int CHANGE_TIME = 19;
    /** Valid only with {@link #FILLED_BIRTH_TIME} in {@link #FILLED}. */
    static final int BIRTH_TIME = 21;
    /** The bit of {@link #FILLED} that says the system told the birth time. */
    static final long FILLED_BIRTH_TIME = 0x800;
    /** The length of the slots array of {@link #status}. */
    static final int STATUS_SLOTS = 25;

    private CommandNatives() {}

    /**
     * The bytes the library hands the system for text, by the same crossing as every
     * {@code UnixVentrix} path; null when the library refuses the text (it cannot be written in
     * the locale's codeset as it is, or it is too long), with its reason in refusal[0]:
     * {@code EILSEQ} or {@code ENAMETOOLONG}.
     */
    static native byte[] nativeBytes(String text, int[] refusal);

    /** The process's arguments as the bytes it was started with; null where the platform cannot tell. */
    static native byte[][] processArguments();

    /** The platform's value of the error named {@code name} ({@code "ENOENT"}), 0 when it has none. */
    static native int errorNumber(byte[] name);

    /** The table's name of the error number value ({@code "ENOENT"}), null when it has none. */
    static native String errorName(int value);

    /**
     * The C library's text for the error number value in the C locale, whatever the locale
     * ({@code "No such file or directory"}); its text for an unknown number when it has none.
     */
    static native String errorText(int value);

    /**
     * The library's whole status of name in directory (of a link itself unless follow) into
     * slots, at {@link #MODE} and the rest; 0 or errno. The name goes to the system as it is,
     * a path when directory is {@link #WORKING_DIRECTORY}: a trailing slash asks for a
     * directory.
     */
    static native int status(int directory, byte[] name, boolean follow, long[] slots);

    /**
     * Where {@link #space} puts each figure: the bytes of every block, of the free ones, of those
     * open to every user; the inodes and the free ones; the same three block counts in the
     * file system's unit; the preferred transfer size and that unit; the longest name; the
     * file-system id and the number of its type ({@code f_type}). An array takes as many as it
     * holds, from the first.
     */
    static final int TOTAL = 0;
    static final int FREE = 1;
    static final int AVAILABLE = 2;
    static final int INODES = 3;
    static final int FREE_INODES = 4;
    static final int BLOCKS = 5;
    static final int FREE_BLOCKS = 6;
    static final int AVAILABLE_BLOCKS = 7;
    static final int BLOCK_SIZE = 8;
    static final int FRAGMENT_SIZE = 9;
    static final int NAME_MAX = 10;
    static final int FILE_SYSTEM_ID = 11;
    static final int TYPE_NUMBER = 12;
    static final int SPACE_FIGURES = 13;

    /** The figures of the file system holding path (statfs); 0 or errno. */
    static native int space(byte[] path, long[] figures);

    /** The user's id and login group's id from the user database; null when it has no such user. */
    static native long[] user(byte[] name);

    /** The login group's id of uid from the user database; -1 when it has no such user. */
    static native long loginGroup(long uid);

    /** The group's id from the group database; -1 when it has no such group. */
    static native long group(byte[] name);

    /** The user database's name for uid; null when it has none. */
    static native byte[] userName(long uid);

    /** The group database's name for gid; null when it has none. */
    static native byte[] groupName(long gid);

    /** Makes a FIFO at path with mode, the umask not applied, as the Path API makes one; 0 or errno. */
    static native int makeFifo(byte[] path, int mode);

    /** Makes a symbolic link at link holding target; 0 or errno. */
    static native int makeSymbolicLink(byte[] target, byte[] link);

    /** The text of the symbolic link path, as bytes; null with errno in error[0]. */
    static native byte[] readLink(byte[] path, int[] error);

    /** Removes the name path (never a directory); 0 or errno. */
    static native int unlink(byte[] path);

    /** The working directory's absolute path, as the system has it; null with errno in error[0]. */
    static native byte[] workingDirectory(int[] error);

    /** The absolute path of path with every link, "." and ".." resolved (realpath); null with errno in error[0]. */
    static native byte[] realPath(byte[] path, int[] error);

    /**
     * Where {@link #mountTable} puts each text of a mount, and how many each has: where it is
     * mounted, its source, its type, the directory of its file system mounted there, and its
     * device as {@code MAJOR:MINOR} ({@code ""} for the last two where the system does not tell).
     */
    static final int MOUNT_POINT = 0;
    static final int MOUNT_SOURCE = 1;
    static final int MOUNT_TYPE = 2;
    static final int MOUNT_ROOT = 3;
    static final int MOUNT_DEVICE = 4;
    static final int MOUNT_FIELDS = 5;

    /**
     * The library's mount table, in its order: {@link #MOUNT_FIELDS} texts a mount, each the bytes
     * the system has; null with errno in error[0] when it cannot be read.
     */
    static native byte[][] mountTable(int[] error);
}
