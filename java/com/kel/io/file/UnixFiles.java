package com.kel.io.file;

import com.kel.io.file.exception.UnixFailure;
import com.kel.io.file.exception.UnixUserPrincipalNotFoundException;
import java.io.IOException;
import java.nio.file.FileSystems;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.ProviderMismatchException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * Unix file facts and changes on {@link Path}s, each one call into the native library: a file's
 * whole status in one system call ({@link #status}), its twelve mode bits ({@link #setMode}) and
 * its owner ({@link #setOwner}).
 *
 * <p>Where following a symbolic link matters a method takes {@link LinkOption}s: without
 * {@link LinkOption#NOFOLLOW_LINKS} a link is followed, as the JDK's own methods and the shell's
 * commands do; with it, the link itself is what the method reads or changes, never its target.
 *
 * <p>Every failure is the {@code java.nio.file} exception of its kind, so code written for NIO
 * catches it as it is: {@link java.nio.file.NoSuchFileException},
 * {@link java.nio.file.AccessDeniedException}, {@link java.nio.file.FileAlreadyExistsException},
 * {@link java.nio.file.NotLinkException}, {@link java.nio.file.FileSystemLoopException}, else
 * {@link java.nio.file.FileSystemException}; each carries the path ({@code getFile()}), the
 * system's text as its reason, and, through {@link UnixFailure}, the error number and its name on
 * this system. Paths must belong to the default file system.
 *
 * <pre>{@code
 * Path tool = Path.of("/usr/local/bin/tool");
 * UnixStatus status = UnixFiles.status(tool, LinkOption.NOFOLLOW_LINKS);
 * if (!status.mode().isSetUserId()) {
 *     UnixFiles.setMode(tool, status.mode().with(UnixMode.SET_USER_ID, true));
 * }
 * UnixFiles.setOwner(tool, "root", "staff");
 * }</pre>
 */
public final class UnixFiles {

    /**
     * The array each thread's status calls fill: a status allocates nothing but its record and
     * the record's parts. A call reads the array out before it returns, and nothing it runs
     * in between can make another status call on the same thread.
     */
    private static final ThreadLocal<long[]> SLOTS = ThreadLocal.withInitial(() -> new long[UnixFilesNative.STATUS_SLOTS]);

    private UnixFiles() {}

    /**
     * The status of a file, from one system call: Linux's {@code statx} ({@code fstatat} on a
     * kernel without it), macOS's {@code stat} or {@code lstat}.
     *
     * <pre>{@code
     * UnixStatus status = UnixFiles.status(Path.of("notes.txt"));
     * long size = status.size();
     * Instant modified = status.lastModifiedTime();
     * UnixStatus link = UnixFiles.status(Path.of("latest"), LinkOption.NOFOLLOW_LINKS);   // the link itself
     * }</pre>
     *
     * @param path    the file
     * @param options {@link LinkOption#NOFOLLOW_LINKS} for a link's own status
     * @return the status
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when a directory on the way may not be searched
     * @throws java.nio.file.FileSystemLoopException when links on the way make a loop
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public static UnixStatus status(Path path, LinkOption... options) throws IOException {
        String file = nativePath(path);
        long[] slots = SLOTS.get();
        int failure = UnixFilesNative.status(file, follows(options), slots);
        if (failure != 0) {
            throw UnixFailures.of(failure, file);
        }
        return UnixStatus.of(slots);
    }

    /**
     * Sets the twelve mode bits of a file. By default a link is followed and its target
     * changes, as {@code chmod} does. With {@link LinkOption#NOFOLLOW_LINKS} the path itself
     * changes and nothing else, even when it is swapped for a link during the call; a link cannot
     * have a mode of its own on Linux, so a link named so raises a {@code FileSystemException}
     * (errno {@code EOPNOTSUPP}) and nothing changes.
     *
     * <pre>{@code
     * UnixFiles.setMode(Path.of("run.sh"), UnixMode.fromOctal("755"));
     * UnixFiles.setMode(Path.of("shared"), UnixMode.of(02775), LinkOption.NOFOLLOW_LINKS);
     * }</pre>
     *
     * @param path    the file
     * @param mode    its new mode bits
     * @param options {@link LinkOption#NOFOLLOW_LINKS} never to follow a link
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not change it
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException}),
     *     a link met with {@code NOFOLLOW_LINKS} among them
     */
    public static void setMode(Path path, UnixMode mode, LinkOption... options) throws IOException {
        String file = nativePath(path);
        int failure = UnixFilesNative.setMode(file, mode.bits(), follows(options));
        if (failure != 0) {
            throw UnixFailures.of(failure, file);
        }
    }

    /**
     * Changes the owning user and group of a file, each given by name or as a decimal id (digits
     * only, up to 2147483647, taken without a lookup); {@code null} keeps it. Both are looked up
     * before anything changes. By default a link is followed ({@code chown}); with
     * {@link LinkOption#NOFOLLOW_LINKS} the link itself changes ({@code lchown}).
     *
     * <pre>{@code
     * UnixFiles.setOwner(Path.of("report.txt"), "alice", "staff");
     * UnixFiles.setOwner(Path.of("report.txt"), null, "1000");                         // the group alone
     * UnixFiles.setOwner(Path.of("latest"), "alice", null, LinkOption.NOFOLLOW_LINKS);  // the link itself
     * }</pre>
     *
     * @param path    the file
     * @param owner   the new owner's name or id, or null to keep the owner
     * @param group   the new group's name or id, or null to keep the group
     * @param options {@link LinkOption#NOFOLLOW_LINKS} to change a link itself
     * @throws java.nio.file.attribute.UserPrincipalNotFoundException when a name names no user or
     *     group (then nothing changed)
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not make the change
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public static void setOwner(Path path, String owner, String group, LinkOption... options) throws IOException {
        String file = nativePath(path);
        long uid = owner == null ? -1 : idOf("user", owner, UnixFilesNative.userId(owner));
        long gid = group == null ? -1 : idOf("group", group, UnixFilesNative.groupId(group));
        int failure = UnixFilesNative.setOwner(file, uid, gid, follows(options));
        if (failure != 0) {
            throw UnixFailures.of(failure, file);
        }
    }

    private static long idOf(String kind, String name, long id) throws UnixUserPrincipalNotFoundException {
        if (id < 0 || name.isEmpty()) {
            throw new UnixUserPrincipalNotFoundException(kind, name);
        }
        return id;
    }

    /** The path's text for the system; only a path of the default file system names a file there. */
    private static String nativePath(Path path) {
        if (path.getFileSystem() != FileSystems.getDefault()) {
            throw new ProviderMismatchException("not a path of the default file system: " + path);
        }
        return path.toString();
    }

    private static boolean follows(LinkOption... options) {
        for (LinkOption option : options) {
            if (option == LinkOption.NOFOLLOW_LINKS) {
                return false;
            }
        }
        return true;
    }

    // ---- Names as bytes ---------------------------------------------------------------------------

    /**
     * The bytes a path names its file by: what the system is handed for it, exactly as NIO hands
     * it, even where the path's text cannot tell them (a name whose bytes are not text in the
     * file-name charset reads as U+FFFD, and two such names read alike). The empty path gives
     * {@code "."}, the working directory, as NIO reads it.
     *
     * <pre>{@code
     * try (DirectoryStream<Path> entries = Files.newDirectoryStream(Path.of("inbox"))) {
     *     for (Path entry : entries) {
     *         byte[] name = UnixFiles.bytesOf(entry.getFileName());   // x\377 stays x\377
     *     }
     * }
     * }</pre>
     *
     * @param path a path of the default file system
     * @return its bytes, without a terminating NUL
     * @throws ProviderMismatchException when the path is of another file system
     */
    public static byte[] bytesOf(Path path) {
        return PathBytes.of(path).clone();
    }

    /**
     * The path that names exactly these bytes, relative where they are, so that every method of
     * the JDK and of this class given it reaches the file of that name, also where the bytes are
     * no text in the file-name charset.
     *
     * <pre>{@code
     * Path odd = UnixFiles.pathOf(new byte[] {'x', (byte) 0xFF});
     * Files.createFile(odd);                                 // the file "x\377", not "x\uFFFD"
     * }</pre>
     *
     * @param bytes the name's bytes, without a terminating NUL
     * @return the path
     * @throws java.nio.file.InvalidPathException when the bytes hold a NUL, which no name can
     */
    public static Path pathOf(byte[] bytes) {
        return PathBytes.toPath(bytes.clone());
    }

    // ---- File systems, mounts, FIFOs and the umask ---------------------------------------------

    /**
     * The file system a path is on, with its mount, flags, sizes, space and inodes, from one call:
     * {@code statfs}, and on Linux the path's mount ID ({@code statx}, Linux 5.8 and later) looked
     * up in {@code /proc/self/mountinfo}, so the mount point is right for a bind mount too (before
     * Linux 5.8: the last mount on the path's device whose mount point holds the path's real name).
     * A link at path is followed.
     *
     * <pre>{@code
     * UnixFileSystem fs = UnixFiles.fileSystem(Path.of("/srv/data"));
     * if (fs.availableInodes() < 1000 || fs.flags().contains(UnixMountFlag.READ_ONLY)) {
     *     System.err.println("cannot write to " + fs.mountPoint());
     * }
     * }</pre>
     *
     * @param path a file on the file system
     * @return the file system
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when a directory on the way may not be searched
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public static UnixFileSystem fileSystem(Path path) throws IOException {
        String file = nativePath(path);
        long[] figures = new long[UnixFilesNative.FILE_SYSTEM_FIGURES];
        String[] texts = new String[UnixFilesNative.MOUNT_TEXTS];
        int failure = UnixFilesNative.fileSystem(file, figures, texts);
        if (failure != 0) {
            throw UnixFailures.of(failure, file);
        }
        return UnixFileSystem.of(figures, texts);
    }

    /**
     * Whether a path is where a file system is mounted, a bind mount of a directory or of a single
     * file among them, which comparing device numbers with the parent's cannot tell. A link at path
     * is followed. Linux 5.8 and later answer from the path's own status ({@code statx}), earlier
     * ones and macOS by comparing the path's real name with its mount's mount point.
     *
     * <pre>{@code
     * UnixFiles.isMountPoint(Path.of("/"));          // true
     * UnixFiles.isMountPoint(Path.of("/etc/hosts")); // true where a container bind-mounts it
     * }</pre>
     *
     * @param path the path
     * @return true when path is the root of a mount
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public static boolean isMountPoint(Path path) throws IOException {
        String file = nativePath(path);
        int answer = UnixFilesNative.isMountPoint(file);
        if (answer != 0 && answer != 1) {
            throw UnixFailures.of(answer, file);
        }
        return answer == 1;
    }

    /**
     * Every mount of the system's mount table, in the table's order (mounts made later come later),
     * read once: Linux's {@code /proc/self/mounts}, macOS's {@code getmntinfo}.
     *
     * <pre>{@code
     * List<UnixMount> noexec = UnixFiles.mounts().stream()
     *         .filter(mount -> mount.flags().contains(UnixMountFlag.NO_EXEC))
     *         .toList();
     * }</pre>
     *
     * @return the mounts, an empty list where the table holds none
     * @throws IOException when the table cannot be read (a {@link java.nio.file.FileSystemException})
     */
    public static List<UnixMount> mounts() throws IOException {
        String[][] table = new String[1][];
        int failure = UnixFilesNative.mounts(table);
        if (failure != 0) {
            throw UnixFailures.of(failure, "/proc/self/mounts");
        }
        String[] texts = table[0];
        List<UnixMount> mounts = new ArrayList<>(texts.length / UnixFilesNative.MOUNT_TEXTS);
        for (int at = 0; at < texts.length; at += UnixFilesNative.MOUNT_TEXTS) {
            mounts.add(UnixMount.of(texts, at));
        }
        return Collections.unmodifiableList(mounts);
    }

    /**
     * Makes a FIFO (a named pipe) with exactly the given permission bits, whatever the umask, and
     * refuses a path that names anything, a dangling link among them. The FIFO is made with no
     * permission bits and then given its mode through a descriptor of the very file made, so a
     * link is never followed and no other file changes, even when the name is swapped during the
     * call.
     *
     * <pre>{@code
     * Path pipe = Path.of("/run/app/commands");
     * UnixFiles.createFifo(pipe, UnixMode.fromOctal("620"));
     * }</pre>
     *
     * @param path where to make it
     * @param mode its permission bits (the set-user-ID, set-group-ID and sticky bits too)
     * @throws java.nio.file.FileAlreadyExistsException when the path names a file already
     * @throws java.nio.file.NoSuchFileException when its directory does not exist
     * @throws java.nio.file.AccessDeniedException when the directory may not be written
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public static void createFifo(Path path, UnixMode mode) throws IOException {
        String file = nativePath(path);
        int failure = UnixFilesNative.createFifo(file, mode.bits());
        if (failure != 0) {
            throw UnixFailures.of(failure, file);
        }
    }

    /**
     * The process's umask: the permission bits a new file does not get unless its maker sets them
     * afterwards. Linux tells it in {@code /proc/self/status} (Linux 4.7 and later), so it is read
     * without being changed; elsewhere (macOS, or without {@code /proc}) it is set to 077 and back
     * at once, the only way the system offers, so that a file another thread makes in between gets
     * fewer permission bits, never more.
     *
     * <pre>{@code
     * UnixMode umask = UnixFiles.umask();               // 022 most often
     * UnixMode newFile = UnixMode.of(0666 & ~umask.bits());
     * }</pre>
     *
     * @return the umask
     * @throws IOException when it cannot be read
     */
    public static UnixMode umask() throws IOException {
        int mask = UnixFilesNative.umask();
        if (mask < 0) {
            throw new IOException("the umask cannot be read");
        }
        return UnixMode.of(mask);
    }

    // ---- Directories and walks ------------------------------------------------------------------

    /**
     * The entries of a directory, read as the directory is read, each with its name as the
     * system's bytes, its type and its inode number as the directory tells them, without a status
     * call per entry (only where the file system does not tell the type, a no-follow status
     * reads it). {@code .} and {@code ..} are left out. A link at dir is followed, as
     * {@link java.nio.file.Files#newDirectoryStream} follows it; the entries' links are not.
     * Close the result to release its descriptor.
     *
     * <pre>{@code
     * try (UnixDirectory entries = UnixFiles.list(Path.of("photos"))) {
     *     for (UnixDirectoryEntry entry : entries) {
     *         if (entry.type() == UnixFileType.REGULAR_FILE) {
     *             Files.copy(entry.path(), backup.resolve(entry.name()));
     *         }
     *     }
     * }
     * }</pre>
     *
     * @param dir the directory
     * @return its entries, open
     * @throws java.nio.file.NotDirectoryException when dir names another kind of file
     * @throws java.nio.file.NoSuchFileException when dir names nothing
     * @throws java.nio.file.AccessDeniedException when it may not be read
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public static UnixDirectory list(Path dir) throws IOException {
        byte[] bytes = PathBytes.of(dir);
        return new UnixDirectory(dir, OpenDirectory.open(UnixFilesNative.WORKING_DIRECTORY, bytes, true, dir.toString()));
    }

    /**
     * Walks the tree at start, depth first, handing the visitor each file with its no-follow
     * status, through open directories that nobody can redirect: each directory is opened by its
     * name relative to its parent's descriptor without following a link, and entered only when
     * it is (device and inode) the directory whose status the visitor was shown; every entry's
     * status and every change the visitor makes through its {@link UnixTreeEntry} act relative to
     * the open directory. A directory replaced since its status was read (by a link, another
     * directory, another file) is not entered and goes to {@link UnixTreeVisitor#visitFailed}.
     *
     * <p>Links inside the tree are never followed. Without {@link LinkOption#NOFOLLOW_LINKS} a
     * link given as start is followed (to the directory it names, which is walked); with it, the
     * start link itself is the one file visited.
     *
     * <p>Any depth is walked, iteratively, with at most 16 directories open at once, fewer when
     * the process runs short of descriptors: a directory closed for that is returned to through
     * its child's {@code ..}, checked again by device and inode; a directory moved out of the
     * tree meanwhile ends the walk with a {@code FileSystemException}.
     *
     * <pre>{@code
     * // chmod -R go-w, never through a link
     * UnixFiles.walk(Path.of("site"), new UnixTreeVisitor() {
     *     private Result fix(UnixTreeEntry file) throws IOException {
     *         UnixMode mode = file.status().mode();
     *         UnixMode fixed = UnixMode.of(mode.bits() & ~022);
     *         if (!fixed.equals(mode)) {
     *             file.setMode(fixed);
     *         }
     *         return Result.CONTINUE;
     *     }
     *     public Result preVisitDirectory(UnixTreeEntry dir) throws IOException { return fix(dir); }
     *     public Result visitFile(UnixTreeEntry file) throws IOException {
     *         return file.status().type() == UnixFileType.SYMBOLIC_LINK ? Result.CONTINUE : fix(file);
     *     }
     * }, LinkOption.NOFOLLOW_LINKS);
     * }</pre>
     *
     * @param start   where to start
     * @param visitor what to do with each file
     * @param options {@link LinkOption#NOFOLLOW_LINKS} not to follow a link given as start
     * @throws IOException what the visitor raised, or when the walk cannot return safely to a
     *     directory it had to close
     */
    public static void walk(Path start, UnixTreeVisitor visitor, LinkOption... options) throws IOException {
        if (visitor == null) {
            throw new NullPointerException("visitor");
        }
        TreeWalker.walk(start, visitor, follows(options));
    }

    /**
     * The id a user's (or group's) text stands for, as {@link #setOwner} takes it, for the
     * changes of {@link UnixTreeEntry}.
     */
    static long idOfText(boolean user, String text) throws UnixUserPrincipalNotFoundException {
        return idOf(user ? "user" : "group", text, user ? UnixFilesNative.userId(text) : UnixFilesNative.groupId(text));
    }
}
