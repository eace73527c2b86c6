package com.kel.io.file;

import java.nio.file.Path;
import java.util.Collections;
import java.util.EnumSet;
import java.util.Set;

/**
 * One mount of the system's mount table: where a file system is mounted, what it was mounted
 * from, its type, its flags and its options as the table writes them.
 *
 * <p>On Linux the options are the text of {@code /proc/self/mounts}, its escapes decoded: read-only
 * or not, the mount's own flags ({@code rw,nosuid,relatime}), then its file system's options
 * ({@code size=1024k,mode=755}); on
 * macOS, which keeps no options text, the library writes the words of the mount's flags
 * ({@code ro,nosuid,local,journaled}).
 *
 * <pre>{@code
 * for (UnixMount mount : UnixFiles.mounts()) {
 *     if (mount.flags().contains(UnixMountFlag.NO_EXEC)) {
 *         System.out.println(mount.mountPoint() + " (" + mount.type() + ") is noexec");
 *     }
 * }
 * }</pre>
 *
 * @param mountPoint where the file system is mounted: the Path of the very bytes the system
 *                   names it by, even where they are no text in the file-name charset
 * @param source     what it was mounted from: a device, a server's export, or a name such as
 *                   {@code tmpfs}
 * @param type       the file-system type, {@code ext4} for example
 * @param flags      the flags its options name
 * @param options    its options, comma-separated
 */
public record UnixMount(Path mountPoint, String source, String type, Set<UnixMountFlag> flags, String options) {

    /**
     * A mount of the given parts.
     *
     * <pre>{@code
     * UnixMount mount = new UnixMount(Path.of("/tmp"), "tmpfs", "tmpfs",
     *         Set.of(UnixMountFlag.NO_SET_ID), "rw,nosuid");
     * }</pre>
     *
     * @param mountPoint where the file system is mounted
     * @param source     what it was mounted from
     * @param type       the file-system type
     * @param flags      its flags
     * @param options    its options, comma-separated
     */
    public UnixMount {
        flags = Collections.unmodifiableSet(
                flags.isEmpty() ? EnumSet.noneOf(UnixMountFlag.class) : EnumSet.copyOf(flags));
    }

    /**
     * A mount of the table's texts from index at, each the bytes the system gave: mount point,
     * source, type, options. The mount point becomes the Path of exactly its bytes, so that it
     * reaches that very directory whatever they are; the others are texts, decoded as the JDK
     * decodes a file name.
     */
    static UnixMount of(byte[][] texts, int at) {
        String options = text(texts[at + 3]);
        return new UnixMount(PathBytes.toPath(texts[at]), text(texts[at + 1]), text(texts[at + 2]),
                UnixMountFlag.ofOptions(options), options);
    }

    private static String text(byte[] bytes) {
        return new String(bytes, PathBytes.charset());
    }
}
