package com.kel.io.file;

import java.lang.annotation.Native;
import java.time.Instant;
import java.util.Collections;
import java.util.EnumSet;
import java.util.Optional;
import java.util.Set;

/**
 * Everything one status call tells of a file ({@link UnixFiles#status}): Linux's {@code statx}
 * (or {@code fstatat} on a kernel without it), macOS's {@code lstat} or {@code stat}.
 *
 * <pre>{@code
 * UnixStatus status = UnixFiles.status(Path.of("/usr/bin/passwd"));
 * status.type();                   // REGULAR_FILE
 * status.mode().isSetUserId();     // true
 * status.ownerName();              // "root"
 * status.birthTime();              // Optional[2024-05-01T09:12:44.123456789Z], or empty
 * }</pre>
 *
 * @param type               the file's type
 * @param mode               its twelve mode bits
 * @param uid                the owning user's id, unsigned 32 bits: 0 to 4294967295
 * @param gid                the owning group's id, unsigned 32 bits: 0 to 4294967295
 * @param linkCount          the number of hard links
 * @param inode              the inode number (unsigned 64 bits: {@link Long#toUnsignedString(long)})
 * @param device             the device the file is on
 * @param specialDevice      for a device file, the device it stands for; else 0, 0
 * @param size               the size in bytes (a link's: the length of its text)
 * @param blocks             the blocks allocated, in units of 512 bytes
 * @param blockSize          the preferred size of a transfer, in bytes
 * @param lastAccessTime     the last access, to the nanosecond
 * @param lastModifiedTime   the last change of the content, to the nanosecond
 * @param statusChangeTime   the last change of the status (mode, owner, links, ...), to the nanosecond
 * @param birthTime          the creation, to the nanosecond; empty where the file system keeps none
 *                           or the system does not report it (never another time in its place)
 * @param attributes         the attributes the file has
 * @param reportedAttributes the attributes the system could tell for this file, set or not: an
 *                           attribute outside this set is unknown, not absent
 */
public record UnixStatus(
        UnixFileType type,
        UnixMode mode,
        long uid,
        long gid,
        long linkCount,
        long inode,
        UnixDevice device,
        UnixDevice specialDevice,
        long size,
        long blocks,
        int blockSize,
        Instant lastAccessTime,
        Instant lastModifiedTime,
        Instant statusChangeTime,
        Optional<Instant> birthTime,
        Set<UnixFileAttribute> attributes,
        Set<UnixFileAttribute> reportedAttributes) {

    // The slots of the natives' status array: the library checks its own layout (platform/status.hpp)
    // against these, as javac -h writes them, when it is compiled.
    @Native private static final int FILLED = 0;
    @Native private static final int MODE = 1;
    @Native private static final int LINKS = 2;
    @Native private static final int UID = 3;
    @Native private static final int GID = 4;
    @Native private static final int INODE = 5;
    @Native private static final int DEVICE = 6;
    @Native private static final int SPECIAL_DEVICE = 9;
    @Native private static final int SIZE = 12;
    @Native private static final int BLOCKS = 13;
    @Native private static final int BLOCK_SIZE = 14;
    @Native private static final int ACCESS = 15;
    @Native private static final int MODIFY = 17;
    @Native private static final int CHANGE = 19;
    @Native private static final int BIRTH = 21;
    @Native private static final int ATTRIBUTES = 23;
    @Native private static final int ATTRIBUTES_REPORTED = 24;

    /** The bits of a user or group id: unsigned 32 bits. */
    private static final long ID_BITS = 0xFFFF_FFFFL;

    /** The filled-mask bit of the birth time (statx's STATX_BTIME). */
    @Native private static final long FILLED_BIRTH_TIME = 0x800;

    private static final UnixFileAttribute[] ALL_ATTRIBUTES = UnixFileAttribute.values();

    /** Every set of attributes made so far, by its bits: a status allocates none of its own. */
    @SuppressWarnings("unchecked")
    private static final Set<UnixFileAttribute>[] ATTRIBUTE_SETS = (Set<UnixFileAttribute>[]) new Set<?>[1 << ALL_ATTRIBUTES.length];

    /**
     * A status of the given facts; the sets are kept as given.
     *
     * <pre>{@code
     * UnixStatus status = UnixFiles.status(path);   // how a status is normally had
     * }</pre>
     *
     * @param type see {@link #type()}
     * @param mode see {@link #mode()}
     * @param uid see {@link #uid()}
     * @param gid see {@link #gid()}
     * @param linkCount see {@link #linkCount()}
     * @param inode see {@link #inode()}
     * @param device see {@link #device()}
     * @param specialDevice see {@link #specialDevice()}
     * @param size see {@link #size()}
     * @param blocks see {@link #blocks()}
     * @param blockSize see {@link #blockSize()}
     * @param lastAccessTime see {@link #lastAccessTime()}
     * @param lastModifiedTime see {@link #lastModifiedTime()}
     * @param statusChangeTime see {@link #statusChangeTime()}
     * @param birthTime see {@link #birthTime()}
     * @param attributes see {@link #attributes()}
     * @param reportedAttributes see {@link #reportedAttributes()}
     * @throws NullPointerException when a component other than a number is null
     */
    public UnixStatus {
        if (type == null || mode == null || device == null || specialDevice == null || lastAccessTime == null
                || lastModifiedTime == null || statusChangeTime == null || birthTime == null || attributes == null
                || reportedAttributes == null) {
            throw new NullPointerException("a status component is null");
        }
    }

    /** The status the natives laid out in slots. */
    static UnixStatus of(long[] slots) {
        int mode = (int) slots[MODE];
        Optional<Instant> birth = (slots[FILLED] & FILLED_BIRTH_TIME) != 0
                ? Optional.of(instant(slots, BIRTH)) : Optional.empty();
        return new UnixStatus(UnixFileType.ofMode(mode), UnixMode.of(mode & 07777), slots[UID] & ID_BITS,
                slots[GID] & ID_BITS, slots[LINKS], slots[INODE], device(slots, DEVICE), device(slots, SPECIAL_DEVICE),
                slots[SIZE], slots[BLOCKS], (int) slots[BLOCK_SIZE], instant(slots, ACCESS), instant(slots, MODIFY),
                instant(slots, CHANGE), birth, attributeSet((int) slots[ATTRIBUTES]),
                attributeSet((int) slots[ATTRIBUTES_REPORTED]));
    }

    private static Instant instant(long[] slots, int seconds) {
        return Instant.ofEpochSecond(slots[seconds], slots[seconds + 1]);
    }

    /**
     * The special device of every file that is no device, and the device of the last status made
     * (read and written without a lock: a device is immutable, and a stale one only costs a new one).
     */
    private static final UnixDevice NO_DEVICE = new UnixDevice(0, 0, 0);
    private static UnixDevice lastDevice = NO_DEVICE;

    /** The device of the slots; the same object as the last one for the same device, as most are. */
    private static UnixDevice device(long[] slots, int number) {
        long value = slots[number];
        int major = (int) slots[number + 1];
        int minor = (int) slots[number + 2];
        if (value == 0 && major == 0 && minor == 0) {
            return NO_DEVICE;
        }
        UnixDevice last = lastDevice;
        if (last.number() == value && last.major() == major && last.minor() == minor) {
            return last;
        }
        UnixDevice device = new UnixDevice(value, major, minor);
        lastDevice = device;
        return device;
    }

    private static Set<UnixFileAttribute> attributeSet(int bits) {
        Set<UnixFileAttribute> set = ATTRIBUTE_SETS[bits];
        if (set == null) {
            EnumSet<UnixFileAttribute> members = EnumSet.noneOf(UnixFileAttribute.class);
            for (UnixFileAttribute attribute : ALL_ATTRIBUTES) {
                if ((bits & (1 << attribute.ordinal())) != 0) {
                    members.add(attribute);
                }
            }
            set = Collections.unmodifiableSet(members);
            ATTRIBUTE_SETS[bits] = set;
        }
        return set;
    }

    /**
     * The name of the owning user: the user database's name for {@link #uid}, or the id as
     * unsigned decimal text where it has none ({@code "3000000000"}, never a negative number).
     * Looked up on each call.
     *
     * <pre>{@code
     * String owner = UnixFiles.status(path).ownerName();   // "alice", or "4242"
     * }</pre>
     *
     * @return the name, or the id in decimal
     */
    public String ownerName() {
        NativeLibraryLoader.require();
        String name = UnixFilesNative.userName((int) uid);
        return name != null ? name : Long.toString(uid);
    }

    /**
     * The name of the owning group: the group database's name for {@link #gid}, or the id as
     * unsigned decimal text where it has none.
     * Looked up on each call.
     *
     * <pre>{@code
     * String group = UnixFiles.status(path).groupName();   // "staff", or "4243"
     * }</pre>
     *
     * @return the name, or the id in decimal
     */
    public String groupName() {
        NativeLibraryLoader.require();
        String name = UnixFilesNative.groupName((int) gid);
        return name != null ? name : Long.toString(gid);
    }
}
