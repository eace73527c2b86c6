package com.kel.io.file;

import java.util.Collections;
import java.util.EnumSet;
import java.util.Set;

/**
 * A file's inode flags as read: the {@link UnixInodeFlag}s set, and the raw bits as the system
 * gave them ({@code FS_IOC_GETFLAGS} on Linux, {@code st_flags} on macOS), which also hold bits
 * no {@link UnixInodeFlag} names (the file system's own, or newer ones).
 *
 * <pre>{@code
 * UnixInodeFlags read = UnixFiles.rawInodeFlags(Path.of("data.db"));
 * read.flags();          // [NO_ATIME, EXTENTS]
 * read.bits();           // 0x00080080
 * read.unknownBits();    // 0, or what no flag names
 * }</pre>
 *
 * @param flags the flags set, an unmodifiable set
 * @param bits  the raw bits
 */
public record UnixInodeFlags(Set<UnixInodeFlag> flags, int bits) {

    /**
     * The flags of these raw bits.
     *
     * <pre>{@code
     * UnixInodeFlags flags = new UnixInodeFlags(0x10);   // IMMUTABLE on Linux
     * }</pre>
     *
     * @param bits the raw bits, in this platform's numbering
     */
    public UnixInodeFlags(int bits) {
        this(UnixInodeFlag.of(bits), bits);
    }

    /**
     * The record, its set copied and made unmodifiable.
     *
     * <pre>{@code
     * UnixInodeFlags flags = new UnixInodeFlags(Set.of(UnixInodeFlag.IMMUTABLE), 0x10);
     * }</pre>
     *
     * @param flags the flags set
     * @param bits  the raw bits
     */
    public UnixInodeFlags {
        EnumSet<UnixInodeFlag> copy = EnumSet.noneOf(UnixInodeFlag.class);
        copy.addAll(flags);
        flags = Collections.unmodifiableSet(copy);
    }

    /**
     * Whether a flag is set.
     *
     * <pre>{@code
     * if (UnixFiles.rawInodeFlags(log).contains(UnixInodeFlag.APPEND_ONLY)) { ... }
     * }</pre>
     *
     * @param flag the flag
     * @return true when it is set
     */
    public boolean contains(UnixInodeFlag flag) {
        return flags.contains(flag);
    }

    /**
     * The bits set that no {@link UnixInodeFlag} of this platform names; every change through
     * {@link UnixFiles} keeps them as they are.
     *
     * <pre>{@code
     * int internal = UnixFiles.rawInodeFlags(file).unknownBits();
     * }</pre>
     *
     * @return the bits, 0 when none
     */
    public int unknownBits() {
        return bits & ~UnixInodeFlag.knownBits();
    }
}
