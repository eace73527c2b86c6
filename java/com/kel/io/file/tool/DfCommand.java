package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.io.PrintStream;
import java.math.BigInteger;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * {@code ventrix df [-h] [PATH...]}: the size, used and free space of every mounted file system,
 * in the mount table's order, or of the file system holding each PATH, as {@code df} shows them:
 * in bytes, or with {@code -h} in powers of 1024 ({@code 4.0K}, {@code 12G}), rounded up.
 *
 * <p>Free is what the caller may fill: every free block for the superuser, the blocks available
 * to unprivileged users for anyone else. Used is size less free, Use% used over size, rounded up.
 */
final class DfCommand implements Command {

    private static final String[] HEADER = {"Size", "Used", "Free", "Use%", "Mounted on"};
    private static final String UNITS = "KMGTPE";

    @Override
    public String usage() {
        return "df [-h] [PATH...]";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        boolean human = false;
        int first = 0;
        for (; first < args.length && args[first].startsWith("-") && !args[first].equals("-"); first++) {
            if (args[first].equals("--")) {
                first++;
                break;
            }
            if (!args[first].equals("-h")) {
                err.println("ventrix df: unknown option '" + args[first] + "'");
                err.println("usage: ventrix " + usage());
                return 2;
            }
            human = true;
        }

        List<String> paths = new ArrayList<>(List.of(args).subList(first, args.length));
        boolean everyFileSystem = paths.isEmpty();
        String[] mounts;
        try {
            mounts = UnixVentrix.getMountedFileSystems();
        } catch (IOException e) {
            if (everyFileSystem) {
                err.println("ventrix df: " + e.getMessage());
                return 1;
            }
            mounts = null; // each path is then shown as given
        }
        if (everyFileSystem) {
            if (mounts == null) {
                err.println("ventrix df: no mounted file system is known");
                return 1;
            }
            paths.addAll(List.of(mounts));
        }

        List<String[]> rows = new ArrayList<>();
        rows.add(HEADER);
        int status = 0;
        for (String path : paths) {
            try {
                long size = UnixVentrix.getFileSystemSize(path);
                long free = UnixVentrix.getFreeSpace(path);
                long used = Math.max(0, size - free);
                rows.add(new String[] {
                    amount(size, human), amount(used, human), amount(free, human), usePercent(used, size),
                    everyFileSystem ? path : mountPointOf(path, mounts)
                });
            } catch (IOException e) {
                err.println("ventrix df: " + path + ": " + e.getMessage());
                status = 1;
            }
        }
        print(rows, out);
        return status;
    }

    /** Byte count as printed: all digits, or as {@code df -h} rounds it. */
    static String amount(long bytes, boolean human) {
        return human ? humanReadable(bytes) : Long.toString(bytes);
    }

    /**
     * Bytes in the largest power of 1024 that keeps the figure below 1024, rounded up: with one
     * decimal below 10 ({@code 1.5K}), whole above ({@code 15K}); below 1024 bytes, all digits.
     */
    static String humanReadable(long bytes) {
        if (bytes < 1024) {
            return Long.toString(bytes);
        }
        BigInteger value = BigInteger.valueOf(bytes);
        for (int exponent = 1; ; exponent++) {
            boolean largest = exponent == UNITS.length();
            BigInteger unit = BigInteger.ONE.shiftLeft(10 * exponent);
            if (!largest && value.compareTo(unit.shiftLeft(10)) >= 0) {
                continue;
            }
            char suffix = UNITS.charAt(exponent - 1);
            long tenths = ceilDiv(value.multiply(BigInteger.TEN), unit);
            if (tenths < 100) {
                return tenths / 10 + "." + tenths % 10 + suffix;
            }
            long whole = ceilDiv(value, unit);
            if (whole < 1024 || largest) {
                return Long.toString(whole) + suffix;
            }
            // Rounded up to 1024 of this unit: 1.0 of the next one.
        }
    }

    /** Used over size in percent, rounded up; "-" for a file system of no size. */
    static String usePercent(long used, long size) {
        if (size <= 0) {
            return "-";
        }
        return ceilDiv(BigInteger.valueOf(used).multiply(BigInteger.valueOf(100)), BigInteger.valueOf(size)) + "%";
    }

    private static long ceilDiv(BigInteger dividend, BigInteger divisor) {
        BigInteger[] quotient = dividend.divideAndRemainder(divisor);
        return quotient[0].add(quotient[1].signum() > 0 ? BigInteger.ONE : BigInteger.ZERO).longValueExact();
    }

    /**
     * The mount point under which path lies: the longest one that is a leading part of its real
     * path, the later of equal ones (a later mount hides an earlier one). The path itself when
     * it cannot be resolved or no mount point is known.
     */
    static String mountPointOf(String path, String[] mounts) {
        if (mounts == null) {
            return path;
        }
        Path real;
        try {
            real = Paths.get(path).toRealPath();
        } catch (IOException | InvalidPathException e) {
            return path;
        }
        String best = null;
        for (String mount : mounts) {
            Path mountPath;
            try {
                mountPath = Paths.get(mount);
            } catch (InvalidPathException e) {
                continue;
            }
            if (mountPath.isAbsolute() && real.startsWith(mountPath)
                    && (best == null || mountPath.getNameCount() >= Paths.get(best).getNameCount())) {
                best = mount;
            }
        }
        return best != null ? best : path;
    }

    /** Columns right-aligned to their widest cell, the mount point left as it is. */
    private static void print(List<String[]> rows, PrintStream out) {
        int[] widths = new int[HEADER.length - 1];
        for (String[] row : rows) {
            for (int i = 0; i < widths.length; i++) {
                widths[i] = Math.max(widths[i], row[i].length());
            }
        }
        for (String[] row : rows) {
            StringBuilder line = new StringBuilder();
            for (int i = 0; i < widths.length; i++) {
                line.append(" ".repeat(widths[i] - row[i].length())).append(row[i]).append(' ');
            }
            out.println(line.append(row[widths.length]));
        }
    }
}
