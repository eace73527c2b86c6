package com.kel.io.file;

import java.nio.file.Path;
import java.util.Collections;
import java.util.EnumSet;
import java.util.Set;

/**
 * The file system a path is on: its mount, its flags, its sizes, and its space and inodes,
 * total, free and available, all from one call ({@link UnixFiles#fileSystem}).
 *
 * <p>Free counts are what is free at all, the blocks held back for the superuser among them;
 * available counts are what any other user may still fill ({@code df}'s "Avail"). Byte counts
 * are the block counts times the fragment size, the unit the system counts blocks in (Linux's
 * {@code f_frsize}, macOS's {@code f_bsize}); {@link #blockSize} is the preferred size of a
 * transfer. The flags are what the file system itself reports, so they hold for the path's own
 * mount: a bind mount's {@code ro} or {@code noexec} as well.
 *
 * <pre>{@code
 * UnixFileSystem fs = UnixFiles.fileSystem(Path.of("/var/log/app.log"));
 * System.out.println(fs.mountPoint() + " on " + fs.source() + " (" + fs.type() + ")");
 * System.out.println(fs.availableBytes() + " bytes and " + fs.availableInodes() + " inodes left");
 * boolean canRunPrograms = !fs.flags().contains(UnixMountFlag.NO_EXEC);
 * }</pre>
 *
 * @param mount           the mount the path is on
 * @param flags           the flags the file system reports for the path's mount
 * @param blockSize       the preferred size of a transfer, in bytes
 * @param fragmentSize    the unit of the block counts, in bytes
 * @param totalBytes      the size of the file system
 * @param freeBytes       the bytes free, those held back for the superuser among them
 * @param availableBytes  the bytes any user may still fill
 * @param totalInodes     the number of inodes (0 where the file system has no fixed number)
 * @param freeInodes      the inodes free
 * @param availableInodes the inodes any user may still take
 * @param maxNameLength   the longest file name the file system takes, in bytes
 * @param id              the file-system id, as {@code stat -f} prints it (in hexadecimal there)
 */
public record UnixFileSystem(UnixMount mount, Set<UnixMountFlag> flags, long blockSize, long fragmentSize,
        long totalBytes, long freeBytes, long availableBytes, long totalInodes, long freeInodes,
        long availableInodes, long maxNameLength, long id) {

    /**
     * A file system of the given parts.
     *
     * <pre>{@code
     * UnixFileSystem fs = new UnixFileSystem(mount, Set.of(), 4096, 4096,
     *         1L << 30, 1L << 29, 1L << 28, 65536, 60000, 60000, 255, 0x1234L);
     * }</pre>
     *
     * @param mount           the mount the path is on
     * @param flags           the flags the file system reports
     * @param blockSize       the preferred size of a transfer
     * @param fragmentSize    the unit of the block counts
     * @param totalBytes      the size of the file system
     * @param freeBytes       the bytes free
     * @param availableBytes  the bytes any user may still fill
     * @param totalInodes     the number of inodes
     * @param freeInodes      the inodes free
     * @param availableInodes the inodes any user may still take
     * @param maxNameLength   the longest file name
     * @param id              the file-system id
     */
    public UnixFileSystem {
        flags = Collections.unmodifiableSet(
                flags.isEmpty() ? EnumSet.noneOf(UnixMountFlag.class) : EnumSet.copyOf(flags));
    }

    /**
     * Where the file system is mounted: the root of the path's own mount, a bind mount's too,
     * as the Path of the very bytes the system names it by.
     *
     * <pre>{@code
     * Path root = UnixFiles.fileSystem(Path.of("/home/alice/notes.txt")).mountPoint();   // "/home"
     * }</pre>
     *
     * @return the mount point
     */
    public Path mountPoint() {
        return mount.mountPoint();
    }

    /**
     * What the file system was mounted from.
     *
     * <pre>{@code
     * String device = UnixFiles.fileSystem(Path.of("/")).source();   // "/dev/sda1"
     * }</pre>
     *
     * @return the source: a device, a server's export, or a name such as {@code tmpfs}
     */
    public String source() {
        return mount.source();
    }

    /**
     * The file-system type.
     *
     * <pre>{@code
     * String type = UnixFiles.fileSystem(Path.of("/tmp")).type();   // "tmpfs"
     * }</pre>
     *
     * @return the type, {@code ext4} for example
     */
    public String type() {
        return mount.type();
    }

    /** The file system of the native's figures and texts. */
    static UnixFileSystem of(long[] figures, byte[][] texts) {
        return new UnixFileSystem(UnixMount.of(texts, 0), UnixMountFlag.ofBits(figures[0]), figures[1], figures[2],
                figures[3], figures[4], figures[5], figures[6], figures[7], figures[8], figures[9], figures[10]);
    }
}
