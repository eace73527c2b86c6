package com.kel.io.file;

/**
 * A file attribute the system keeps besides the mode: those of {@code chattr} and Linux's
 * {@code statx} on Linux, the {@code chflags} flags on macOS. A {@link UnixStatus} says which
 * attributes a file has and which the system could tell for it at all.
 *
 * <pre>{@code
 * UnixStatus status = UnixFiles.status(path);
 * if (status.attributes().contains(UnixFileAttribute.IMMUTABLE)) { ... }
 * }</pre>
 */
public enum UnixFileAttribute {
    /** The file cannot be changed, removed or renamed ({@code chattr +i}; macOS {@code uchg}, {@code schg}). */
    IMMUTABLE,
    /** The file can only be added to ({@code chattr +a}; macOS {@code uappnd}, {@code sappnd}). */
    APPEND_ONLY,
    /** Backups made with {@code dump} leave the file out ({@code chattr +d}; macOS {@code nodump}). */
    NO_DUMP,
    /** The file system keeps the file compressed ({@code chattr +c}; macOS {@code compressed}). */
    COMPRESSED,
    /** The file system keeps the file encrypted (fscrypt; Linux only). */
    ENCRYPTED,
    /** The directory is an automount trigger (Linux only). */
    AUTOMOUNT,
    /** The path is the root of a mount (Linux 5.8 and later). */
    MOUNT_ROOT,
    /** The file is protected by fs-verity (Linux only). */
    VERITY,
    /** The file is accessed directly, without the page cache (DAX; Linux only). */
    DAX,
    /** The file is hidden from the Finder (macOS {@code hidden}). */
    HIDDEN
}
