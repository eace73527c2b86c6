package com.kel.io.file.tool;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.math.BigInteger;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * {@code ventrix df [-ahilPT] [-t TYPE] [-x TYPE] [--output=FIELDS] [--total] [--json] [PATH...]}:
 * the space or the inodes of every mounted file system, or of the one holding each PATH, in the
 * columns and figures of df(1).
 *
 * <p>Where each figure comes from: the mounts, their sources, types, roots and devices from the
 * library's mount table ({@link CommandNatives#mountTable}: {@code /proc/self/mountinfo} on
 * Linux, read once, names as bytes); Size, Used (every block less the free blocks) and
 * Avail (the blocks an unprivileged user may fill) from one {@code statfs} of the mount point,
 * which gives both free figures to every user; Use% = Used / (Used + Avail), rounded up, as df
 * takes it. Inodes, IUsed and IFree (df's names: the inodes, those taken, the free ones) come
 * from the same call, IUse% as Use%. Mounts are matched by device, in one pass: the cost grows
 * with the table, linearly.
 *
 * <p>Without {@code -a}, as df: pseudo file systems and those of no size are left out, and of
 * several mounts of one device only one is shown (the one nearest the root). {@code -t}, {@code -x}
 * and {@code -l} leave out mounts by their type or as remote ones (df's test: a source holding a
 * colon, an SMB share, a type of a network file system), the PATHs' mounts too.
 */
final class DfCommand extends Command {

    private static final String UNITS = "KMGTPE";
    /** Every field of --output, in the order of a bare --output. */
    private static final List<String> FIELDS = List.of("source", "fstype", "itotal", "iused", "iavail", "ipcent",
            "size", "used", "avail", "pcent", "file", "target");

    /** The kinds of header df writes: which caption each column has. */
    private enum Layout { DEFAULT, HUMAN, INODES, POSIX, OUTPUT }

    @Override
    String name() {
        return "df";
    }

    @Override
    String usage() {
        return "df [-ahHikPT] [-B SIZE] [-t TYPE] [-x TYPE] [--output[=FIELDS]] [--total] [--json] [PATH...]";
    }

    @Override
    String help() {
        return "Shows the size, used and available space of every mounted file system, or of the one holding\n"
                + "each PATH, as df does (sizes in 1024-byte blocks, rounded up).\n"
                + "  -a, --all             also pseudo, empty and repeated file systems\n"
                + "  -B, --block-size=SIZE sizes in units of SIZE (4096, 1M = 1048576, 1MB = 1000000,\n"
                + "                        K alone: 1024 with the unit written after each figure)\n"
                + "  -h, --human-readable  sizes in powers of 1024 (1.5K, 252G)\n"
                + "  -H, --si              sizes in powers of 1000 (1.6k, 271G)\n"
                + "  -k                    sizes in 1024-byte blocks (the default)\n"
                + "  -i, --inodes          the inodes instead of the blocks\n"
                + "  -l, --local           only local file systems\n"
                + "  -P, --portability     the POSIX layout\n"
                + "  -t, --type=TYPE       only file systems of type TYPE (repeatable)\n"
                + "  -T, --print-type      add the file system type\n"
                + "  -x, --exclude-type=TYPE  no file systems of type TYPE (repeatable)\n"
                + "  --output[=FIELDS]     these columns, in this order: source, fstype, itotal, iused,\n"
                + "                        iavail, ipcent, size, used, avail, pcent, file, target\n"
                + "  --total               a last row of the sums\n"
                + "  --json                one JSON object per file system and line: {\"source\", \"type\",\n"
                + "                        \"size\", \"used\", \"avail\" (bytes), \"usePercent\" (number or null),\n"
                + "                        \"inodes\", \"inodesUsed\", \"inodesFree\", \"inodesUsePercent\",\n"
                + "                        \"file\" (the PATH, or null), \"mountPoint\"}\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('a', "all"), Options.flag('h', "human-readable"), Options.flag('H', "si"),
                Options.flag('k', "kibibytes"), Options.required('B', "block-size"), Options.flag('i', "inodes"),
                Options.flag('l', "local"), Options.flag('P', "portability"), Options.required('t', "type"),
                Options.flag('T', "print-type"), Options.required('x', "exclude-type"), Options.valued("output"),
                Options.flag('\0', "total"), Options.flag('\0', "json"));
    }

    /** The types df counts as pseudo file systems and hides without -a. */
    private static final Set<String> PSEUDO = Set.of("autofs", "proc", "subfs", "debugfs", "devpts", "fusectl",
            "fuse.portal", "mqueue", "rpc_pipefs", "sysfs", "devfs", "kernfs", "ignore", "none");

    /**
     * One mount of the table, as df reads it.
     *
     * @param device the device as {@code MAJOR:MINOR} ({@code "0:52"}), {@code ""} where unknown
     * @param root the directory of its file system mounted there
     * @param mountPoint where it is mounted
     * @param type the file system type, {@code "ext4"}
     * @param source what is mounted, {@code "/dev/vda1"}
     */
    record Mount(String device, byte[] root, byte[] mountPoint, String type, byte[] source) {}

    /** A mount of which nothing is known but its place. */
    private static final byte[] UNKNOWN = {'-'};

    /** One file system shown: what df prints of it. */
    static final class Row {
        Mount mount;
        final byte[] file;
        long size;
        long used;
        long avail;
        long inodes;
        long inodesFree;
        /** A file system mounted over by another at the same place: its figures are not to be had. */
        boolean hidden;

        Row(Mount mount, byte[] file) {
            this.mount = mount;
            this.file = file;
        }
    }

    /** The types of network file systems df counts as remote whatever their source. */
    private static final Set<String> REMOTE = Set.of("acfs", "afs", "coda", "auristorfs", "fhgfs", "gpfs", "ibrix",
            "ocfs2", "vxfs");

    private static boolean pseudo(Mount mount) {
        return PSEUDO.contains(mount.type());
    }

    /**
     * Whether df counts a mount as remote: a source holding a colon ({@code host:/export}), an SMB
     * share ({@code //host/share}), a network file system's type, or autofs's {@code -hosts}.
     */
    static boolean remote(Mount mount) {
        byte[] source = mount.source();
        boolean share = source.length > 1 && source[0] == '/' && source[1] == '/'
                && Set.of("smbfs", "smb3", "cifs").contains(mount.type());
        return contains(source, ':') || share || REMOTE.contains(mount.type())
                || Arrays.equals(source, "-hosts".getBytes(StandardCharsets.US_ASCII));
    }

    /** The mounts -t, -x and -l leave in: of a type asked for (any without -t), not excluded, local with -l. */
    private static final class Selection {
        final List<String> types;
        final List<String> excluded;
        final boolean localOnly;

        Selection(Options options) {
            types = options.values("type");
            excluded = options.values("exclude-type");
            localOnly = options.has("local");
        }

        boolean shows(Mount mount) {
            return (types.isEmpty() || types.contains(mount.type())) && !excluded.contains(mount.type())
                    && !(localOnly && remote(mount));
        }
    }

    /**
     * How figures are written: with -h (powers of 1024) or -H (of 1000) scaled to fit, else in
     * blocks of size bytes, rounded up, with the unit after each figure when SIZE was a unit
     * alone ({@code -BK}). The last of -h, -H, -B and -k given decides, as df takes them.
     */
    record Units(boolean human, int base, long size, String suffix) {
        static final Units KIBIBYTES = new Units(false, 1024, 1024, "");

        static Units of(Options options) throws Options.UsageException {
            String last = options.last("human-readable", "si", "block-size", "kibibytes");
            if (last == null || last.equals("kibibytes")) {
                return KIBIBYTES;
            }
            if (!last.equals("block-size")) {
                return new Units(true, last.equals("si") ? 1000 : 1024, 1, "");
            }
            String text = options.value("block-size");
            int digits = 0;
            while (digits < text.length() && text.charAt(digits) >= '0' && text.charAt(digits) <= '9') {
                digits++;
            }
            String unit = text.substring(digits);
            int power = unit.isEmpty() ? 0 : "KMGTPE".indexOf(Character.toUpperCase(unit.charAt(0))) + 1;
            String rest = unit.isEmpty() ? "" : unit.substring(1);
            boolean known = unit.isEmpty() || (power > 0 && (unit.charAt(0) != 'k' || power == 1)
                    && (rest.isEmpty() || rest.equals("B") || rest.equals("iB")));
            BigInteger size;
            try {
                size = (digits == 0 ? BigInteger.ONE : new BigInteger(text.substring(0, digits)))
                        .multiply(BigInteger.valueOf(rest.equals("B") ? 1000 : 1024).pow(power));
            } catch (NumberFormatException e) {
                size = BigInteger.ZERO;
            }
            if (!known || (digits == 0 && unit.isEmpty()) || size.signum() <= 0 || size.bitLength() > 62) {
                throw new Options.UsageException("invalid -B argument '" + text + "'");
            }
            String suffix = digits == 0 ? (power == 1 && rest.equals("B") ? "kB" : unit.charAt(0) == 'k' ? "K" + rest : unit) : "";
            return new Units(false, 1024, size.longValueExact(), suffix);
        }

        /** The caption of the size column: {@code 1K-blocks}, {@code 4K-blocks}, {@code 1kB-blocks}, with -P {@code 1024-blocks}. */
        String caption(boolean posix) {
            if (posix) {
                return size + "-blocks";
            }
            // The base that writes the size exactly with the larger unit, as df's caption prefers it.
            long q1000 = size;
            long q1024 = size;
            boolean by1000;
            boolean by1024;
            do {
                by1000 = q1000 % 1000 == 0;
                q1000 /= 1000;
                by1024 = q1024 % 1024 == 0;
                q1024 /= 1024;
            } while (by1000 && by1024);
            int base = by1024 && !by1000 ? 1024 : 1000;
            long value = size;
            int power = 0;
            while (value % base == 0 && power < 6) {
                value /= base;
                power++;
            }
            String unit = power == 0 ? "B" : base == 1024 ? String.valueOf("KMGTPE".charAt(power - 1))
                    : "kMGTPE".charAt(power - 1) + "B";
            return value + unit + "-blocks";
        }
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        Units units = Units.of(options);
        Layout layout = layout(options, units);
        List<String> fields = fields(options, layout);
        boolean all = options.has("all");
        Selection selection = new Selection(options);
        for (String type : selection.types) {
            if (selection.excluded.contains(type)) {
                err.println("ventrix: file system type '" + type + "' both selected and excluded");
                return FAILED;
            }
        }
        List<Mount> mounts;
        try {
            mounts = mounts();
        } catch (IOException e) {
            report(err, "mount table", e);
            return FAILED;
        }
        int status = OK;
        List<Row> rows = new ArrayList<>();
        if (options.operands.isEmpty()) {
            for (Mount mount : all ? mounts : distinct(mounts, selection)) {
                if ((!all && pseudo(mount)) || !selection.shows(mount)) {
                    continue;
                }
                Row row = new Row(mount, null);
                int error = measure(row, mount.mountPoint());
                row.hidden = error == 0 && hidden(mount, mounts);
                if (error == Failure.EACCES) {
                    continue; // as df: a file system the user may not reach is passed over
                } else if (error != 0) {
                    report(err, mount.mountPoint(), new Failure.Error(error));
                    status = FAILED;
                    continue;
                }
                if (all || row.size != 0) {
                    rows.add(row);
                }
            }
        } else {
            for (String path : options.operands) {
                try {
                    byte[] file = Names.bytes(path);
                    Row row = new Row(null, file);
                    row.mount = mountOf(file, mounts);
                    // A device node that is mounted stands for the file system mounted from it.
                    int error = measure(row, row.mount.mountPoint() != UNKNOWN ? row.mount.mountPoint() : file);
                    if (error != 0) {
                        throw new Failure.Error(error);
                    }
                    if (selection.shows(row.mount)) {
                        rows.add(row);
                    }
                } catch (IOException e) {
                    report(err, path, e);
                    status = FAILED;
                }
            }
        }
        if (rows.isEmpty()) {
            if (status == OK) {
                err.println("ventrix: no file systems processed");
            }
            return FAILED;
        }
        if (options.has("total")) {
            rows.add(total(rows, fields.contains("source")));
        }
        if (options.has("json")) {
            for (Row row : rows) {
                out.println(json(row));
            }
        } else {
            print(rows, fields, units, layout, out);
        }
        return status;
    }

    /**
     * The mount table, read once, from the library, every name as its bytes; empty where the
     * system has none (no {@code /proc}).
     */
    private static List<Mount> mounts() throws IOException {
        int[] error = new int[1];
        byte[][] fields = CommandNatives.mountTable(error);
        if (fields == null) {
            if (error[0] == Failure.ENOENT) {
                return List.of();
            }
            throw new Failure.Error(error[0]);
        }
        List<Mount> mounts = new ArrayList<>(fields.length / CommandNatives.MOUNT_FIELDS);
        for (int at = 0; at + CommandNatives.MOUNT_FIELDS <= fields.length; at += CommandNatives.MOUNT_FIELDS) {
            mounts.add(new Mount(new String(fields[at + CommandNatives.MOUNT_DEVICE], StandardCharsets.US_ASCII),
                    fields[at + CommandNatives.MOUNT_ROOT], fields[at + CommandNatives.MOUNT_POINT],
                    new String(fields[at + CommandNatives.MOUNT_TYPE], StandardCharsets.UTF_8),
                    fields[at + CommandNatives.MOUNT_SOURCE]));
        }
        return mounts;
    }

    /**
     * Which header df writes: that of --output or -i (which exclude each other and -P), else
     * with -h human-readable captions, else with -P the POSIX ones, else the default.
     */
    private static Layout layout(Options options, Units units) throws Options.UsageException {
        boolean output = options.value("output") != null;
        if (output && options.has("inodes")) {
            throw new Options.UsageException("options -i and --output are mutually exclusive");
        }
        if (output && options.has("portability")) {
            throw new Options.UsageException("options -P and --output are mutually exclusive");
        }
        if (output && options.has("print-type")) {
            throw new Options.UsageException("options -T and --output are mutually exclusive");
        }
        return output ? Layout.OUTPUT : options.has("inodes") ? Layout.INODES
                : units.human() ? Layout.HUMAN
                : options.has("portability") ? Layout.POSIX : Layout.DEFAULT;
    }

    /** The columns asked for: df's default ones (inodes' with -i), with -T the type, or those --output names. */
    private static List<String> fields(Options options, Layout layout) throws Options.UsageException {
        if (layout != Layout.OUTPUT) {
            List<String> fields = new ArrayList<>(List.of("source"));
            if (options.has("print-type")) {
                fields.add("fstype");
            }
            fields.addAll(layout == Layout.INODES ? List.of("itotal", "iused", "iavail", "ipcent")
                    : List.of("size", "used", "avail", "pcent"));
            fields.add("target");
            return fields;
        }
        String output = options.value("output");
        if (output.isEmpty()) {
            return FIELDS;
        }
        List<String> fields = new ArrayList<>();
        for (String field : output.split(",", -1)) {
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

    /** Size, Used, Avail and the inodes of the file system holding path, from one statfs; 0 or errno. */
    private static int measure(Row row, byte[] path) {
        long[] figures = new long[CommandNatives.FREE_INODES + 1];
        int error = CommandNatives.space(path, figures);
        row.size = figures[CommandNatives.TOTAL];
        row.used = figures[CommandNatives.TOTAL] - figures[CommandNatives.FREE];
        row.avail = figures[CommandNatives.AVAILABLE];
        row.inodes = figures[CommandNatives.INODES];
        row.inodesFree = figures[CommandNatives.FREE_INODES];
        return error;
    }

    /**
     * df's last row under --total: the sums of the rows shown, named "total", with "-" for the
     * type, the file, and the mount point (which is named "total" instead when no source is shown).
     */
    private static Row total(List<Row> rows, boolean sourceShown) {
        byte[] dash = {'-'};
        byte[] total = "total".getBytes(StandardCharsets.US_ASCII);
        Row sum = new Row(new Mount("", dash, sourceShown ? dash : total, "-", total), dash);
        for (Row row : rows) {
            if (row.hidden) {
                continue;
            }
            sum.size += row.size;
            sum.used += row.used;
            sum.avail += row.avail;
            sum.inodes += row.inodes;
            sum.inodesFree += row.inodesFree;
        }
        return sum;
    }

    /**
     * The mounts df shows without -a, in one pass over the table: of several mounts of one
     * device (bind mounts, a file system mounted twice) the one nearest the root of the
     * directory tree and of the device, a real device's name before another, and a mount
     * hidden under a later one at the same place replaced by it. Pseudo file systems and those
     * the selection leaves out each keep their own row.
     */
    private static List<Mount> distinct(List<Mount> mounts, Selection selection) {
        Map<Object, Integer> byDevice = new HashMap<>();
        Mount[] kept = new Mount[mounts.size()];
        for (int i = 0; i < mounts.size(); i++) {
            Mount mount = mounts.get(i);
            // A mount left out is not looked at (a remote one could hang), nor stands for another.
            Object device = pseudo(mount) || !selection.shows(mount) ? null : deviceAt(mount.mountPoint());
            if (device == null) {
                device = i; // its own row, as df keeps it
            }
            Integer at = byDevice.get(device);
            if (at == null) {
                byDevice.put(device, i);
                kept[i] = mount;
                continue;
            }
            Mount seen = kept[at];
            boolean nearerRoot = seen.mountPoint().length > mount.mountPoint().length;
            boolean sourceBelowRoot = seen.root().length < mount.root().length;
            if ((contains(mount.source(), '/') && !contains(seen.source(), '/'))
                    || (nearerRoot && !sourceBelowRoot)
                    || (!Arrays.equals(seen.source(), mount.source())
                            && Arrays.equals(seen.mountPoint(), mount.mountPoint()))) {
                kept[at] = null;
                kept[i] = mount;
                byDevice.put(device, i);
            }
        }
        List<Mount> shown = new ArrayList<>();
        for (Mount mount : kept) {
            if (mount != null) {
                shown.add(mount);
            }
        }
        return shown;
    }

    /**
     * Whether another file system, mounted on top of this one at its place, answers for it, as
     * df tells: the place shows another device, and the mount of that device has another source
     * (a file system mounted again from the same source is shown with the figures the place
     * gives). df shows the figures and type of such a mount as "-" and sums nothing of it.
     */
    private static boolean hidden(Mount mount, List<Mount> mounts) {
        String seen = mount.device().isEmpty() ? null : deviceAt(mount.mountPoint());
        if (seen == null || seen.equals(mount.device())) {
            return false;
        }
        for (int i = mounts.size() - 1; i >= 0; i--) {
            if (mounts.get(i).device().equals(seen)) {
                return !Arrays.equals(mounts.get(i).source(), mount.source());
            }
        }
        return true;
    }

    /**
     * The device of the file system seen at a mount point, as df reads it (a mount hidden under
     * a later one at the same place has the later one's); null when it cannot be read.
     */
    private static String deviceAt(byte[] mountPoint) {
        long[] facts = new long[CommandNatives.STATUS_SLOTS];
        return CommandNatives.status(CommandNatives.WORKING_DIRECTORY, mountPoint, true, facts) == 0
                ? device(facts[CommandNatives.DEVICE]) : null;
    }

    private static boolean contains(byte[] bytes, char c) {
        for (byte b : bytes) {
            if (b == c) {
                return true;
            }
        }
        return false;
    }

    /** {@code MAJOR:MINOR} of a device number as Linux encodes it, as the mount table writes it. */
    static String device(long dev) {
        long major = ((dev >>> 8) & 0xfff) | ((dev >>> 32) & ~0xfffL);
        long minor = (dev & 0xff) | ((dev >>> 12) & ~0xffL);
        return major + ":" + minor;
    }

    /**
     * The mount holding path, as df finds it: for a block device that is mounted, the mount
     * from it; else the longest mount point that leads its real path (a real file system before
     * a pseudo one), when that mount is of the path's device; else the last mount of that
     * device; else a mount of which only the place is unknown.
     */
    static Mount mountOf(byte[] file, List<Mount> mounts) throws IOException {
        long[] facts = new long[CommandNatives.STATUS_SLOTS];
        int error = CommandNatives.status(CommandNatives.WORKING_DIRECTORY, file, true, facts);
        if (error != 0) {
            throw new Failure.Error(error);
        }
        int[] failure = new int[1];
        byte[] resolved = CommandNatives.realPath(file, failure);
        if (resolved == null) {
            throw new Failure.Error(failure[0]);
        }
        if ((facts[CommandNatives.MODE] & 0170000) == 0060000) {
            for (int i = mounts.size() - 1; i >= 0; i--) {
                if (Arrays.equals(mounts.get(i).source(), resolved)) {
                    return mounts.get(i);
                }
            }
        }
        String device = device(facts[CommandNatives.DEVICE]);
        Mount best = null;
        for (Mount mount : mounts) {
            if (leads(mount.mountPoint(), resolved) && (best == null || pseudo(best) || !pseudo(mount))
                    && mount.mountPoint().length >= (best == null ? 0 : best.mountPoint().length)) {
                best = mount;
            }
        }
        if (best != null && !best.device().isEmpty() && !best.device().equals(device)) {
            best = null;
        }
        for (int i = mounts.size() - 1; best == null && i >= 0; i--) {
            if (mounts.get(i).device().equals(device)) {
                best = mounts.get(i);
            }
        }
        return best != null ? best : new Mount("", UNKNOWN, UNKNOWN, "-", UNKNOWN);
    }

    /** Whether the mount point is path or a directory above it. */
    private static boolean leads(byte[] point, byte[] path) {
        if (point.length == 1 && point[0] == '/') {
            return true;
        }
        if (point.length > path.length || (point.length < path.length && path[point.length] != '/')) {
            return false;
        }
        return Arrays.equals(point, 0, point.length, path, 0, point.length);
    }

    private static String json(Row row) {
        String pcent = row.hidden ? null : usePercent(row.used, row.avail);
        String inodesPcent = row.hidden ? null : usePercent(row.inodes - row.inodesFree, row.inodesFree);
        return new Json().put("source", Names.text(row.mount.source())).put("type", row.mount.type())
                .putNumber("size", known(row, row.size)).putNumber("used", known(row, row.used))
                .putNumber("avail", known(row, row.avail)).putNumber("usePercent", pcent)
                .putNumber("inodes", known(row, row.inodes)).putNumber("inodesUsed", known(row, row.inodes - row.inodesFree))
                .putNumber("inodesFree", known(row, row.inodesFree)).putNumber("inodesUsePercent", inodesPcent)
                .put("file", row.file != null ? Names.text(row.file) : null)
                .put("mountPoint", Names.text(row.mount.mountPoint())).toString();
    }

    /**
     * Prints the rows as df does: left-aligned names, right-aligned figures, widths to fit.
     * Names are written as their bytes, a control character as {@code ?} (df 9.1's way: a
     * newline in a mount point never splits a row).
     */
    /** A figure's digits, null (JSON's null) for a file system mounted over. */
    private static String known(Row row, long figure) {
        return row.hidden ? null : Long.toString(figure);
    }

    private static void print(List<Row> rows, List<String> fields, Units units, Layout layout, PrintStream out) {
        List<byte[][]> table = new ArrayList<>();
        byte[][] header = new byte[fields.size()][];
        for (int i = 0; i < header.length; i++) {
            header[i] = header(fields.get(i), units, layout).getBytes(StandardCharsets.US_ASCII);
        }
        table.add(header);
        for (Row row : rows) {
            byte[][] cells = new byte[fields.size()][];
            for (int i = 0; i < cells.length; i++) {
                cells[i] = cell(row, fields.get(i), units);
            }
            table.add(cells);
        }
        int[] widths = new int[fields.size()];
        for (int i = 0; i < widths.length; i++) {
            widths[i] = minimumWidth(fields.get(i));
            for (byte[][] cells : table) {
                widths[i] = Math.max(widths[i], width(cells[i]));
            }
        }
        ByteArrayOutputStream line = new ByteArrayOutputStream();
        for (byte[][] cells : table) {
            line.reset();
            for (int i = 0; i < cells.length; i++) {
                if (i > 0) {
                    line.write(' ');
                }
                int width = width(cells[i]);
                byte[] pad = " ".repeat(width == 0 && cells[i].length > 0 ? 0 : widths[i] - width)
                        .getBytes(StandardCharsets.US_ASCII);
                boolean left = List.of("source", "fstype", "file", "target").contains(fields.get(i));
                boolean lastColumn = i == cells.length - 1;
                if (!left) {
                    line.writeBytes(pad);
                }
                line.writeBytes(cells[i]);
                if (left && !lastColumn) {
                    line.writeBytes(pad);
                }
            }
            line.write('\n');
            out.write(line.toByteArray(), 0, line.size());
        }
    }

    /**
     * The columns a cell takes, as df counts them: a character of the locale's codeset each (a
     * byte each in the C locale); a cell that is no text in the codeset is written unpadded,
     * and counts as 0.
     */
    private static int width(byte[] cell) {
        if (Names.CODESET.equals(StandardCharsets.US_ASCII)) {
            return cell.length;
        }
        try {
            String text = Names.CODESET.newDecoder().decode(ByteBuffer.wrap(cell)).toString();
            return text.codePointCount(0, text.length());
        } catch (CharacterCodingException e) {
            return 0;
        }
    }

    private static String header(String field, Units units, Layout layout) {
        switch (field) {
            case "source": return "Filesystem";
            case "fstype": return "Type";
            case "itotal": return "Inodes";
            case "iused": return "IUsed";
            case "iavail": return "IFree";
            case "ipcent": return "IUse%";
            case "size": return units.human() ? "Size" : units.caption(layout == Layout.POSIX);
            case "used": return "Used";
            case "avail": return layout == Layout.DEFAULT || layout == Layout.POSIX ? "Available" : "Avail";
            case "pcent": return layout == Layout.POSIX ? "Capacity" : "Use%";
            case "file": return "File";
            default: return "Mounted on";
        }
    }

    private static int minimumWidth(String field) {
        switch (field) {
            case "source": return 14;
            case "fstype": case "pcent": case "ipcent": return 4;
            case "size": case "used": case "avail": case "itotal": case "iused": case "iavail": return 5;
            default: return 0;
        }
    }

    private static byte[] cell(Row row, String field, Units units) {
        switch (field) {
            case "source": return shown(row.mount.source());
            case "fstype": return row.hidden ? UNKNOWN : shown(row.mount.type().getBytes(StandardCharsets.UTF_8));
            case "file": return row.file != null ? shown(row.file) : UNKNOWN;
            case "target": return shown(row.mount.mountPoint());
            default: return (row.hidden ? "-" : figure(row, field, units)).getBytes(StandardCharsets.US_ASCII);
        }
    }

    private static String figure(Row row, String field, Units units) {
        switch (field) {
            case "size": return amount(row.size, units);
            case "used": return amount(row.used, units);
            case "avail": return amount(row.avail, units);
            case "itotal": return count(row.inodes, units);
            case "iused": return count(row.inodes - row.inodesFree, units);
            case "iavail": return count(row.inodesFree, units);
            case "ipcent": return percent(usePercent(row.inodes - row.inodesFree, row.inodesFree));
            default: return percent(usePercent(row.used, row.avail));
        }
    }

    private static String percent(String pcent) {
        return pcent != null ? pcent + "%" : "-";
    }

    /** An inode count as df prints it: all digits, or with -h as sizes are rounded, without a unit of bytes. */
    static String count(long inodes, Units units) {
        return units.human() ? humanReadable(inodes, units.base()) : Long.toString(inodes);
    }

    /** A name's bytes with each control character as {@code ?}. */
    private static byte[] shown(byte[] name) {
        byte[] shown = name.clone();
        for (int i = 0; i < shown.length; i++) {
            if ((shown[i] & 0xff) < 0x20 || shown[i] == 0x7f) {
                shown[i] = '?';
            }
        }
        return shown;
    }

    /** A byte count as df prints it: blocks of the unit's size rounded up, or with -h or -H as df rounds it. */
    static String amount(long bytes, Units units) {
        return units.human() ? humanReadable(bytes, units.base())
                : ceilDiv(BigInteger.valueOf(bytes), BigInteger.valueOf(units.size())) + units.suffix();
    }

    /**
     * Bytes in the largest power of 1024 that keeps the figure below 1024, rounded up: with one
     * decimal below 10 ({@code 1.5K}), whole above ({@code 15K}); below 1024 bytes, all digits.
     */
    static String humanReadable(long bytes, int base) {
        if (bytes < base) {
            return Long.toString(bytes);
        }
        BigInteger value = BigInteger.valueOf(bytes);
        BigInteger step = BigInteger.valueOf(base);
        for (int exponent = 1; ; exponent++) {
            boolean largest = exponent == UNITS.length();
            BigInteger unit = step.pow(exponent);
            if (!largest && value.compareTo(unit.multiply(step)) >= 0) {
                continue;
            }
            // With -H a thousand is "k", as df writes it; the other units alike in both.
            char suffix = base == 1000 && exponent == 1 ? 'k' : UNITS.charAt(exponent - 1);
            long tenths = ceilDiv(value.multiply(BigInteger.TEN), unit);
            if (tenths < 100) {
                return tenths / 10 + "." + tenths % 10 + suffix;
            }
            long whole = ceilDiv(value, unit);
            if (whole < base || largest) {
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
