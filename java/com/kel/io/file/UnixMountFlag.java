package com.kel.io.file;

import java.util.Collections;
import java.util.EnumSet;
import java.util.Set;

/**
 * A flag a file system is mounted with: what the kernel enforces for every file on it, whatever
 * the files' own modes say. {@link UnixFileSystem#flags()} gives them as the file system itself
 * reports them ({@code statfs}); {@link UnixMount#flags()} as its options text names them.
 *
 * <pre>{@code
 * Set<UnixMountFlag> flags = UnixFiles.fileSystem(Path.of("/tmp")).flags();
 * if (flags.contains(UnixMountFlag.NO_EXEC)) {
 *     // a program written there cannot be run, whatever its mode
 * }
 * }</pre>
 */
public enum UnixMountFlag {
    /** {@code ro}: nothing on it can be written. */
    READ_ONLY("ro"),
    /** {@code nosuid}: set-user-ID and set-group-ID bits give no privilege. */
    NO_SET_ID("nosuid"),
    /** {@code nodev}: device files on it cannot be opened. */
    NO_DEVICES("nodev"),
    /** {@code noexec}: no file on it can be executed. */
    NO_EXEC("noexec"),
    /** {@code sync}: every write reaches the device before the call returns. */
    SYNCHRONOUS("sync"),
    /** {@code mand}: mandatory locks are honoured (Linux before 5.15). */
    MANDATORY_LOCKS("mand"),
    /** {@code noatime}: reading a file does not change its access time. */
    NO_ACCESS_TIME("noatime"),
    /** {@code nodiratime}: reading a directory does not change its access time. */
    NO_DIRECTORY_ACCESS_TIME("nodiratime"),
    /** {@code relatime}: the access time changes only when older than the modification or a day. */
    RELATIVE_ACCESS_TIME("relatime"),
    /** {@code nosymfollow}: symbolic links on it are not followed in path lookups (Linux 5.10 and later). */
    NO_SYMBOLIC_LINK_FOLLOW("nosymfollow");

    private static final UnixMountFlag[] ALL = values();

    private final String option;

    UnixMountFlag(String option) {
        this.option = option;
    }

    /**
     * The word of the options text that names this flag.
     *
     * <pre>{@code
     * UnixMountFlag.NO_EXEC.option();   // "noexec"
     * }</pre>
     *
     * @return the option word, {@code "noexec"} for example
     */
    public String option() {
        return option;
    }

    /** The flags of the library's bits: bit n for the flag of ordinal n. */
    static Set<UnixMountFlag> ofBits(long bits) {
        EnumSet<UnixMountFlag> flags = EnumSet.noneOf(UnixMountFlag.class);
        for (UnixMountFlag flag : ALL) {
            if ((bits & (1L << flag.ordinal())) != 0) {
                flags.add(flag);
            }
        }
        return Collections.unmodifiableSet(flags);
    }

    /** The flags the words of a comma-separated options text name. */
    static Set<UnixMountFlag> ofOptions(String options) {
        EnumSet<UnixMountFlag> flags = EnumSet.noneOf(UnixMountFlag.class);
        for (String word : options.split(",")) {
            for (UnixMountFlag flag : ALL) {
                if (flag.option.equals(word)) {
                    flags.add(flag);
                }
            }
        }
        return Collections.unmodifiableSet(flags);
    }
}
