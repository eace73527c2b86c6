package com.kel.io.file.tool;

import com.kel.io.file.UnixFileType;
import com.kel.io.file.UnixFiles;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.LinkOption;
import java.time.Instant;
import java.time.LocalDateTime;
import java.time.ZoneId;
import java.time.ZoneOffset;
import java.util.List;

/**
 * {@code ventrix stat [-L] [-f] [-c FORMAT | --printf=FORMAT | --json] PATH...}: the status of each
 * path, from one status call per path on the bytes it was typed as (a symbolic link itself,
 * unless {@code -L}; a trailing slash asks for a directory, as the system takes it), shown as GNU stat shows it: its default layout, or a format of GNU stat's
 * directives ({@code %a %A %b %B %d %D %f %F %g %G %h %i %n %N %o %r %R %s %t %T %u %U %w %W %x
 * %X %y %Y %z %Z}, {@code %Hd %Ld %Hr %Lr}, with printf's flags, width and precision). A format
 * is bytes, as its output is: its text and every name go out as the bytes typed or read, and
 * widths and precisions count bytes. With {@code --json}, one JSON object per line instead.
 *
 * <p>With {@code -f}, the status of the file system holding each path instead, from one
 * {@code statfs} (which follows links, as GNU stat's does), in GNU stat's file-system layout or a
 * format of its file-system directives ({@code %a %b %c %d %f %i %l %n %s %S %t %T}); the type's
 * name ({@code %T}) is the one GNU stat gives the kernel's type number.
 */
final class StatCommand extends Command {

    @Override
    String name() {
        return "stat";
    }

    @Override
    String usage() {
        return "stat [-L] [-f] [-t | -c FORMAT | --printf=FORMAT | --json] PATH...";
    }

    @Override
    String help() {
        return "Shows the status of each PATH (a symbolic link itself), as GNU stat does.\n"
                + "  -L, --dereference  follow links\n"
                + "  -f, --file-system  the status of the file system holding each PATH instead\n"
                + "  -t, --terse  GNU stat's terse layout (-c's \"%n %s %b %f %u %g %D %i %h %t %T %X %Y %Z %W %o\",\n"
                + "              with -f \"%n %i %l %t %s %S %b %f %a %c %d\")\n"
                + "  -c, --format=FORMAT  FORMAT instead of the default, and a newline after each\n"
                + "      --printf=FORMAT  the same, with backslash escapes and no newline added\n"
                + "  --json  one JSON object per PATH and line:\n"
                + "          {\"path\", \"type\", \"permissions\", \"mode\" (octal text), \"modeValue\" (number),\n"
                + "           \"owner\", \"group\" (names, or the ids where the databases have none), \"uid\", \"gid\",\n"
                + "           \"size\", \"inode\", \"links\", \"accessTime\", \"modifyTime\", \"changeTime\",\n"
                + "           \"birthTime\" (ISO-8601 UTC texts to the nanosecond; null where unknown),\n"
                + "           \"link\" (the link's text, or null)}\n"
                + "FORMAT directives: %a %A %b %B %d %D %f %F %g %G %h %i %n %N %o %r %R %s %t %T\n"
                + "  %u %U %w %W %x %X %y %Y %z %Z, %Hd %Ld %Hr %Lr, %%; as GNU stat's.\n"
                + "With -f: %a %b %c %d %f (available, total and free blocks; total and free inodes),\n"
                + "  %i (id, hexadecimal) %l (longest name) %n %s %S (transfer and block sizes) %t %T (type\n"
                + "  in hexadecimal, as a name), %%; --json gives {\"path\", \"type\", \"blockSize\",\n"
                + "  \"fragmentSize\", \"blocks\", \"freeBlocks\", \"availableBlocks\", \"inodes\",\n"
                + "  \"freeInodes\", \"maxNameLength\", \"id\" (hexadecimal text)}.\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('L', "dereference"), Options.flag('f', "file-system"), Options.flag('t', "terse"),
                Options.required('c', "format"),
                Options.required('\0', "printf"), Options.flag('\0', "json"));
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        requireOperands(options, 1);
        LinkOption[] follow = options.has("dereference") ? new LinkOption[0]
                : new LinkOption[] {LinkOption.NOFOLLOW_LINKS};
        String format = options.value("format");
        String printf = options.value("printf");
        boolean json = options.has("json");
        if ((format != null ? 1 : 0) + (printf != null ? 1 : 0) + (json ? 1 : 0) > 1) {
            throw new Options.UsageException("--format, --printf and --json exclude each other");
        }
        if (options.has("terse") && format == null && printf == null && !json) {
            format = options.has("file-system") ? "%n %i %l %t %s %S %b %f %a %c %d" : TERSE;
        }
        StatFormat layout;
        try {
            layout = format != null ? StatFormat.parse(latin(formatBytes(format)) + "\n", true)
                    : printf != null ? StatFormat.parse(StatFormat.unescape(latin(formatBytes(printf)), err), false)
                    : null;
        } catch (IllegalArgumentException e) {
            throw new Options.UsageException(e.getMessage());
        }
        if (options.has("file-system")) {
            StatFormat fileSystemLayout = layout != null ? layout : StatFormat.FILE_SYSTEM;
            return forEachPath(options.operands, err, path -> {
                byte[] name = Names.bytes(path);
                long[] figures = fileSystem(name);
                if (json) {
                    out.println(FileSystemFormat.json(name, figures));
                    return;
                }
                byte[] text = fileSystemLayout.format(name,
                        FileSystemFormat.typeName(name, figures[CommandNatives.TYPE_NUMBER]), figures);
                out.write(text, 0, text.length);
            });
        }
        boolean dereference = options.has("dereference");
        return forEachPath(options.operands, err, path -> {
            byte[] name = Names.bytes(path);
            FileStatus status = FileStatus.of(name, dereference);
            if (json) {
                out.println(json(name, status));
                return;
            }
            StatFormat shown = layout != null ? layout : StatFormat.defaultFor(status);
            byte[] text = shown.format(name, status).getBytes(StandardCharsets.ISO_8859_1);
            out.write(text, 0, text.length);
        });
    }

    /** GNU stat's terse layout of a file's status. */
    private static final String TERSE = "%n %s %b %f %u %g %D %i %h %t %T %X %Y %Z %W %o";

    /** The bytes a format was typed as (a format is no name: a text of any bytes serves). */
    private static byte[] formatBytes(String format) {
        try {
            return Names.bytes(format);
        } catch (IOException e) {
            return format.getBytes(Names.CODESET);
        }
    }

    /** Bytes as the text of one char per byte, in which the formats are read and written. */
    static String latin(byte[] bytes) {
        return new String(bytes, StandardCharsets.ISO_8859_1);
    }

    /** A text in the locale's codeset as {@link #latin} bytes. */
    static String latin(String text) {
        return latin(text.getBytes(Names.CODESET));
    }

    /** The text of the symbolic link path, as bytes. */
    static byte[] linkText(byte[] path) throws IOException {
        int[] error = new int[1];
        byte[] text = CommandNatives.readLink(path, error);
        if (text == null) {
            throw new Failure.Error(error[0]);
        }
        return text;
    }

    /** The figures of the file system holding path, from one statfs (links followed). */
    private static long[] fileSystem(byte[] path) throws IOException {
        long[] figures = new long[CommandNatives.SPACE_FIGURES];
        int error = CommandNatives.space(path, figures);
        if (error != 0) {
            throw new Failure.Error(error);
        }
        return figures;
    }

    static String json(byte[] path, FileStatus status) throws IOException {
        String link = status.type() == UnixFileType.SYMBOLIC_LINK ? Names.text(linkText(path)) : null;
        return new Json().put("path", Names.text(path)).put("type", typeName(status.type()))
                .put("permissions", status.type().letter() + status.mode().toString())
                .put("mode", Modes.octal(status.mode().bits())).put("modeValue", status.mode().bits())
                .put("owner", status.ownerName().map(Names::text).orElse(Long.toString(status.uid())))
                .put("group", status.groupName().map(Names::text).orElse(Long.toString(status.gid())))
                .put("uid", status.uid()).put("gid", status.gid()).put("size", status.size())
                .putNumber("inode", Long.toUnsignedString(status.inode())).put("links", status.linkCount())
                .put("accessTime", status.lastAccessTime().toString())
                .put("modifyTime", status.lastModifiedTime().toString())
                .put("changeTime", status.statusChangeTime().toString())
                .put("birthTime", status.birthTime().map(Instant::toString).orElse(null)).put("link", link).toString();
    }

    private static String typeName(UnixFileType type) {
        switch (type) {
            case REGULAR_FILE: return "file";
            case DIRECTORY: return "directory";
            case SYMBOLIC_LINK: return "link";
            case CHARACTER_DEVICE: return "character-device";
            case BLOCK_DEVICE: return "block-device";
            case FIFO: return "fifo";
            case SOCKET: return "socket";
            default: return "unknown";
        }
    }

    /** A format of GNU stat's directives, read once and applied to each file. */
    static final class StatFormat {

        private static final String DEFAULT_HEAD = "  File: %N\n"
                + "  Size: %-10s\tBlocks: %-10b IO Block: %-6o %F\n";
        private static final String DEFAULT_TAIL = "Access: (%04a/%10.10A)  Uid: (%5u/%8U)   Gid: (%5g/%8G)\n"
                + "Access: %x\nModify: %y\nChange: %z\n Birth: %w\n";
        private static final StatFormat DEFAULT = parse(DEFAULT_HEAD
                + "Device: %Hd,%Ld\tInode: %-11i Links: %h\n" + DEFAULT_TAIL, false).literalNames();
        private static final StatFormat DEFAULT_DEVICE = parse(DEFAULT_HEAD
                + "Device: %Hd,%Ld\tInode: %-11i Links: %-5h Device type: %Hr,%Lr\n" + DEFAULT_TAIL, false).literalNames();
        /** GNU stat's layout of a file system's status. */
        static final StatFormat FILE_SYSTEM = parse("  File: \"%n\"\n"
                + "    ID: %-8i Namelen: %-7l Type: %T\n"
                + "Block size: %-10s Fundamental block size: %S\n"
                + "Blocks: Total: %-10b Free: %-10f Available: %a\n"
                + "Inodes: Total: %-10c Free: %d\n", false);

        /** Literal text and directives in turn: a String, or a Directive. */
        private final List<Object> parts;
        /** %N without quotes, as the default layout shows names. */
        private final boolean literalNames;

        private StatFormat(List<Object> parts, boolean literalNames) {
            this.parts = parts;
            this.literalNames = literalNames;
        }

        private StatFormat literalNames() {
            return new StatFormat(parts, true);
        }

        /** GNU stat's default layout for a file of this status (device files add their device type). */
        static StatFormat defaultFor(FileStatus status) {
            UnixFileType type = status.type();
            return type == UnixFileType.CHARACTER_DEVICE || type == UnixFileType.BLOCK_DEVICE ? DEFAULT_DEVICE : DEFAULT;
        }

        /** One directive: {@code %[flags][width][.precision][H|L]letter}. */
        private static final class Directive {
            final String flags;
            final int width;
            final int precision;  // -1: none
            final int precisionDigits;  // how many digits the precision was written with
            final char half;      // 'H', 'L' or '\0'
            final char letter;

            Directive(String flags, int width, int precision, int precisionDigits, char half, char letter) {
                this.flags = flags;
                this.width = width;
                this.precision = precision;
                this.precisionDigits = precisionDigits;
                this.half = half;
                this.letter = letter;
            }
        }

        /**
         * The format of text (one char per byte); with newline, its last char is the newline
         * that {@code -c} adds, which ends the format before any directive takes it.
         */
        static StatFormat parse(String text, boolean newline) {
            List<Object> parts = new java.util.ArrayList<>();
            StringBuilder literal = new StringBuilder();
            String format = newline ? text.substring(0, text.length() - 1) : text;
            int at = 0;
            while (at < format.length()) {
                char c = format.charAt(at++);
                if (c != '%' || at == format.length()) {
                    literal.append(c);
                    continue;
                }
                int start = at - 1;
                int flagsEnd = at;
                while (flagsEnd < format.length() && "-+ #0'".indexOf(format.charAt(flagsEnd)) >= 0) {
                    flagsEnd++;
                }
                String flags = format.substring(at, flagsEnd);
                at = flagsEnd;
                int width = 0;
                while (at < format.length() && Character.isDigit(format.charAt(at))) {
                    width = Math.min(width * 10 + (format.charAt(at++) - '0'), 100000);
                }
                int precision = -1;
                int precisionDigits = 0;
                if (at < format.length() && format.charAt(at) == '.') {
                    precision = 0;
                    for (at++; at < format.length() && Character.isDigit(format.charAt(at)); at++, precisionDigits++) {
                        precision = Math.min(precision * 10 + (format.charAt(at) - '0'), 100000);
                    }
                }
                char half = '\0';
                if (at < format.length() && (format.charAt(at) == 'H' || format.charAt(at) == 'L')) {
                    half = format.charAt(at++);
                    if (at == format.length() || "dr".indexOf(format.charAt(at)) < 0) {
                        // GNU stat: a half that no d or r follows is unknown, and what follows stands.
                        literal.append('?');
                        continue;
                    }
                }
                if (at == format.length()) {
                    literal.append(format, start, at);
                    break;
                }
                char letter = format.charAt(at++);
                if (letter == '%') {
                    if (at - start > 2) {
                        throw new IllegalArgumentException("'" + format.substring(start, at) + "': invalid directive");
                    }
                    literal.append('%');
                    continue;
                }
                if (literal.length() > 0) {
                    parts.add(literal.toString());
                    literal.setLength(0);
                }
                parts.add(new Directive(flags, width, precision, precisionDigits, half, letter));
            }
            if (newline) {
                literal.append('\n');
            }
            if (literal.length() > 0) {
                parts.add(literal.toString());
            }
            return new StatFormat(parts, false);
        }

        /** The format with the backslash escapes of {@code --printf} made into what they stand for. */
        static String unescape(String text, PrintStream err) {
            StringBuilder out = new StringBuilder();
            for (int at = 0; at < text.length(); at++) {
                char c = text.charAt(at);
                if (c != '\\') {
                    out.append(c);
                    continue;
                }
                if (at + 1 == text.length()) {
                    err.println("ventrix stat: warning: backslash at end of format");
                    out.append(c);
                    continue;
                }
                char e = text.charAt(++at);
                int simple = "abefnrtv\\\"".indexOf(e);
                if (simple >= 0) {
                    out.append("\u0007\b\u001b\f\n\r\t\u000b\\\"".charAt(simple));
                } else if (e >= '0' && e <= '7') {
                    int value = 0;
                    int end = Math.min(at + 3, text.length());
                    for (; at < end && text.charAt(at) >= '0' && text.charAt(at) <= '7'; at++) {
                        value = value * 8 + (text.charAt(at) - '0');
                    }
                    at--;
                    out.append((char) (value & 0xff));
                } else if (e == 'x' && at + 1 < text.length() && Character.digit(text.charAt(at + 1), 16) >= 0) {
                    int value = 0;
                    int end = Math.min(at + 3, text.length());
                    for (at++; at < end && Character.digit(text.charAt(at), 16) >= 0; at++) {
                        value = value * 16 + Character.digit(text.charAt(at), 16);
                    }
                    at--;
                    out.append((char) value);
                } else {
                    err.println("ventrix stat: warning: unrecognized escape '\\" + Names.text(new byte[] {(byte) e}) + "'");
                    out.append(e);
                }
            }
            return out.toString();
        }

        /** The bytes of this format for the file path of this status, one char per byte. */
        String format(byte[] path, FileStatus status) throws IOException {
            StringBuilder out = new StringBuilder();
            for (Object part : parts) {
                if (part instanceof String) {
                    out.append((String) part);
                } else {
                    expand((Directive) part, path, status, out);
                }
            }
            return out.toString();
        }

        /**
         * The bytes of this format for the file system of these figures (CommandNatives.space's)
         * and type name: the name as its bytes, as GNU stat writes it (and counts it for a width
         * or precision), the rest in the locale's codeset.
         */
        byte[] format(byte[] name, String typeName, long[] figures) {
            java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
            String byteName = new String(name, StandardCharsets.ISO_8859_1);
            for (Object part : parts) {
                if (part instanceof String) {
                    out.writeBytes(((String) part).getBytes(StandardCharsets.ISO_8859_1));
                    continue;
                }
                Directive d = (Directive) part;
                StringBuilder text = new StringBuilder();
                expandFileSystem(d, byteName, latin(typeName), figures, text);
                out.writeBytes(text.toString().getBytes(StandardCharsets.ISO_8859_1));
            }
            return out.toByteArray();
        }

        /**
         * A file-system directive, as GNU stat -f writes it: the block and free-inode counts
         * signed, the others unsigned; {@code %H} and {@code %L} mean nothing here ({@code ?}, and
         * the letter after them as it stands).
         */
        private static void expandFileSystem(Directive d, String name, String typeName, long[] f, StringBuilder out) {
            if (d.half != '\0') {
                out.append('?').append(d.letter);
                return;
            }
            switch (d.letter) {
                case 'a': signed(d, f[CommandNatives.AVAILABLE_BLOCKS], out); break;
                case 'b': signed(d, f[CommandNatives.BLOCKS], out); break;
                case 'c': unsigned(d, f[CommandNatives.INODES], 10, out); break;
                case 'd': signed(d, f[CommandNatives.FREE_INODES], out); break;
                case 'f': signed(d, f[CommandNatives.FREE_BLOCKS], out); break;
                case 'i': unsigned(d, f[CommandNatives.FILE_SYSTEM_ID], 16, out); break;
                case 'l': unsigned(d, f[CommandNatives.NAME_MAX], 10, out); break;
                case 'n': text(d, name, out); break;
                case 's': unsigned(d, f[CommandNatives.BLOCK_SIZE], 10, out); break;
                case 'S': unsigned(d, f[CommandNatives.FRAGMENT_SIZE], 10, out); break;
                case 't': unsigned(d, f[CommandNatives.TYPE_NUMBER], 16, out); break;
                case 'T': text(d, typeName, out); break;
                default: out.append('?'); break;
            }
        }

        private void expand(Directive d, byte[] path, FileStatus s, StringBuilder out) throws IOException {
            switch (d.letter) {
                case 'a': unsigned(d, s.mode().bits(), 8, out); break;
                case 'A': text(d, s.type().letter() + s.mode().toString(), out); break;
                case 'b': unsigned(d, s.blocks(), 10, out); break;
                case 'B': unsigned(d, 512, 10, out); break;
                case 'd': device(d, s.device(), s.deviceMajor(), s.deviceMinor(), out); break;
                case 'D': unsigned(d, s.device(), 16, out); break;
                case 'f': unsigned(d, s.modeWord(), 16, out); break;
                case 'F': text(d, typeWords(s), out); break;
                case 'g': unsigned(d, s.gid(), 10, out); break;
                case 'G': text(d, s.groupName().map(StatCommand::latin).orElse("UNKNOWN"), out); break;
                case 'h': unsigned(d, s.linkCount(), 10, out); break;
                case 'i': unsigned(d, s.inode(), 10, out); break;
                case 'n': text(d, latin(path), out); break;
                case 'N': text(d, quotedName(path, s), out); break;
                case 'o': unsigned(d, s.blockSize(), 10, out); break;
                case 'r': device(d, s.specialDevice(), s.specialDeviceMajor(), s.specialDeviceMinor(), out); break;
                case 'R': unsigned(d, s.specialDevice(), 16, out); break;
                case 's': signed(d, s.size(), out); break;
                case 't': unsigned(d, s.specialDeviceMajor(), 16, out); break;
                case 'T': unsigned(d, s.specialDeviceMinor(), 16, out); break;
                case 'u': unsigned(d, s.uid(), 10, out); break;
                case 'U': text(d, s.ownerName().map(StatCommand::latin).orElse("UNKNOWN"), out); break;
                case 'w': text(d, s.birthTime().map(StatFormat::humanTime).orElse("-"), out); break;
                case 'W': seconds(d, s.birthTime().orElse(Instant.EPOCH), out); break;
                case 'x': text(d, humanTime(s.lastAccessTime()), out); break;
                case 'X': seconds(d, s.lastAccessTime(), out); break;
                case 'y': text(d, humanTime(s.lastModifiedTime()), out); break;
                case 'Y': seconds(d, s.lastModifiedTime(), out); break;
                case 'z': text(d, humanTime(s.statusChangeTime()), out); break;
                case 'Z': seconds(d, s.statusChangeTime(), out); break;
                default: out.append('?'); break;
            }
        }

        private static String typeWords(FileStatus s) {
            return s.type() == UnixFileType.REGULAR_FILE && s.size() == 0 ? "regular empty file" : s.type().description();
        }

        /** %N: the name, and a link's text after it, as bytes; quoted as GNU stat quotes them but in the default layout. */
        private String quotedName(byte[] path, FileStatus s) throws IOException {
            String name = literalNames ? latin(path) : latin(Names.quote(path));
            if (s.type() != UnixFileType.SYMBOLIC_LINK) {
                return name;
            }
            byte[] target = linkText(path);
            return name + " -> " + (literalNames ? latin(target) : latin(Names.quote(target)));
        }

        /** {@code 2024-05-01 09:12:44.123456789 +0200}, in the JVM's time zone, as GNU stat shows a time. */
        static String humanTime(Instant time) {
            ZoneOffset offset = ZoneId.systemDefault().getRules().getOffset(time);
            LocalDateTime local = LocalDateTime.ofEpochSecond(time.getEpochSecond(), time.getNano(), offset);
            int offsetMinutes = offset.getTotalSeconds() / 60;
            int year = local.getYear();
            return (year < 0 ? "-" : "") + digits(Math.abs(year), 4) + "-" + digits(local.getMonthValue(), 2) + "-"
                    + digits(local.getDayOfMonth(), 2) + " " + digits(local.getHour(), 2) + ":"
                    + digits(local.getMinute(), 2) + ":" + digits(local.getSecond(), 2) + "."
                    + digits(local.getNano(), 9) + " " + (offsetMinutes < 0 ? "-" : "+")
                    + digits(Math.abs(offsetMinutes) / 60, 2) + digits(Math.abs(offsetMinutes) % 60, 2);
        }

        private static String digits(long value, int count) {
            String text = Long.toString(value);
            return text.length() >= count ? text : "0".repeat(count - text.length()) + text;
        }

        /** A device directive: the number, or its major (H) or minor (L) part. */
        private static void device(Directive d, long number, long major, long minor, StringBuilder out) {
            unsigned(d, d.half == 'H' ? major : d.half == 'L' ? minor : number, 10, out);
        }

        /**
         * Seconds since the epoch, as GNU stat writes them: whole seconds (rounded down) without a
         * precision or with 0; otherwise the time itself with that many digits of its fraction
         * (cut, not rounded; nine for a bare point), its sign before it (-0.500 half a second
         * before the epoch), and the flags' sign and zeros for the whole number.
         */
        private static void seconds(Directive d, Instant time, StringBuilder out) {
            long seconds = time.getEpochSecond();
            int precision = d.precision == 0 && d.precisionDigits == 0 ? 9 : d.precision;
            if (precision <= 0) {
                signed(d, seconds, out);
                return;
            }
            boolean negative = seconds < 0;
            long whole = seconds;
            long nanos = time.getNano();
            if (negative && nanos != 0) {
                whole = seconds + 1;
                nanos = 1_000_000_000L - nanos;
            }
            String fraction = digits(nanos, 9);
            fraction = precision <= 9 ? fraction.substring(0, precision) : fraction + "0".repeat(precision - 9);
            String sign = negative ? "-" : d.flags.indexOf('+') >= 0 ? "+" : d.flags.indexOf(' ') >= 0 ? " " : "";
            String number = Long.toUnsignedString(Math.abs(whole)) + "." + fraction;
            int fill = d.width - sign.length() - number.length();
            if (fill <= 0) {
                out.append(sign).append(number);
            } else if (d.flags.indexOf('-') >= 0) {
                out.append(sign).append(number).append(" ".repeat(fill));
            } else if (d.flags.indexOf('0') >= 0) {
                out.append(sign).append("0".repeat(fill)).append(number);
            } else {
                out.append(" ".repeat(fill)).append(sign).append(number);
            }
        }

        private static void unsigned(Directive d, long value, int radix, StringBuilder out) {
            String magnitude = radix == 8 ? Long.toOctalString(value) : radix == 16 ? Long.toHexString(value)
                    : Long.toUnsignedString(value);
            String prefix = "";
            if (d.flags.indexOf('#') >= 0 && radix == 16 && value != 0) {
                prefix = "0x";
            }
            magnitude = withPrecision(d, magnitude);
            if (d.flags.indexOf('#') >= 0 && radix == 8 && !magnitude.startsWith("0")) {
                magnitude = "0" + magnitude;
            }
            pad(d, prefix, magnitude, true, out);
        }

        private static void signed(Directive d, long value, StringBuilder out) {
            String sign = value < 0 ? "-" : d.flags.indexOf('+') >= 0 ? "+" : d.flags.indexOf(' ') >= 0 ? " " : "";
            String magnitude = value < 0 ? Long.toUnsignedString(-value) : Long.toString(value);
            pad(d, sign, withPrecision(d, magnitude), true, out);
        }

        private static String withPrecision(Directive d, String digits) {
            if (d.precision < 0) {
                return digits;
            }
            if (d.precision == 0 && digits.equals("0")) {
                return "";
            }
            return digits.length() >= d.precision ? digits : "0".repeat(d.precision - digits.length()) + digits;
        }

        private static void text(Directive d, String value, StringBuilder out) {
            String shown = d.precision >= 0 && value.length() > d.precision ? value.substring(0, d.precision) : value;
            pad(d, "", shown, false, out);
        }

        /** printf's padding: to the width, on the right with '-', with zeros after the prefix with '0'. */
        private static void pad(Directive d, String prefix, String body, boolean numeric, StringBuilder out) {
            int fill = d.width - prefix.length() - body.length();
            if (fill <= 0) {
                out.append(prefix).append(body);
            } else if (d.flags.indexOf('-') >= 0) {
                out.append(prefix).append(body).append(" ".repeat(fill));
            } else if (numeric && d.flags.indexOf('0') >= 0 && d.precision < 0) {
                out.append(prefix).append("0".repeat(fill)).append(body);
            } else {
                out.append(" ".repeat(fill)).append(prefix).append(body);
            }
        }
    }

    /** What stat -f shows of a file system beyond its figures. */
    static final class FileSystemFormat {

        private static final boolean LINUX = System.getProperty("os.name", "").startsWith("Linux");

        private FileSystemFormat() {}

        /**
         * The type's name: on Linux, GNU stat's name of the kernel's type number; elsewhere, where
         * the system names the type itself, the name of the path's mount.
         */
        static String typeName(byte[] path, long number) throws IOException {
            return LINUX ? FileSystemTypes.name(number) : UnixFiles.fileSystem(UnixFiles.pathOf(path)).type();
        }

        static String json(byte[] path, long[] f) throws IOException {
            return new Json().put("path", Names.text(path)).put("type", typeName(path, f[CommandNatives.TYPE_NUMBER]))
                    .put("blockSize", f[CommandNatives.BLOCK_SIZE]).put("fragmentSize", f[CommandNatives.FRAGMENT_SIZE])
                    .put("blocks", f[CommandNatives.BLOCKS]).put("freeBlocks", f[CommandNatives.FREE_BLOCKS])
                    .put("availableBlocks", f[CommandNatives.AVAILABLE_BLOCKS]).put("inodes", f[CommandNatives.INODES])
                    .put("freeInodes", f[CommandNatives.FREE_INODES]).put("maxNameLength", f[CommandNatives.NAME_MAX])
                    .put("id", Long.toHexString(f[CommandNatives.FILE_SYSTEM_ID])).toString();
        }
    }
}
