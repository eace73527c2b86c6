package com.kel.io.file;

import java.util.Collections;
import java.util.EnumSet;
import java.util.Set;

/**
 * One inode flag: an attribute the file system keeps for a file beside its mode, which even the
 * owner cannot always change and which no {@code java.nio.file} view shows ({@code lsattr} and
 * {@code chattr} on Linux, {@code chflags} on macOS). Linux has the flags of
 * {@code FS_IOC_GETFLAGS}, macOS the user ({@code UF_*}) and system ({@code SF_*}) flags of
 * {@code chflags}; a flag the running platform does not have answers {@link #isSupported()} false,
 * and whether a file system keeps a flag the platform has is the file system's affair (a change it
 * does not keep fails or is not kept: read the flags back).
 *
 * <pre>{@code
 * Set<UnixInodeFlag> flags = UnixFiles.inodeFlags(Path.of("/etc/resolv.conf"));
 * if (flags.contains(UnixInodeFlag.IMMUTABLE)) {
 *     System.err.println("nobody, root included, may change it until the flag is cleared");
 * }
 * }</pre>
 */
public enum UnixInodeFlag {

    /** The file may not be changed, renamed, linked to or removed (Linux {@code i}; macOS {@code UF_IMMUTABLE}). */
    IMMUTABLE,
    /** The file may only be written at its end (Linux {@code a}; macOS {@code UF_APPEND}). */
    APPEND_ONLY,
    /** Backup programs leave the file out (Linux {@code d}; macOS {@code UF_NODUMP}). */
    NO_DUMP,
    /** Reading the file does not update its access time (Linux {@code A}). */
    NO_ATIME,
    /** Writes reach the disk before the call returns (Linux {@code S}). */
    SYNC,
    /** Changes to the directory reach the disk before the call returns (Linux {@code D}). */
    DIRECTORY_SYNC,
    /** Blocks are zeroed when the file is removed, where the file system honours it (Linux {@code s}). */
    SECURE_DELETION,
    /** The file's content is kept for undeletion, where the file system honours it (Linux {@code u}). */
    UNDELETABLE,
    /** The file is compressed, or is to be (Linux {@code c}; macOS {@code UF_COMPRESSED}, set by the system). */
    COMPRESSED,
    /** The file is never compressed (Linux {@code m}). */
    NO_COMPRESSION,
    /** The file is encrypted; set by the file system alone (Linux {@code E}). */
    ENCRYPTED,
    /** The directory is indexed by a hash tree; set by the file system alone (Linux {@code I}). */
    INDEXED_DIRECTORY,
    /** The file's data go through the journal (Linux {@code j}). */
    JOURNALED_DATA,
    /** The file's last block is not merged with others' (Linux {@code t}). */
    NO_TAIL_MERGE,
    /** The directory tops a hierarchy, for the block allocator (Linux {@code T}). */
    TOP_DIRECTORY,
    /** The file maps its blocks by extents; set by the file system (Linux {@code e}). */
    EXTENTS,
    /** The file is protected by fs-verity; set by the file system alone (Linux {@code V}). */
    VERITY,
    /** The file's blocks are never copied on write (Linux {@code C}). */
    NO_COPY_ON_WRITE,
    /** The file is accessed directly, without the page cache (Linux {@code x}). */
    DAX,
    /** The file's data are kept inside its inode; set by the file system alone (Linux {@code N}). */
    INLINE_DATA,
    /** Files made in the directory get its project id (Linux {@code P}). */
    PROJECT_INHERIT,
    /** Names in the directory are looked up without regard to case (Linux {@code F}). */
    CASEFOLD,
    /** The directory is opaque in a union mount (macOS {@code UF_OPAQUE}). */
    OPAQUE,
    /** The file is hidden from the graphical interface (macOS {@code UF_HIDDEN}). */
    HIDDEN,
    /** The file's renames and removals are tracked (macOS {@code UF_TRACKED}). */
    TRACKED,
    /** The file is a data vault, read only by entitled programs (macOS {@code UF_DATAVAULT}). */
    DATA_VAULT,
    /** The file is archived (macOS {@code SF_ARCHIVED}; only the superuser may change it). */
    ARCHIVED,
    /** As {@link #IMMUTABLE}, and only the superuser may clear it (macOS {@code SF_IMMUTABLE}). */
    SYSTEM_IMMUTABLE,
    /** As {@link #APPEND_ONLY}, and only the superuser may clear it (macOS {@code SF_APPEND}). */
    SYSTEM_APPEND_ONLY,
    /** The file is protected by System Integrity Protection (macOS {@code SF_RESTRICTED}). */
    RESTRICTED,
    /** The file may not be removed (macOS {@code SF_NOUNLINK}). */
    SYSTEM_NO_UNLINK,
    /** The directory is a firm link (macOS {@code SF_FIRMLINK}). */
    FIRMLINK,
    /** The file's data are not local (macOS {@code SF_DATALESS}). */
    DATALESS;

    /**
     * This platform's bit of the flag, in the numbering of {@code FS_IOC_GETFLAGS} (Linux) or
     * {@code st_flags} (macOS), 0 where the platform has no such flag.
     *
     * <pre>{@code
     * int bit = UnixInodeFlag.IMMUTABLE.bit();   // 0x10 on Linux, 0x2 on macOS
     * }</pre>
     *
     * @return the bit, or 0
     */
    public int bit() {
        return Bits.BITS[ordinal()];
    }

    /**
     * Whether the running platform has this flag.
     *
     * <pre>{@code
     * UnixInodeFlag.NO_ATIME.isSupported();   // true on Linux, false on macOS
     * }</pre>
     *
     * @return true when {@link #bit()} is not 0
     */
    public boolean isSupported() {
        return bit() != 0;
    }

    /**
     * The flags the running platform has.
     *
     * <pre>{@code
     * Set<UnixInodeFlag> known = UnixInodeFlag.supported();   // 22 flags on Linux
     * }</pre>
     *
     * @return an unmodifiable set
     */
    public static Set<UnixInodeFlag> supported() {
        return Bits.SUPPORTED;
    }

    /** The flags of these bits (bits of no flag ignored). */
    static Set<UnixInodeFlag> of(int bits) {
        EnumSet<UnixInodeFlag> flags = EnumSet.noneOf(UnixInodeFlag.class);
        for (UnixInodeFlag flag : Bits.SUPPORTED) {
            if ((bits & flag.bit()) != 0) {
                flags.add(flag);
            }
        }
        return Collections.unmodifiableSet(flags);
    }

    /** The bits of these flags, refusing one the platform does not have. */
    static int bitsOf(Set<UnixInodeFlag> flags) {
        int bits = 0;
        for (UnixInodeFlag flag : flags) {
            if (!flag.isSupported()) {
                throw new UnsupportedOperationException(flag + " is no inode flag on this platform");
            }
            bits |= flag.bit();
        }
        return bits;
    }

    /** The bits of every flag the platform has. */
    static int knownBits() {
        return Bits.KNOWN;
    }

    /** The platform's bits, asked of the library when first needed. */
    private static final class Bits {
        static final int[] BITS;
        static final Set<UnixInodeFlag> SUPPORTED;
        static final int KNOWN;

        static {
            UnixInodeFlag[] flags = values();
            String[] names = new String[flags.length];
            for (UnixInodeFlag flag : flags) {
                names[flag.ordinal()] = flag.name();
            }
            BITS = UnixFilesNative.inodeFlagBits(names);
            EnumSet<UnixInodeFlag> supported = EnumSet.noneOf(UnixInodeFlag.class);
            int known = 0;
            for (UnixInodeFlag flag : flags) {
                if (BITS[flag.ordinal()] != 0) {
                    supported.add(flag);
                    known |= BITS[flag.ordinal()];
                }
            }
            SUPPORTED = Collections.unmodifiableSet(supported);
            KNOWN = known;
        }
    }
}
