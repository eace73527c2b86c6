package com.kel.io.file.internal;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * This process's mount table as Linux lists it in {@code /proc/self/mountinfo}, read once, its
 * names kept as the bytes the kernel has (a mount point need not be text in any codeset), the
 * kernel's octal escapes ({@code \040} for a space) undone. The one reader of that table for
 * the library's Java classes.
 *
 * <pre>{@code
 * for (MountInfo.Mount mount : MountInfo.read()) {
 *     System.out.println(mount.device() + " " + new String(mount.mountPoint()));
 * }
 * }</pre>
 */
public final class MountInfo {

    private static final Path TABLE = Path.of("/proc/self/mountinfo");

    private MountInfo() {}

    /**
     * One line of the table: {@code ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...]
     * - TYPE SOURCE SUPER-OPTIONS}.
     *
     * @param device the device as {@code MAJOR:MINOR}, {@code "0:52"}
     * @param root the root of the mount within its file system
     * @param mountPoint where it is mounted
     * @param options the mount's own options, {@code "rw,noexec,relatime"}
     * @param type the file system type, {@code "ext4"}
     * @param source what is mounted, {@code "/dev/vda1"}
     */
    public record Mount(String device, byte[] root, byte[] mountPoint, String options, String type, byte[] source) {

        /**
         * Whether the mount's own options hold option.
         *
         * @param option an option such as {@code "noexec"}
         * @return true when it is among them
         */
        public boolean hasOption(String option) {
            return Arrays.asList(options.split(",")).contains(option);
        }
    }

    /**
     * The table of this process; empty where there is none (not Linux).
     *
     * @return the mounts in the table's order
     * @throws IOException when the table is there but cannot be read
     */
    public static List<Mount> read() throws IOException {
        byte[] table;
        try {
            table = Files.readAllBytes(TABLE);
        } catch (NoSuchFileException e) {
            return List.of();
        }
        return parse(table);
    }

    /**
     * The mounts of a table in the format of {@code /proc/PID/mountinfo}; a line that does not
     * have that form is passed over.
     *
     * @param table the table's bytes
     * @return the mounts in the table's order
     */
    public static List<Mount> parse(byte[] table) {
        List<Mount> mounts = new ArrayList<>();
        int start = 0;
        for (int i = 0; i <= table.length; i++) {
            if (i == table.length || table[i] == '\n') {
                Mount mount = line(Arrays.copyOfRange(table, start, i));
                if (mount != null) {
                    mounts.add(mount);
                }
                start = i + 1;
            }
        }
        return mounts;
    }

    private static Mount line(byte[] line) {
        List<byte[]> fields = new ArrayList<>();
        int start = 0;
        for (int i = 0; i <= line.length; i++) {
            if (i == line.length || line[i] == ' ') {
                fields.add(Arrays.copyOfRange(line, start, i));
                start = i + 1;
            }
        }
        int dash = -1;
        for (int i = 6; i < fields.size() && dash < 0; i++) {
            if (Arrays.equals(fields.get(i), new byte[] {'-'})) {
                dash = i;
            }
        }
        if (dash < 0 || dash + 2 >= fields.size()) {
            return null;
        }
        return new Mount(text(fields.get(2)), unescape(fields.get(3)), unescape(fields.get(4)), text(fields.get(5)),
                text(unescape(fields.get(dash + 1))), unescape(fields.get(dash + 2)));
    }

    private static String text(byte[] field) {
        return new String(field, StandardCharsets.UTF_8);
    }

    /**
     * A field with the kernel's octal escapes undone: {@code \040} a space, {@code \011} a tab,
     * {@code \012} a newline, {@code \134} a backslash.
     *
     * @param field a field as the table has it, {@code "a\\040b"}
     * @return its bytes, {@code "a b"}
     */
    public static byte[] unescape(byte[] field) {
        ByteArrayOutputStream out = new ByteArrayOutputStream(field.length);
        for (int i = 0; i < field.length; i++) {
            if (field[i] == '\\' && i + 3 < field.length && octal(field, i + 1)) {
                out.write((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0'));
                i += 3;
            } else {
                out.write(field[i]);
            }
        }
        return out.toByteArray();
    }

    private static boolean octal(byte[] field, int at) {
        for (int i = at; i < at + 3; i++) {
            if (field[i] < '0' || field[i] > '7') {
                return false;
            }
        }
        return true;
    }
}
