package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import com.kel.io.file.exception.AccessDeniedException;
import java.io.IOException;
import java.io.PrintStream;
import java.math.BigInteger;
import java.nio.file.FileStore;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * {@code ventrix df [-ahT] [--output=FIELDS] [--json] [PATH...]}: the space of every mounted file
 * system, or of the one holding each PATH, in the columns and figures of df(1).
 *
 * <p>Where each figure comes from: the mount points from the library, in the mount table's
 * order; Size from the library ({@code getFileSystemSize}); Used (every block less the free
 * blocks) and Avail (the blocks an unprivileged user may fill) from the JDK's {@link FileStore}
 * ({@code getUnallocatedSpace}, {@code getUsableSpace}), since the library's free figure means
 * one or the other depending on who asks; Use% = Used / (Used + Avail), rounded up, as df takes
 * it; Filesystem and Type from the kernel's mount table (/proc/self/mountinfo).
 *
 * <p>Without {@code -a}, as df: pseudo file systems and those of no size are left out, and of
 * several mounts of one device only one is shown (the one nearest the root).
 */
final class DfCommand extends Command {

    private static final String UNITS = "KMGTPE";
    private static final List<String> FIELDS = List.of("source", "fstype", "size", "used", "avail", "pcent", "file",
            "target");
    private static final List<String> INODE_FIELDS = List.of("itotal", "iused", "iavail", "ipcent");

    @Override
    String name() {
        return "df";
    }

    @Override
    String usage() {
        return "df [-ahT] [--output[=FIELDS]] [--json] [PATH...]";
    }

    @Override
    String help() {
        return "Shows the size, used and available space of every mounted file system, or of the one holding\n"
                + "each PATH, as df does (sizes in 1024-byte blocks, rounded up).\n"
                + "  -a, --all             also pseudo, empty and repeated file systems\n"
                + "  -h, --human-readable  sizes in powers of 1024 (1.5K, 252G)\n"
                + "  -T, --print-type      add the file system type\n"
                + "  --output[=FIELDS]     these columns, in this order: source, fstype, size, used, avail,\n"
                + "                        pcent, file, target (the inode fields are not available)\n"
                + "  --json                one JSON object per file system and line: {\"source\", \"type\",\n"
                + "                        \"size\", \"used\", \"avail\" (bytes), \"usePercent\" (number or null),\n"
                + "                        \"file\" (the PATH, or null), \"mountPoint\"}\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('a', "all"), Options.flag('h', "human-readable"), Options.flag('T', "print-type"),
                Options.valued("output"), Options.flag('\0', "json"));
    }

    /** One file system shown: what df prints of it. */
    static final class Row {
        MountTable.Entry mount;
        final String file;
        long size;
        long used;
        long avail;

        Row(MountTable.Entry mount, String file) {
            this.mount = mount;
            this.file = file;
        }
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        List<String> fields = fields(options);
        boolean all = options.has("all");
        List<String> paths = options.operands;
        String[] mountPoints;
        try {
            mountPoints = UnixVentrix.getMountedFileSystems();
        } catch (IOException e) {
            report(err, "mount table", e);
            return FAILED;
        }
        if (mountPoints == null) {
            err.println("ventrix: no file systems processed");
            return FAILED;
        }
        List<MountTable.Entry> mounts = MountTable.forMountPoints(mountPoints, MountTable.read());

        int status = OK;
        List<Row> rows = new ArrayList<>();
        if (paths.isEmpty()) {
            for (MountTable.Entry mount : all ? mounts : distinct(mounts)) {
                if (!all && mount.pseudo()) {
                    continue;
                }
                Row row = new Row(mount, null);
                try {
                    measure(row, mount.mountPoint);
                } catch (AccessDeniedException e) {
                    continue; // as df: a file system the user may not reach is passed over
                } catch (IOException e) {
                    report(err, mount.mountPoint, e);
                    status = FAILED;
                    continue;
                }
                if (all || row.size != 0) {
                    rows.add(row);
                }
            }
        } else {
            for (String path : paths) {
                try {
                    Row row = new Row(null, path);
                    measure(row, path); // first, for the library's account of a path it cannot reach
                    row.mount = mountOf(path, mounts);
                    rows.add(row);
                } catch (IOException e) {
                    report(err, path, e);
                    status = FAILED;
                }
            }
        }
        if (rows.isEmpty() && status == OK) {
            err.println("ventrix: no file systems processed");
            return FAILED;
        }
        if (options.has("json")) {
            for (Row row : rows) {
                out.println(json(row));
            }
        } else {
            print(rows, fields, options.has("human-readable"), options.has("output"), out);
        }
        return status;
    }

    /** The columns asked for: df's default ones, with -T the type, or those --output names. */
    private static List<String> fields(Options options) throws Options.UsageException {
        String output = options.value("output");
        if (output == null) {
            return options.has("print-type") ? List.of("source", "fstype", "size", "used", "avail", "pcent", "target")
                    : List.of("source", "size", "used", "avail", "pcent", "target");
        }
        if (options.has("print-type")) {
            throw new Options.UsageException("options -T and --output are mutually exclusive");
        }
        if (output.isEmpty()) {
            return FIELDS;
        }
        List<String> fields = new ArrayList<>();
        for (String field : output.split(",", -1)) {
            if (INODE_FIELDS.contains(field)) {
                throw new Options.UsageException("field '" + field + "' is not available: the inode counts are not known");
            }
            if (!FIELDS.contains(field)) {
                throw new Options.UsageException("'" + field + "': not a valid field for --output");
            }
            if (fields.contains(field)) {
                throw new Options.UsageException("option --output: field '" + field + "' used more than once");
            }
            fields.add(field);
        }
        return fields;
    }

    /** Size from the library; Used and Avail from the JDK's view of the same file system. */
    private static void measure(Row row, String path) throws IOException {
        row.size = UnixVentrix.getFileSystemSize(path);
        FileStore store;
        try {
            store = Files.getFileStore(Path.of(path));
        } catch (InvalidPathException e) {
            throw new Failure.Error(e.getMessage());
        }
        row.used = row.size - store.getUnallocatedSpace();
        row.avail = store.getUsableSpace();
    }

    /**
     * The mounts df shows without -a: of several mounts of one device (bind mounts, a file system
     * mounted twice) the one nearest the root of the directory tree and of the device, a real
     * device's name before another, and a mount hidden under a later one at the same place
     * replaced by it.
     */
    static List<MountTable.Entry> distinct(List<MountTable.Entry> mounts) {
        Map<Object, MountTable.Entry> byDevice = new LinkedHashMap<>();
        Map<MountTable.Entry, Integer> order = new HashMap<>();
        for (int i = 0; i < mounts.size(); i++) {
            MountTable.Entry mount = mounts.get(i);
            Object device = mount.pseudo() ? null : device(mount.mountPoint);
            if (device == null) {
                device = "entry " + i; // its own row, as df keeps it
            }
            MountTable.Entry seen = byDevice.get(device);
            if (seen == null) {
                byDevice.put(device, mount);
                order.put(mount, i);
                continue;
            }
            boolean nearerRoot = seen.mountPoint.length() > mount.mountPoint.length();
            boolean sourceBelowRoot = seen.root != null && mount.root != null && seen.root.length() < mount.root.length();
            if ((mount.source.contains("/") && !seen.source.contains("/"))
                    || (nearerRoot && !sourceBelowRoot)
                    || (!seen.source.equals(mount.source) && seen.mountPoint.equals(mount.mountPoint))) {
                byDevice.put(device, mount);
                order.remove(seen);
                order.put(mount, i);
            }
        }
        List<MountTable.Entry> kept = new ArrayList<>(order.keySet());
        kept.sort((a, b) -> Integer.compare(order.get(a), order.get(b)));
        return kept;
    }

    /** The device number of the file system at path, null when it cannot be read. */
    private static Object device(String path) {
        try {
            return Files.getAttribute(Path.of(path), "unix:dev");
        } catch (IOException | RuntimeException e) {
            return null;
        }
    }

    /**
     * The mount holding path, as df finds it: the longest mount point that leads its real path
     * (a real file system before a pseudo one), when that mount point is on the path's device;
     * else the last mount of that device.
     */
    static MountTable.Entry mountOf(String path, List<MountTable.Entry> mounts) throws IOException {
        Path real;
        try {
            real = Path.of(path).toRealPath();
        } catch (InvalidPathException e) {
            throw new Failure.Error(e.getMessage());
        }
        String resolved = real.toString();
        Object device = device(resolved);
        MountTable.Entry best = null;
        for (MountTable.Entry mount : mounts) {
            String point = mount.mountPoint;
            boolean leads = point.equals("/") || (resolved.startsWith(point)
                    && (resolved.length() == point.length() || resolved.charAt(point.length()) == '/'));
            if (leads && (best == null || best.pseudo() || !mount.pseudo())
                    && point.length() >= best(best)) {
                best = mount;
            }
        }
        if (best != null && device != null && !device.equals(device(best.mountPoint))) {
            best = null;
        }
        for (int i = mounts.size() - 1; best == null && i >= 0; i--) {
            if (device != null && device.equals(device(mounts.get(i).mountPoint))) {
                best = mounts.get(i);
            }
        }
        return best != null ? best : new MountTable.Entry("-", "-", "-", null);
    }

    private static int best(MountTable.Entry best) {
        return best == null ? 0 : best.mountPoint.length();
    }

    private static String json(Row row) {
        String pcent = usePercent(row.used, row.avail);
        return new Json().put("source", row.mount.source).put("type", row.mount.type).put("size", row.size)
                .put("used", row.used).put("avail", row.avail).putNumber("usePercent", pcent)
                .put("file", row.file).put("mountPoint", row.mount.mountPoint).toString();
    }

    /** Prints the rows as df does: left-aligned names, right-aligned figures, widths to fit. */
    private static void print(List<Row> rows, List<String> fields, boolean human, boolean output, PrintStream out) {
        List<String[]> table = new ArrayList<>();
        String[] header = new String[fields.size()];
        for (int i = 0; i < header.length; i++) {
            header[i] = header(fields.get(i), human, output);
        }
        table.add(header);
        for (Row row : rows) {
            String[] cells = new String[fields.size()];
            for (int i = 0; i < cells.length; i++) {
                cells[i] = cell(row, fields.get(i), human);
            }
            table.add(cells);
        }
        int[] widths = new int[fields.size()];
        for (int i = 0; i < widths.length; i++) {
            widths[i] = minimumWidth(fields.get(i));
            for (String[] cells : table) {
                widths[i] = Math.max(widths[i], cells[i].length());
            }
        }
        for (String[] cells : table) {
            StringBuilder line = new StringBuilder();
            for (int i = 0; i < cells.length; i++) {
                if (i > 0) {
                    line.append(' ');
                }
                String pad = " ".repeat(widths[i] - cells[i].length());
                boolean left = List.of("source", "fstype", "file", "target").contains(fields.get(i));
                boolean lastColumn = i == cells.length - 1;
                line.append(left ? cells[i] + (lastColumn ? "" : pad) : pad + cells[i]);
            }
            out.println(line);
        }
    }

    private static String header(String field, boolean human, boolean output) {
        switch (field) {
            case "source": return "Filesystem";
            case "fstype": return "Type";
            case "size": return human ? "Size" : "1K-blocks";
            case "used": return "Used";
            case "avail": return human || output ? "Avail" : "Available";
            case "pcent": return "Use%";
            case "file": return "File";
            default: return "Mounted on";
        }
    }

    private static int minimumWidth(String field) {
        switch (field) {
            case "source": return 14;
            case "fstype": case "pcent": return 4;
            case "size": case "used": case "avail": return 5;
            default: return 0;
        }
    }

    private static String cell(Row row, String field, boolean human) {
        switch (field) {
            case "source": return row.mount.source;
            case "fstype": return row.mount.type;
            case "size": return amount(row.size, human);
            case "used": return amount(row.used, human);
            case "avail": return amount(row.avail, human);
            case "pcent": String pcent = usePercent(row.used, row.avail); return pcent != null ? pcent + "%" : "-";
            case "file": return row.file != null ? row.file : "-";
            default: return row.mount.mountPoint;
        }
    }

    /** A byte count as df prints it: 1024-byte blocks rounded up, or with -h as df -h rounds it. */
    static String amount(long bytes, boolean human) {
        return human ? humanReadable(bytes) : Long.toString(ceilDiv(BigInteger.valueOf(bytes), BigInteger.valueOf(1024)));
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

    /** Used / (Used + Avail) in percent, rounded up, as df takes it; null when both are 0. */
    static String usePercent(long used, long avail) {
        BigInteger total = BigInteger.valueOf(used).add(BigInteger.valueOf(avail));
        if (total.signum() <= 0) {
            return null;
        }
        return Long.toString(ceilDiv(BigInteger.valueOf(used).multiply(BigInteger.valueOf(100)), total));
    }

    private static long ceilDiv(BigInteger dividend, BigInteger divisor) {
        BigInteger[] quotient = dividend.divideAndRemainder(divisor);
        return quotient[0].add(quotient[1].signum() > 0 ? BigInteger.ONE : BigInteger.ZERO).longValueExact();
    }
}
