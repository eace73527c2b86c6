package com.kel.io.file.loader;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Whether a directory lies on a file system mounted {@code noexec}, where the dynamic loader
 * cannot map a library (a hardened {@code /tmp} often is): asked only to explain a load that
 * failed, so it cannot ask the library, and reads this process's own mount table,
 * {@code /proc/self/mountinfo}, itself: only the mount points and the mounts' own options, so
 * that a private mount namespace is seen as the process sees it. Everything else reads the
 * table through the library. Compared as bytes: a mount point that the locale's codeset cannot
 * decode is still just a name.
 */
final class MountTable {

    private static final Path TABLE = Path.of("/proc/self/mountinfo");

    /** Of a line of the table, what the explanation needs: where the mount is, and its own options. */
    private record Mount(byte[] mountPoint, List<String> options) {}

    private MountTable() {}

    /** True when the mount holding {@code directory} (a real path) says {@code noexec}. */
    static boolean isNoexec(Path directory) {
        byte[] table;
        try {
            table = Files.readAllBytes(TABLE);
        } catch (IOException | SecurityException e) {
            // No mount table to explain by (not Linux, or not readable).
            return false;
        }
        return isNoexec(table, directory.toString().getBytes(fileNameCharset()));
    }

    /** The charset in which the JDK writes file names: the locale's codeset. */
    private static Charset fileNameCharset() {
        try {
            return Charset.forName(System.getProperty("sun.jnu.encoding", "UTF-8"));
        } catch (IllegalArgumentException e) {
            return StandardCharsets.UTF_8;
        }
    }

    /**
     * True when, of a table in the format of {@code /proc/PID/mountinfo} (as its bytes), the mount
     * that holds {@code directory} (the bytes of a real path) carries the {@code noexec} option.
     * The deepest mount point containing the path holds it; of two mounts on one point, the later
     * one is on top.
     */
    static boolean isNoexec(byte[] mountInfo, byte[] directory) {
        int deepest = -1;
        boolean noexec = false;
        for (Mount mount : parse(mountInfo)) {
            byte[] mountPoint = mount.mountPoint();
            if (contains(mountPoint, directory) && depth(mountPoint) >= deepest) {
                deepest = depth(mountPoint);
                noexec = mount.options().contains("noexec");
            }
        }
        return noexec;
    }

    /**
     * The mounts of the table, in its order: of each line {@code ID PARENT MAJOR:MINOR ROOT
     * MOUNT-POINT OPTIONS ...}, fields separated by one blank each, the fifth and the sixth; a
     * line without them is passed over.
     */
    private static List<Mount> parse(byte[] table) {
        List<Mount> mounts = new ArrayList<>();
        int start = 0;
        for (int i = 0; i <= table.length; i++) {
            if (i == table.length || table[i] == '\n') {
                List<byte[]> fields = fields(Arrays.copyOfRange(table, start, i), 6);
                if (fields.size() == 6) {
                    mounts.add(new Mount(unescape(fields.get(4)),
                            List.of(new String(fields.get(5), StandardCharsets.UTF_8).split(","))));
                }
                start = i + 1;
            }
        }
        return mounts;
    }

    /** The first {@code count} blank-separated fields of a line (fewer where it has fewer). */
    private static List<byte[]> fields(byte[] line, int count) {
        List<byte[]> fields = new ArrayList<>(count);
        int start = 0;
        for (int i = 0; i <= line.length && fields.size() < count; i++) {
            if (i == line.length || line[i] == ' ') {
                fields.add(Arrays.copyOfRange(line, start, i));
                start = i + 1;
            }
        }
        return fields;
    }

    /**
     * A field with the kernel's escapes undone, once: {@code \040} a space, {@code \011} a tab,
     * {@code \012} a newline, {@code \134} a backslash; any other backslash stays.
     */
    private static byte[] unescape(byte[] field) {
        ByteArrayOutputStream out = new ByteArrayOutputStream(field.length);
        for (int i = 0; i < field.length; i++) {
            int escaped = i + 3 < field.length && field[i] == '\\' ? escaped(field, i + 1) : -1;
            if (escaped >= 0) {
                out.write(escaped);
                i += 3;
            } else {
                out.write(field[i]);
            }
        }
        return out.toByteArray();
    }

    /** The byte the three digits at {@code at} stand for, of the four the kernel writes; -1 for others. */
    private static int escaped(byte[] field, int at) {
        String digits = new String(field, at, 3, StandardCharsets.US_ASCII);
        switch (digits) {
            case "040": return ' ';
            case "011": return '\t';
            case "012": return '\n';
            case "134": return '\\';
            default: return -1;
        }
    }

    /** Whether {@code directory} is {@code mountPoint} or lies below it. */
    private static boolean contains(byte[] mountPoint, byte[] directory) {
        int length = mountPoint.length;
        if (length == 1 && mountPoint[0] == '/') {
            return directory.length > 0 && directory[0] == '/';
        }
        return directory.length >= length && Arrays.equals(directory, 0, length, mountPoint, 0, length)
                && (directory.length == length || directory[length] == '/');
    }

    /** The number of names in an absolute path: 0 for "/". */
    private static int depth(byte[] path) {
        int names = 0;
        for (int i = 0; i < path.length; i++) {
            if (path[i] != '/' && (i == 0 || path[i - 1] == '/')) {
                names++;
            }
        }
        return names;
    }
}
