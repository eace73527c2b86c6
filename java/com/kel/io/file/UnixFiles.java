package com.kel.io.file;

import com.kel.io.file.exception.UnixFailure;
import com.kel.io.file.exception.UnixUserPrincipalNotFoundException;
import com.kel.io.file.exception.UnixFileSystemException;
import java.io.IOException;


import java.nio.file.FileSystemException;
import java.nio.file.FileSystems;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.ProviderMismatchException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Optional;

import java.util.Set;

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
 * this system. Paths must belong to the default file system; a Path of another provider is
 * refused with {@link ProviderMismatchException}, as NIO refuses it.
 *
 * <p>A Path is acted on by its own bytes: exactly the bytes the JDK's file system hands the
 * system for it, learnt from the Path itself ({@link #bytesOf}), never from a decoded text, so a
 * Path from a directory listing whose name the file-name charset cannot decode (and whose text
 * therefore reads as U+FFFD, like that of another name) reaches its own file and no other. A
 * path may be as long as the system takes it; there is no limit of the library's own. The empty
 * path names the working directory, as NIO's calls read it. Every Path this class returns (a
 * mount point) names the very bytes the system gave, so handing it back reaches the same file.
 * A failure's exception names the path by its text, for people to read. User and group ids are
 * unsigned 32-bit numbers, 0 to 4294967295, held in a {@code long}.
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

    /** What each thread's status calls reuse. */
    private static final ThreadLocal<StatusScratch> STATUS_SCRATCH = ThreadLocal.withInitial(StatusScratch::new);

    /**
     * A thread's status scratch: the array its status calls fill, and the last Path it asked
     * about with that Path's bytes. A Path of the JDK's own class is immutable and the JDK's
     * file-name charset is fixed for the process, so the same such Path object always has the
     * same bytes; asking again about the very Path just asked about (a file watched, a loop over
     * one name) takes them again without encoding them again. A Path of any other class is
     * encoded on every call. A call reads the array out before it returns, and nothing it runs in
     * between can make another status call on the same thread.
     */
    private static final class StatusScratch {
        private static final Class<?> JDK_PATH = Path.of("").getClass();

        final long[] slots = new long[UnixFilesNative.STATUS_SLOTS];
        private Path path;
        private byte[] bytes;

        byte[] bytesOf(Path asked) {
            if (asked != path) {
                byte[] encoded = PathBytes.of(asked);
                if (asked.getClass() != JDK_PATH) {
                    return encoded;
                }
                bytes = encoded;
                path = asked;
            }
            return bytes;
        }
    }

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
        return status(path, follows(options));
    }

    /**
     * The status, with the options read. The public method does nothing else, so that it stays
     * small enough to be compiled into its caller, where the options' array is then never made:
     * a status allocates its record, and the path's bytes when the Path is not the one the thread
     * asked about last, and nothing else.
     */
    private static UnixStatus status(Path path, boolean follow) throws IOException {
        NativeLibraryLoader.require();
        StatusScratch scratch = STATUS_SCRATCH.get();
        long[] slots = scratch.slots;
        int failure = UnixFilesNative.status(scratch.bytesOf(path), follow, slots);
        if (failure != 0) {
            throw UnixFailures.of(failure, path);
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
        NativeLibraryLoader.require();
        byte[] file = PathBytes.of(path);
        int failure = UnixFilesNative.setMode(file, mode.bits(), follows(options));
        if (failure != 0) {
            throw UnixFailures.of(failure, path);
        }
    }

    /**
     * Changes the owning user and group of a file, each given by name or as a decimal id (digits
     * only, up to 4294967294, taken without a lookup, as {@code chown} takes them; 4294967295 is
     * the system's "keep this id", so it names nobody, as other digits beyond it name nobody unless
     * a user or group has them as its name); {@code null} keeps it. A name is written for the
     * system in the JDK's file-name charset, and one that charset cannot write exactly names
     * nobody. Both are looked up before anything changes. By default a link is followed ({@code chown}); with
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
        NativeLibraryLoader.require();
        byte[] file = PathBytes.of(path);
        long uid = owner == null ? -1 : idOf(true, owner);
        long gid = group == null ? -1 : idOf(false, group);
        int failure = UnixFilesNative.setOwner(file, uid, gid, follows(options));
        if (failure != 0) {
            throw UnixFailures.of(failure, path);
        }
    }

    /** The largest id a change can set: 4294967295 is (uid_t) -1, which keeps the id. */
    private static final long LARGEST_ID = 0xFFFF_FFFEL;

    /**
     * The id a user's (or group's) text stands for: digits alone up to {@link #LARGEST_ID} are the
     * id, anything else the name of a user looked up by its bytes.
     */
    private static long idOf(boolean user, String text) throws UnixUserPrincipalNotFoundException {
        long id = decimalId(text);
        if (id < 0) {
            byte[] name = text.isEmpty() ? null : PathBytes.nameBytes(text);
            id = name == null ? -1 : user ? UnixFilesNative.userId(name) : UnixFilesNative.groupId(name);
        }
        if (id < 0) {
            throw new UnixUserPrincipalNotFoundException(user ? "user" : "group", text);
        }
        return id;
    }

    /**
     * The id a text of ASCII digits alone writes (leading zeros and all), up to
     * {@link #LARGEST_ID}; else -1.
     */
    private static long decimalId(String text) {
        int length = text.length();
        long id = length == 0 ? -1 : 0;
        for (int at = 0; at < length && id >= 0; at++) {
            char c = text.charAt(at);
            id = c < '0' || c > '9' ? -1 : id * 10 + (c - '0');
            if (id > LARGEST_ID) {
                id = -1;
            }
        }
        return id;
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
        NativeLibraryLoader.require();
        byte[] file = PathBytes.of(path);
        long[] figures = new long[UnixFilesNative.FILE_SYSTEM_FIGURES];
        byte[][] texts = new byte[UnixFilesNative.MOUNT_TEXTS][];
        int failure = UnixFilesNative.fileSystem(file, figures, texts);
        if (failure != 0) {
            throw UnixFailures.of(failure, path);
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
        NativeLibraryLoader.require();
        int answer = UnixFilesNative.isMountPoint(PathBytes.of(path));
        if (answer != 0 && answer != 1) {
            throw UnixFailures.of(answer, path);
        }
        return answer == 1;
    }

    /**
     * Every mount of the system's mount table, in the table's order (mounts made later come later),
     * read once: Linux's {@code /proc/self/mounts}, macOS's {@code getmntinfo}. Each mount point is
     * the Path of the bytes the table gives, whatever they are, so no name costs the list.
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
        NativeLibraryLoader.require();
        byte[][][] table = new byte[1][][];
        int failure = UnixFilesNative.mounts(table);
        if (failure != 0) {
            throw UnixFailures.of(failure, "/proc/self/mounts");
        }
        byte[][] texts = table[0];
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
        NativeLibraryLoader.require();
        int failure = UnixFilesNative.createFifo(PathBytes.of(path), mode.bits());
        if (failure != 0) {
            throw UnixFailures.of(failure, path);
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
        NativeLibraryLoader.require();
        int mask = UnixFilesNative.umask();
        if (mask < 0) {
            throw new IOException("the umask cannot be read");
        }
        return UnixMode.of(mask);
    }

    // ---- Whether the library is there ------------------------------------------------------------

    /**
     * Whether the native library is loaded, loading it first when no load was tried yet. When it
     * is not, every other method of this class raises an {@link UnsatisfiedLinkError} whose cause
     * is {@link #unavailabilityCause()}.
     *
     * <pre>{@code
     * if (UnixFiles.isAvailable()) {
     *     UnixFiles.setMode(script, UnixMode.of(0755));
     * } else {
     *     Files.setPosixFilePermissions(script, PosixFilePermissions.fromString("rwxr-xr-x"));
     * }
     * }</pre>
     *
     * @return true when the library is loaded
     */
    public static boolean isAvailable() {
        return unavailabilityCause().isEmpty();
    }

    /**
     * Why the native library could not be loaded: the {@link UnsatisfiedLinkError} of the failed
     * load, whose message names every place tried and why it failed. Empty when the library is
     * loaded; never null.
     *
     * <pre>{@code
     * UnixFiles.unavailabilityCause().ifPresent(cause ->
     *         System.err.println("no native file calls: " + cause.getMessage()));
     * }</pre>
     *
     * @return the error of the failed load, or empty when the library is loaded
     */
    public static Optional<Throwable> unavailabilityCause() {
        return NativeLibraryLoader.unavailabilityCause();
    }

    // ---- Extended attributes and the copy of a file's metadata ---------------------------------

    /**
     * The extended attributes of a file, in every namespace: {@code user.}, {@code trusted.},
     * {@code security.} and {@code system.} on Linux (where the kernel lets the caller read and
     * write them), every attribute on macOS. With {@link LinkOption#NOFOLLOW_LINKS} those of a
     * link itself ({@code llistxattr}, {@code lgetxattr}, ...; {@code XATTR_NOFOLLOW} on macOS),
     * else those of the file a link names. Nothing is read until a method of the answer is called;
     * the path is taken as its bytes now.
     *
     * <pre>{@code
     * UnixExtendedAttributes attributes = UnixFiles.extendedAttributes(Path.of("run.sh"));
     * Optional<byte[]> capability = attributes.get("security.capability");
     * attributes.set("user.checked", new byte[] {'1'});
     * List<String> onLink = UnixFiles.extendedAttributes(Path.of("latest"), LinkOption.NOFOLLOW_LINKS).names();
     * }</pre>
     *
     * @param path    the file
     * @param options {@link LinkOption#NOFOLLOW_LINKS} for a link's own attributes
     * @return its attributes
     * @throws ProviderMismatchException when the path is of another file system
     */
    public static UnixExtendedAttributes extendedAttributes(Path path, LinkOption... options) {
        NativeLibraryLoader.require();
        return new UnixExtendedAttributes(path, PathBytes.of(path), follows(options));
    }

    /**
     * Copies a file's metadata onto another file, as an archiver or {@code cp -a} keeps it, in
     * the order that keeps each part: the owner and group (where the caller may give them: root
     * gives any, an owner gives the file to a group they are in), then the twelve mode bits with
     * the set-ID and sticky bits, then every extended attribute the caller may read and write in
     * every namespace ({@code security.capability} after the ownership, which clears it), then
     * the POSIX ACLs ({@code system.posix_acl_access} and {@code _default}; an ACL of the target
     * that the source lacks is removed), then the access and modification times to the
     * nanosecond, then the inode flags of a regular file or directory (all but those a file
     * system sets alone, such as ext4's extents), the immutable and append-only flags last of
     * all, since a file that has them refuses every other change. The contents are not touched.
     *
     * <p>A part that cannot be copied does not stop the others: the report lists each with its
     * error ({@link UnixCopyReport#failures()}), and {@link UnixCopyReport#throwIfIncomplete()}
     * raises them for a caller who wants all or nothing. A part the target already has is not set
     * again (the ownership); an extended attribute the target has and the source lacks is kept.
     *
     * <p>By default links are followed, at both paths. With {@link LinkOption#NOFOLLOW_LINKS} a
     * link's own metadata is copied onto the other link ({@code lchown}, the link's own extended
     * attributes and times); a link has no mode of its own on Linux, so the mode is not copied
     * from a link.
     *
     * <pre>{@code
     * Files.copy(source, target, StandardCopyOption.COPY_ATTRIBUTES);     // contents, times, permissions
     * UnixCopyReport report = UnixFiles.copyAttributes(source, target);  // the rest, set-ID bits included
     * for (UnixCopyFailure failure : report.failures()) {
     *     System.err.println(target + ": " + failure);   // "owner: EPERM (Operation not permitted)"
     * }
     * UnixFiles.copyAttributes(Path.of("a"), Path.of("b"), LinkOption.NOFOLLOW_LINKS).throwIfIncomplete();
     * }</pre>
     *
     * @param source  the file whose metadata is copied
     * @param target  the file that gets it
     * @param options {@link LinkOption#NOFOLLOW_LINKS} to copy a link's own metadata
     * @return what could not be copied, and why
     * @throws java.nio.file.NoSuchFileException when either path names nothing
     * @throws java.nio.file.AccessDeniedException when a directory on the way may not be searched
     * @throws IOException for any other failure to read either file's status (then nothing changed)
     */
    public static UnixCopyReport copyAttributes(Path source, Path target, LinkOption... options) throws IOException {
        NativeLibraryLoader.require();
        return MetadataCopy.copy(source, target, follows(options));
    }

    // ---- Inode flags ---------------------------------------------------------------------------

    /**
     * The inode flags of a file: immutable, append-only, no-dump and the others the platform has
     * (see {@link UnixInodeFlag}). Linux reads them with {@code FS_IOC_GETFLAGS} through a
     * descriptor of the file itself, opened only for a regular file or a directory (a FIFO,
     * device or socket is never opened: a FIFO does not block and no device driver is called);
     * macOS reads the {@code st_flags} of its status. A link is refused, never followed.
     *
     * <pre>{@code
     * Set<UnixInodeFlag> flags = UnixFiles.inodeFlags(Path.of("/var/log/audit.log"));
     * boolean appendOnly = flags.contains(UnixInodeFlag.APPEND_ONLY);
     * }</pre>
     *
     * @param path the file
     * @return the flags set, an unmodifiable set
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the file may not be read (Linux opens it
     *     for reading) or a directory on the way may not be searched
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException}): the
     *     path names a link, or on Linux a FIFO, device or socket ({@code ENOTTY}), or the file
     *     system keeps no flags ({@code ENOTTY} or {@code EOPNOTSUPP})
     */
    public static Set<UnixInodeFlag> inodeFlags(Path path) throws IOException {
        return rawInodeFlags(path).flags();
    }

    /**
     * The inode flags of a file with their raw bits, those no {@link UnixInodeFlag} names among
     * them; read as {@link #inodeFlags} reads them.
     *
     * <pre>{@code
     * UnixInodeFlags read = UnixFiles.rawInodeFlags(Path.of("data.db"));
     * System.out.printf("%08x%n", read.bits());   // 00080000: extents alone, on ext4
     * }</pre>
     *
     * @param path the file
     * @return the flags and their bits
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the file may not be read
     * @throws IOException for any other failure, as {@link #inodeFlags}
     */
    public static UnixInodeFlags rawInodeFlags(Path path) throws IOException {
        byte[] file = PathBytes.of(path);
        int[] facts = new int[2];
        int failure = UnixFilesNative.inodeFlags(file, false, facts);
        if (failure != 0) {
            throw inodeFlagsFailure(failure, facts[1], path);
        }
        return new UnixInodeFlags(facts[0]);
    }

    /**
     * Sets the inode flags of a file to exactly the given ones of those the platform has
     * ({@link UnixInodeFlag#supported()}), keeping every bit no {@link UnixInodeFlag} names as it
     * was: on Linux the flags are read and written back through one descriptor of the file itself,
     * opened as {@link #inodeFlags} opens it; on macOS with {@code lchflags}. Nothing is written
     * when nothing would change. A link is refused, never followed. Setting or clearing
     * {@link UnixInodeFlag#IMMUTABLE} or {@link UnixInodeFlag#APPEND_ONLY} takes the superuser
     * (on Linux {@code CAP_LINUX_IMMUTABLE}); a file system may refuse a flag it does not keep, or
     * quietly not keep it, so the flags the file has afterwards are returned.
     *
     * <pre>{@code
     * Path log = Path.of("/var/log/audit.log");
     * Set<UnixInodeFlag> flags = EnumSet.copyOf(UnixFiles.inodeFlags(log));
     * flags.add(UnixInodeFlag.APPEND_ONLY);
     * UnixFiles.setInodeFlags(log, flags);        // now only appends reach it, as root too
     * }</pre>
     *
     * @param path  the file
     * @param flags the flags it is to have
     * @return the file's flags afterwards
     * @throws UnsupportedOperationException when a flag is one the platform does not have
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not make the change
     *     ({@code EPERM}: not the owner, or the immutable or append-only flag without privilege)
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException}): the
     *     path names a link, or on Linux a FIFO, device or socket ({@code ENOTTY}), or the file
     *     system refuses a flag ({@code EOPNOTSUPP}) or keeps none ({@code ENOTTY})
     */
    public static UnixInodeFlags setInodeFlags(Path path, Set<UnixInodeFlag> flags) throws IOException {
        return changeInodeFlags(path, UnixInodeFlag.knownBits(), UnixInodeFlag.bitsOf(flags));
    }

    /**
     * Sets some inode flags of a file and clears others, leaving every other bit as it was, in
     * one read and one write through one descriptor on Linux (as {@code chattr +i -d} does); as
     * {@link #setInodeFlags} in every other way. A flag in both sets is refused.
     *
     * <pre>{@code
     * UnixFiles.changeInodeFlags(Path.of("backup.tar"), Set.of(UnixInodeFlag.NO_DUMP), Set.of());
     * UnixFiles.changeInodeFlags(Path.of("config"), Set.of(), Set.of(UnixInodeFlag.IMMUTABLE));   // unlock
     * }</pre>
     *
     * @param path   the file
     * @param add    the flags to set
     * @param remove the flags to clear
     * @return the file's flags afterwards
     * @throws IllegalArgumentException when a flag is in both sets
     * @throws UnsupportedOperationException when a flag is one the platform does not have
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not make the change
     * @throws IOException for any other failure, as {@link #setInodeFlags}
     */
    public static UnixInodeFlags changeInodeFlags(Path path, Set<UnixInodeFlag> add, Set<UnixInodeFlag> remove)
            throws IOException {
        int set = UnixInodeFlag.bitsOf(add);
        int clear = UnixInodeFlag.bitsOf(remove);
        if ((set & clear) != 0) {
            throw new IllegalArgumentException("a flag both set and cleared: " + UnixInodeFlag.of(set & clear));
        }
        return changeInodeFlags(path, clear, set);
    }

    private static UnixInodeFlags changeInodeFlags(Path path, int clear, int set) throws IOException {
        byte[] file = PathBytes.of(path);
        int[] facts = new int[2];
        int failure = UnixFilesNative.changeInodeFlags(file, clear, set, false, facts);
        if (failure != 0) {
            throw inodeFlagsFailure(failure, facts[1], path);
        }
        return new UnixInodeFlags(facts[0]);
    }

    /** The exception of a failed inode-flag call; a link and a special file are said to be so. */
    static FileSystemException inodeFlagsFailure(int code, int met, Path path) {
        int errno = code & 0xffff;
        String file = path.toString();
        if (met == UnixFilesNative.INODE_FLAGS_SYMBOLIC_LINK) {
            return new UnixFileSystemException(file, "is a symbolic link, whose inode flags are never read or"
                    + " changed through it (" + UnixFailures.errnoText(errno) + ")", errno, UnixFailures.errnoName(errno));
        }
        if (met == UnixFilesNative.INODE_FLAGS_SPECIAL_FILE) {
            return new UnixFileSystemException(file, "is neither a regular file nor a directory, and is not opened for"
                    + " its inode flags (" + UnixFailures.errnoText(errno) + ")", errno, UnixFailures.errnoName(errno));
        }
        return UnixFailures.of(code, file);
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
        NativeLibraryLoader.require();
        byte[] bytes = PathBytes.of(dir);
        return new UnixDirectory(dir, OpenDirectory.open(UnixFilesNative.WORKING_DIRECTORY, bytes, true, dir::toString));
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
        NativeLibraryLoader.require();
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
        return idOf(user, text);
    }
}
