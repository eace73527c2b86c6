package com.kel.io.file;

/**
 * The type of a file, as the file-type bits of its mode say.
 *
 * <pre>{@code
 * if (UnixFiles.status(path).type() == UnixFileType.SYMBOLIC_LINK) { ... }
 * }</pre>
 */
public enum UnixFileType {
    /** A regular file ({@code S_IFREG}). */
    REGULAR_FILE('-', "regular file"),
    /** A directory ({@code S_IFDIR}). */
    DIRECTORY('d', "directory"),
    /** A symbolic link ({@code S_IFLNK}). */
    SYMBOLIC_LINK('l', "symbolic link"),
    /** A character device ({@code S_IFCHR}). */
    CHARACTER_DEVICE('c', "character special file"),
    /** A block device ({@code S_IFBLK}). */
    BLOCK_DEVICE('b', "block special file"),
    /** A FIFO, a named pipe ({@code S_IFIFO}). */
    FIFO('p', "fifo"),
    /** A socket ({@code S_IFSOCK}). */
    SOCKET('s', "socket"),
    /** A type bit pattern that is none of these. */
    UNKNOWN('?', "weird file");

    private final char letter;
    private final String description;

    UnixFileType(char letter, String description) {
        this.letter = letter;
        this.description = description;
    }

    /**
     * The type of a mode's file-type bits ({@code st_mode & S_IFMT}).
     *
     * <pre>{@code
     * UnixFileType.ofMode(0100644);   // REGULAR_FILE
     * }</pre>
     *
     * @param mode a whole {@code st_mode}
     * @return the type; {@link #UNKNOWN} for a pattern that is none
     */
    public static UnixFileType ofMode(int mode) {
        switch (mode & 0170000) {
            case 0100000: return REGULAR_FILE;
            case 0040000: return DIRECTORY;
            case 0120000: return SYMBOLIC_LINK;
            case 0020000: return CHARACTER_DEVICE;
            case 0060000: return BLOCK_DEVICE;
            case 0010000: return FIFO;
            case 0140000: return SOCKET;
            default: return UNKNOWN;
        }
    }

    /**
     * The letter {@code ls -l} shows for the type.
     *
     * <pre>{@code
     * UnixFileType.DIRECTORY.letter();   // 'd'
     * }</pre>
     *
     * @return one of {@code - d l c b p s ?}
     */
    public char letter() {
        return letter;
    }

    /**
     * The type in words, as GNU {@code stat -c %F} gives it for a file of this type.
     *
     * <pre>{@code
     * UnixFileType.FIFO.description();   // "fifo"
     * }</pre>
     *
     * @return for example {@code "regular file"} or {@code "symbolic link"} (an empty regular file
     *     is {@code "regular empty file"} to GNU stat, which this value does not know)
     */
    public String description() {
        return description;
    }
}
