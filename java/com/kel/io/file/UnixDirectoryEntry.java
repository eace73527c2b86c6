package com.kel.io.file;

import java.nio.file.Path;

/**
 * One entry of a directory as {@link UnixFiles#list} reads it: its name as the system gave it,
 * its type and its inode number, as the directory itself tells them (a no-follow status is read
 * only where the file system does not tell the type). A symbolic link is an entry of type
 * {@link UnixFileType#SYMBOLIC_LINK}; what it leads to is not looked at.
 *
 * <p>The name is the system's bytes, which need not be text in the file-name charset; {@link #name()}
 * and {@link #path()} are Paths naming exactly those bytes, so every method of the JDK and of
 * {@link UnixFiles} given them reaches this very entry, and {@link #nameBytes()} gives the bytes.
 *
 * <pre>{@code
 * try (UnixDirectory entries = UnixFiles.list(Path.of("/var/log"))) {
 *     for (UnixDirectoryEntry entry : entries) {
 *         if (entry.type() == UnixFileType.REGULAR_FILE) {
 *             System.out.println(entry.path() + " " + entry.inode());
 *         }
 *     }
 * }
 * }</pre>
 */
public final class UnixDirectoryEntry {

    private final Path directory;
    private final byte[] name;
    private final UnixFileType type;
    private final long inode;
    private Path nameAsPath;

    UnixDirectoryEntry(Path directory, byte[] name, UnixFileType type, long inode) {
        this.directory = directory;
        this.name = name;
        this.type = type;
        this.inode = inode;
    }

    /**
     * The entry's path: the listed directory's Path resolved with the entry's name, so relative
     * where the directory's Path is.
     *
     * <pre>{@code
     * Files.size(entry.path());
     * }</pre>
     *
     * @return the path
     */
    public Path path() {
        return directory.resolve(name());
    }

    /**
     * The entry's name, a Path of one element naming exactly the system's bytes, as
     * {@link java.nio.file.Path#getFileName()} of {@link #path()} gives it.
     *
     * <pre>{@code
     * if (entry.name().toString().endsWith(".log")) { ... }
     * }</pre>
     *
     * @return the name
     */
    public Path name() {
        Path path = nameAsPath;
        if (path == null) {
            path = PathBytes.toPath(name);
            nameAsPath = path;
        }
        return path;
    }

    /**
     * The entry's name as the system's bytes, never decoded.
     *
     * <pre>{@code
     * byte[] raw = entry.nameBytes();   // {'x', (byte) 0xFF} for a file named x\377
     * }</pre>
     *
     * @return a copy of the bytes, without a terminating NUL
     */
    public byte[] nameBytes() {
        return name.clone();
    }

    /**
     * The entry's type, of the entry itself (a link's own).
     *
     * <pre>{@code
     * boolean descend = entry.type() == UnixFileType.DIRECTORY;
     * }</pre>
     *
     * @return the type
     */
    public UnixFileType type() {
        return type;
    }

    /**
     * The entry's inode number, as the directory lists it ({@code d_ino}), which is the inode of
     * the file itself but where a file system is mounted on the entry.
     *
     * <pre>{@code
     * long inode = entry.inode();   // as `ls -i` shows it
     * }</pre>
     *
     * @return the inode number, unsigned
     */
    public long inode() {
        return inode;
    }

    /**
     * The entry's name and type, for messages.
     *
     * <pre>{@code
     * System.out.println(entry);   // "notes.txt (regular file)"
     * }</pre>
     */
    @Override
    public String toString() {
        return name() + " (" + type.description() + ")";
    }
}
