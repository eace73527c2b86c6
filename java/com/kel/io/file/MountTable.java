package com.kel.io.file;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Whether a directory lies on a file system mounted {@code noexec}, where the dynamic loader
 * cannot map a library (a hardened {@code /tmp} often is). Read from this process's own
 * {@code /proc/self/mountinfo}, so that a private mount namespace is seen as the process sees it.
 */
final class MountTable {

    private static final Path MOUNT_INFO = Paths.get("/proc/self/mountinfo");

    private MountTable() {}

    /** True when the mount holding {@code directory} (a real path) says {@code noexec}. */
    static boolean isNoexec(Path directory) {
        String table;
        try {
            table = new String(Files.readAllBytes(MOUNT_INFO), StandardCharsets.UTF_8);
        } catch (IOException | SecurityException e) {
            // No mount table (not Linux): the load itself will tell.
            return false;
        }
        return isNoexec(table, directory);
    }

    /**
     * True when, in the mount table {@code mountInfo} (the format of {@code /proc/PID/mountinfo}),
     * the mount that holds {@code directory} carries the {@code noexec} option. The deepest mount
     * point containing the path holds it; of two mounts on one point, the later one is on top.
     */
    static boolean isNoexec(String mountInfo, Path directory) {
        int deepest = -1;
        boolean noexec = false;
        for (String line : mountInfo.split("\n")) {
            String[] fields = line.split(" ");
            if (fields.length < 6) {
                continue;
            }
            Path mountPoint = Paths.get(unescape(fields[4]));
            int depth = mountPoint.getNameCount();
            if (directory.startsWith(mountPoint) && depth >= deepest) {
                deepest = depth;
                noexec = hasOption(fields[5], "noexec");
            }
        }
        return noexec;
    }

    private static boolean hasOption(String options, String option) {
        for (String each : options.split(",")) {
            if (each.equals(option)) {
                return true;
            }
        }
        return false;
    }

    /** Undoes the kernel's octal escapes of space, tab, newline and backslash ({@code \040}). */
    private static String unescape(String field) {
        StringBuilder out = new StringBuilder(field.length());
        for (int i = 0; i < field.length(); i++) {
            char c = field.charAt(i);
            if (c == '\\' && isOctal(field, i + 1)) {
                out.append((char) Integer.parseInt(field.substring(i + 1, i + 4), 8));
                i += 3;
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    private static boolean isOctal(String field, int at) {
        if (at + 3 > field.length()) {
            return false;
        }
        for (int i = at; i < at + 3; i++) {
            if (field.charAt(i) < '0' || field.charAt(i) > '7') {
                return false;
            }
        }
        return true;
    }
}
