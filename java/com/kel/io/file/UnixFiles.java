package com.kel.io.file;

import com.kel.io.file.exception.UnixFailure;
import com.kel.io.file.exception.UnixUserPrincipalNotFoundException;
import java.io.IOException;
import java.nio.file.FileSystems;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.ProviderMismatchException;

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
}
