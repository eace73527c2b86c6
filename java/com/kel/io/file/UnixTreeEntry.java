package com.kel.io.file;

import java.io.IOException;
import java.nio.file.Path;
import java.util.function.BooleanSupplier;
import java.util.Set;

/**
 * A file that {@link UnixFiles#walk} hands its {@link UnixTreeVisitor}: its path, its name, its
 * status as the walk read it (of a link itself, never of what it leads to), and the changes that
 * act on it by its name relative to its directory's open descriptor, so that no path on the way
 * can be redirected to another directory while the walk runs. A change never follows a link:
 * the entry is changed as what it is at that moment, a link itself or nothing. Only the start of
 * a walk given without {@link java.nio.file.LinkOption#NOFOLLOW_LINKS} is taken through a link
 * there, for its status and its changes alike, as {@link UnixFiles}' own methods take it.
 *
 * <p>An entry is valid only during the visitor's call that received it.
 *
 * <pre>{@code
 * public Result visitFile(UnixTreeEntry file) throws IOException {
 *     if (file.status().uid() == 1000) {
 *         file.setOwner(2000, UnixTreeEntry.KEEP);
 *     }
 *     return Result.CONTINUE;
 * }
 * }</pre>
 */
public final class UnixTreeEntry {

    /** An id {@link #setOwner(long, long)} leaves as it is. */
    public static final long KEEP = -1;

    /** The {@link #directory} of an entry whose visit is over. */
    static final int NOT_VISITED = Integer.MIN_VALUE;

    private final UnixTreeEntry parent;
    private final int depth;
    private final byte[] name;
    private final UnixStatus status;
    private final boolean follow;
    private Path path;
    private Path nameAsPath;
    /**
     * The descriptor the entry's name is relative to, which the walker sets for each visit and
     * clears after it: a descriptor closed since may name another directory by now.
     */
    int directory = NOT_VISITED;

    /**
     * Set by the walk for exactly the duration of the visit, with {@link #directory}: frees a
     * descriptor by closing one of the walk's other open directories (never this entry's), false
     * when it has none to close. A change that needs a descriptor of its own (a mode change on a
     * kernel without {@code fchmodat2}) asks it when the process has run out of them.
     */
    BooleanSupplier relief = () -> false;

    UnixTreeEntry(UnixTreeEntry parent, byte[] name, Path path, UnixStatus status, boolean follow) {
        this.parent = parent;
        this.depth = parent == null ? 0 : parent.depth + 1;
        this.name = name;
        this.path = path;
        this.status = status;
        this.follow = follow;
    }

    /**
     * The file's path: the walk's start resolved with the names below it.
     *
     * <pre>{@code
     * System.out.println(file.path());   // site/img/logo.png
     * }</pre>
     *
     * @return the path
     */
    public Path path() {
        Path known = path;
        if (known == null) {
            known = parent.path().resolve(name());
            path = known;
        }
        return known;
    }

    /**
     * The file's name in its directory, a Path of one element naming exactly the system's
     * bytes; for the start, the start as the walk was given it.
     *
     * <pre>{@code
     * if (file.name().toString().endsWith(".tmp")) { file.delete(); }
     * }</pre>
     *
     * @return the name
     */
    public Path name() {
        Path known = nameAsPath;
        if (known == null) {
            known = parent == null ? path : PathBytes.toPath(name);
            nameAsPath = known;
        }
        return known;
    }

    /**
     * The file's name as the system's bytes (for the start, the start's bytes).
     *
     * <pre>{@code
     * byte[] raw = file.nameBytes();
     * }</pre>
     *
     * @return a copy of the bytes
     */
    public byte[] nameBytes() {
        return name.clone();
    }

    /** The name's bytes themselves, for the walker. */
    byte[] nameBytesShared() {
        return name;
    }

    /**
     * How far below the start: 0 for the start, 1 for its entries, and so on.
     *
     * <pre>{@code
     * if (file.depth() > 3) { return Result.SKIP; }
     * }</pre>
     *
     * @return the depth
     */
    public int depth() {
        return depth;
    }

    /**
     * The file's status as the walk read it, one system call before this visit: of a link
     * itself.
     *
     * <pre>{@code
     * UnixMode mode = file.status().mode();
     * }</pre>
     *
     * @return the status
     */
    public UnixStatus status() {
        return status;
    }

    /**
     * Sets the file's twelve mode bits, by its name in its open directory, never following a
     * link: a file swapped for a link since its status was read raises a
     * {@code FileSystemException} (Linux, {@code EOPNOTSUPP}), and nothing changes.
     *
     * <pre>{@code
     * file.setMode(UnixMode.fromOctal("644"));
     * }</pre>
     *
     * @param mode the new mode bits
     * @throws java.nio.file.NoSuchFileException when the name is gone
     * @throws java.nio.file.AccessDeniedException when the caller may not change it
     * @throws IllegalStateException after the visit that received the entry
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public void setMode(UnixMode mode) throws IOException {
        int failure;
        do {
            failure = UnixFilesNative.setModeAt(directory(), name, mode.bits(), follow);
        } while (outOfDescriptors(failure) && relief.getAsBoolean());
        check(failure);
    }

    /**
     * Gives the file to another user and group by id (up to 4294967294; {@link #KEEP} keeps
     * one), by its name in its open directory: a link itself.
     *
     * <pre>{@code
     * file.setOwner(1000, 1000);
     * file.setOwner(UnixTreeEntry.KEEP, 50);   // the group alone
     * }</pre>
     *
     * @param uid the new owner's id, or {@link #KEEP}
     * @param gid the new group's id, or {@link #KEEP}
     * @throws java.nio.file.NoSuchFileException when the name is gone
     * @throws java.nio.file.AccessDeniedException when the caller may not make the change
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public void setOwner(long uid, long gid) throws IOException {
        int failure;
        do {
            failure = UnixFilesNative.setOwnerAt(directory(), name, uid, gid, follow);
        } while (outOfDescriptors(failure) && relief.getAsBoolean());
        check(failure);
    }

    /**
     * Gives the file to another user and group, each by name or as a decimal id, {@code null}
     * keeping it, both looked up before anything changes; as {@link #setOwner(long, long)}.
     *
     * <pre>{@code
     * file.setOwner("alice", "staff");
     * }</pre>
     *
     * @param owner the new owner's name or id, or null
     * @param group the new group's name or id, or null
     * @throws java.nio.file.attribute.UserPrincipalNotFoundException when a name names no user
     *     or group (then nothing changed)
     * @throws IOException for any other failure, as {@link #setOwner(long, long)}
     */
    public void setOwner(String owner, String group) throws IOException {
        long uid = owner == null ? KEEP : UnixFiles.idOfText(true, owner);
        long gid = group == null ? KEEP : UnixFiles.idOfText(false, group);
        setOwner(uid, gid);
    }

    /**
     * The file's inode flags, read by its name in its open directory as
     * {@link UnixFiles#rawInodeFlags} reads them: a link is refused, never followed; a FIFO,
     * device or socket is refused without being opened.
     *
     * <pre>{@code
     * if (file.inodeFlags().flags().contains(UnixInodeFlag.IMMUTABLE)) {
     *     System.out.println(file.path() + " is immutable");
     * }
     * }</pre>
     *
     * @return the flags, with the bits no {@link UnixInodeFlag} names
     * @throws java.nio.file.NoSuchFileException when the name is gone
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException}
     *     that says so for a link or a special file)
     */
    public UnixInodeFlags inodeFlags() throws IOException {
        int[] facts = new int[2];
        int failure = UnixFilesNative.inodeFlagsAt(directory(), name, facts);
        if (failure != 0) {
            throw UnixFiles.inodeFlagsFailure(failure, facts[1], path());
        }
        return new UnixInodeFlags(facts[0]);
    }

    /**
     * Sets the given inode flags of the file and clears the others given, by its name in its
     * open directory, as {@link UnixFiles#changeInodeFlags} does with a path: every other bit
     * kept, nothing written when nothing would change, a link or a special file refused.
     *
     * <pre>{@code
     * file.changeInodeFlags(EnumSet.of(UnixInodeFlag.NO_DUMP), EnumSet.noneOf(UnixInodeFlag.class));
     * }</pre>
     *
     * @param add    the flags to set
     * @param remove the flags to clear
     * @return the flags the file has afterwards
     * @throws IllegalArgumentException when a flag is both set and cleared
     * @throws IOException as {@link #inodeFlags()}, and when the caller may not make the change
     *     (a {@link java.nio.file.AccessDeniedException})
     */
    public UnixInodeFlags changeInodeFlags(Set<UnixInodeFlag> add, Set<UnixInodeFlag> remove) throws IOException {
        int set = UnixInodeFlag.bitsOf(add);
        int clear = UnixInodeFlag.bitsOf(remove);
        if ((set & clear) != 0) {
            throw new IllegalArgumentException("a flag both set and cleared: " + UnixInodeFlag.of(set & clear));
        }
        return changeInodeFlags(clear, set);
    }

    /**
     * Sets the file's inode flags to exactly the given ones of those the platform has, keeping
     * the bits no {@link UnixInodeFlag} names, as {@link UnixFiles#setInodeFlags} does with a path.
     *
     * <pre>{@code
     * file.setInodeFlags(EnumSet.of(UnixInodeFlag.NO_ATIME));
     * }</pre>
     *
     * @param flags the flags it is to have
     * @return the flags the file has afterwards
     * @throws IOException as {@link #changeInodeFlags}
     */
    public UnixInodeFlags setInodeFlags(Set<UnixInodeFlag> flags) throws IOException {
        return changeInodeFlags(UnixInodeFlag.knownBits(), UnixInodeFlag.bitsOf(flags));
    }

    private UnixInodeFlags changeInodeFlags(int clear, int set) throws IOException {
        int[] facts = new int[2];
        int failure = UnixFilesNative.changeInodeFlagsAt(directory(), name, clear, set, facts);
        if (failure != 0) {
            throw UnixFiles.inodeFlagsFailure(failure, facts[1], path());
        }
        return new UnixInodeFlags(facts[0]);
    }

    /**
     * Removes the file's name from its directory ({@code unlinkat}): a directory only when it is
     * empty (in {@link UnixTreeVisitor#postVisitDirectory}, after its entries went), a link
     * itself, never its target. The walk reads nothing more of a directory removed so.
     *
     * <pre>{@code
     * public Result postVisitDirectory(UnixTreeEntry dir, IOException failure) throws IOException {
     *     dir.delete();
     *     return Result.CONTINUE;
     * }
     * }</pre>
     *
     * @throws java.nio.file.NoSuchFileException when the name is gone
     * @throws java.nio.file.DirectoryNotEmptyException when a directory still has entries
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public void delete() throws IOException {
        int failure = UnixFilesNative.removeAt(directory(), name, status.type() == UnixFileType.DIRECTORY);
        if (failure != 0) {
            if ((failure & 0xffff) == ENOTEMPTY || (failure & 0xffff) == EEXIST) {
                throw new java.nio.file.DirectoryNotEmptyException(path().toString());
            }
            throw UnixFailures.of(failure, path().toString());
        }
    }

    private static final int ENOTEMPTY = UnixFailures.errnoNamed("ENOTEMPTY");
    private static final int EMFILE = UnixFailures.errnoNamed("EMFILE");
    private static final int ENFILE = UnixFailures.errnoNamed("ENFILE");

    private static boolean outOfDescriptors(int failure) {
        int errno = failure & 0xffff;
        return failure != 0 && (errno == EMFILE || errno == ENFILE);
    }
    private static final int EEXIST = UnixFailures.errnoNamed("EEXIST");

    private int directory() {
        if (directory == NOT_VISITED) {
            throw new IllegalStateException("an entry acts only during the visit that received it: " + path());
        }
        return directory;
    }

    private void check(int failure) throws IOException {
        if (failure != 0) {
            throw UnixFailures.of(failure, path().toString());
        }
    }

    /**
     * The file's path and type, for messages.
     *
     * <pre>{@code
     * System.out.println(file);   // "site/index.html (regular file)"
     * }</pre>
     */
    @Override
    public String toString() {
        return path() + " (" + status.type().description() + ")";
    }
}
