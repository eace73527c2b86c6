package com.kel.io.file;

import java.io.IOException;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.Path;
import java.util.Iterator;
import java.util.NoSuchElementException;

/**
 * An open directory's entries, read as the directory is read: each step of the iteration takes
 * the next entry of a batch that one native call fills, so a directory of a million entries
 * never needs a list of them. {@code .} and {@code ..} are left out. Opened by
 * {@link UnixFiles#list}; close it (try-with-resources) to release its descriptor. Like a
 * {@link java.nio.file.DirectoryStream}, it gives one iterator, which ends once the directory is
 * closed, and a failure while reading raises a {@link DirectoryIteratorException} with the
 * {@link IOException} as its cause. Not for use by more than one thread at a time.
 *
 * <pre>{@code
 * try (UnixDirectory entries = UnixFiles.list(Path.of("inbox"))) {
 *     for (UnixDirectoryEntry entry : entries) {
 *         if (entry.type() == UnixFileType.DIRECTORY) { ... }
 *     }
 * }
 * }</pre>
 */
public final class UnixDirectory implements AutoCloseable, Iterable<UnixDirectoryEntry> {

    private final Path path;
    private final String file;
    private final OpenDirectory directory;
    private boolean iterated;

    UnixDirectory(Path path, OpenDirectory directory) {
        this.path = path;
        this.file = path.toString();
        this.directory = directory;
    }

    /**
     * The directory's path, as {@link UnixFiles#list} was given it.
     *
     * <pre>{@code
     * Path listed = entries.path();
     * }</pre>
     *
     * @return the path
     */
    public Path path() {
        return path;
    }

    /**
     * The iterator of the entries; only one per directory.
     *
     * <pre>{@code
     * Iterator<UnixDirectoryEntry> it = entries.iterator();
     * while (it.hasNext()) { UnixDirectoryEntry entry = it.next(); }
     * }</pre>
     *
     * @return the iterator
     * @throws IllegalStateException when an iterator was given already, or the directory is closed
     */
    @Override
    public Iterator<UnixDirectoryEntry> iterator() {
        if (!directory.isOpen()) {
            throw new IllegalStateException("directory closed: " + file);
        }
        if (iterated) {
            throw new IllegalStateException("iterator already given: " + file);
        }
        iterated = true;
        return new Iterator<>() {
            private UnixDirectoryEntry next;

            @Override
            public boolean hasNext() {
                if (next == null) {
                    try {
                        if (directory.next(file)) {
                            next = new UnixDirectoryEntry(path, directory.name, directory.type, directory.entryInode);
                        }
                    } catch (IOException e) {
                        throw new DirectoryIteratorException(e);
                    }
                }
                return next != null;
            }

            @Override
            public UnixDirectoryEntry next() {
                if (!hasNext()) {
                    throw new NoSuchElementException();
                }
                UnixDirectoryEntry entry = next;
                next = null;
                return entry;
            }
        };
    }

    /**
     * Closes the directory and releases its descriptor; closing again does nothing.
     *
     * <pre>{@code
     * UnixDirectory entries = UnixFiles.list(dir);
     * try { ... } finally { entries.close(); }
     * }</pre>
     */
    @Override
    public void close() {
        directory.close();
    }
}
