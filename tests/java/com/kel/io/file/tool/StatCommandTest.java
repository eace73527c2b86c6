package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.ServerSocketChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** {@code ventrix stat} side by side with GNU stat on every kind of path. */
class StatCommandTest {

    @TempDir Path dir;

    private final List<String> paths = new ArrayList<>();

    /** Files of every type, every special bit, owners with and without names, links. */
    @BeforeEach
    void fixtures() throws IOException {
        int[] modes = {0640, 04755, 04644, 02755, 02745, 01777, 01666, 07000, 0, 0777};
        for (int mode : modes) {
            paths.add(Fixtures.file(dir, "file" + Integer.toOctalString(mode), mode).toString());
            paths.add(Fixtures.directory(dir, "dir" + Integer.toOctalString(mode), mode).toString());
        }
        Path owned = Fixtures.file(dir, "owned", 0644);
        Fixtures.run("chown", "daemon:mail", owned.toString());
        Path nameless = Fixtures.file(dir, "nameless", 0644);
        Fixtures.run("chown", "4242:4243", nameless.toString());
        Path far = Fixtures.file(dir, "far", 0644);
        Fixtures.run("chown", "4294967294:4294967294", far.toString());
        Path link = Files.createSymbolicLink(dir.resolve("link"), Path.of("owned"));
        Fixtures.run("chown", "-h", "nobody:nogroup", link.toString());
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), Path.of("nowhere/at all"));
        Fixtures.run("mkfifo", dir.resolve("fifo").toString());
        try (ServerSocketChannel socket = ServerSocketChannel.open(StandardProtocolFamily.UNIX)) {
            socket.bind(UnixDomainSocketAddress.of(dir.resolve("socket")));
        }
        paths.addAll(List.of(owned.toString(), nameless.toString(), far.toString(), link.toString(), dangling.toString(),
                dir.resolve("fifo").toString(), dir.resolve("socket").toString()));
        Path quoted = Fixtures.file(dir, "it's here", 0644);
        Path spaced = Files.createSymbolicLink(dir.resolve("a link"), quoted.getFileName());
        paths.addAll(List.of(quoted.toString(), spaced.toString(), dir.resolve("empty dir").toString()));
        Files.createDirectory(dir.resolve("empty dir"));
        if (Privileges.isRoot()) {
            Fixtures.run("mknod", dir.resolve("block").toString(), "b", "7", "200");
            Fixtures.run("mknod", dir.resolve("char").toString(), "c", "1", "7");
            paths.add(dir.resolve("block").toString());
            paths.add(dir.resolve("char").toString());
        } else {
            paths.add("/dev/null");
        }
        // Nothing outside dir but /dev/null, whose times nothing here moves (other work changes
        // those of / and /tmp while the two commands run). Inside it, every time is set, so that
        // neither command's reads (a link's text) move what the other shows.
        setTimes(dir);
        for (String path : paths) {
            if (path.startsWith(dir.toString())) {
                setTimes(Path.of(path));
            }
        }
    }

    /**
     * Sets path's own times (a link's, not its target's): modified at 2001-09-09 01:46:40.25 UTC,
     * accessed at 2100-01-01 00:00:00.5 UTC. Under relatime, the mount option of every file system
     * here, an access moves the access time only while it is not later than the modification and
     * the status change, or a day old: a future one stays, whatever each command reads.
     */
    private static void setTimes(Path path) throws IOException {
        Fixtures.run("touch", "-h", "-m", "-d", "@1000000000.25", path.toString());
        Fixtures.run("touch", "-h", "-a", "-d", "@4102444800.5", path.toString());
    }

    /** Every directive GNU stat and ventrix stat share, with flags, widths and precisions. */
    private static final String EVERY_DIRECTIVE = "%a %A %b %B %d %D %f %F %g %G %h %i %n %N %o %r %R %s %t %T %u %U"
            + " %w %W %x %X %y %Y %z %Z|%Hd,%Ld %Hr,%Lr|%04a %#a %#f %-10s| %010s %+d %.3X %-15.2Y| %.12Z %10.10A"
            + " %-8U| %5u %.4n %%";

    /** ventrix stat and GNU stat run with the same arguments before the paths. */
    private void sideBySide(String... options) {
        List<String> args = new ArrayList<>(List.of("stat"));
        args.addAll(List.of(options));
        args.addAll(paths);
        CommandRun run = new CommandRun(args.toArray(new String[0]));
        Gnu.Run gnu = Gnu.run(args.toArray(new String[0]));
        assertEquals(0, gnu.status, gnu::toString);
        assertEquals(0, run.status, run::toString);
        assertEquals(gnu.out, run.out);
    }

    @Test
    void everyPathIsDescribedAsGnuStatDescribesIt() {
        sideBySide();
    }

    @Test
    void everyDirectiveExpandsAsGnuStatExpandsIt() {
        sideBySide("-c", EVERY_DIRECTIVE);
        sideBySide("--format=" + EVERY_DIRECTIVE);
    }

    @Test
    void printfTakesEscapesAndAddsNoNewline() {
        sideBySide("--printf", "%n\\t%s\\\\%a\\n\\101\\x42|" + EVERY_DIRECTIVE + "\\n");
    }

    @Test
    void theTerseLayoutIsGnuStats() {
        sideBySide("-t");
        sideBySide("--terse", "-c", "%n %F");
    }

    @Test
    void dereferenceShowsWhatLinksName() {
        paths.removeIf(path -> path.endsWith("dangling"));
        sideBySide("-L");
        sideBySide("-L", "-c", EVERY_DIRECTIVE);
    }

    @Test
    void aDanglingLinkCannotBeFollowed() {
        String dangling = dir.resolve("dangling").toString();
        CommandRun run = new CommandRun("stat", "-L", dangling);
        assertEquals(1, run.status);
        assertEquals("ventrix: '" + dangling + "': No such file or directory (ENOENT)\n", run.err);
    }

    @Test
    void aFormatAndJsonExcludeEachOther() {
        CommandRun run = new CommandRun("stat", "-c", "%n", "--json", "/tmp");
        assertEquals(1, run.status, run::toString);
        CommandRun missing = new CommandRun("stat", "/tmp", "-c");
        assertEquals(1, missing.status, missing::toString);
        assertTrue(missing.err.startsWith("ventrix stat: option requires an argument -- 'c'\n"), missing::toString);
    }

    @Test
    void jsonOutputCarriesTheSameFacts() {
        List<String> args = new ArrayList<>(List.of("stat", "--json"));
        args.addAll(paths);
        CommandRun run = new CommandRun(args.toArray(new String[0]));
        assertEquals(0, run.status, run::toString);
        String[] lines = run.out.split("\n");
        assertEquals(paths.size(), lines.length);
        for (int i = 0; i < lines.length; i++) {
            Map<String, Object> object = MiniJson.object(lines[i]);
            String path = paths.get(i);
            Gnu.Run gnu = Gnu.run("stat", "-c", "%A|%a|%u|%g|%U|%G|%F|%s|%i|%h|%.9Y", path);
            String[] f = gnu.out.trim().split("\\|");
            assertEquals(path, object.get("path"));
            assertEquals(f[0], object.get("permissions"), path);
            assertEquals(Long.parseLong(f[1], 8), object.get("modeValue"), path);
            assertEquals(String.format("%04o", Long.parseLong(f[1], 8)), object.get("mode"), path);
            assertEquals(f[4].equals("UNKNOWN") ? f[2] : f[4], object.get("owner"), path);
            assertEquals(f[5].equals("UNKNOWN") ? f[3] : f[5], object.get("group"), path);
            assertEquals(Long.parseLong(f[2]), object.get("uid"), path);
            assertEquals(Long.parseLong(f[3]), object.get("gid"), path);
            assertEquals(Long.parseLong(f[7]), object.get("size"), path);
            assertEquals(Long.parseLong(f[8]), object.get("inode"), path);
            assertEquals(Long.parseLong(f[9]), object.get("links"), path);
            String[] modified = f[10].split("\\.");
            assertEquals(java.time.Instant.ofEpochSecond(Long.parseLong(modified[0]), Long.parseLong(modified[1])).toString(),
                    object.get("modifyTime"), path);
            String type = f[6];
            Object expectedType = type.startsWith("regular") ? "file" : type.equals("directory") ? "directory"
                    : type.equals("symbolic link") ? "link" : type.equals("fifo") ? "fifo" : type.equals("socket")
                    ? "socket" : type.startsWith("character") ? "character-device"
                    : type.startsWith("block") ? "block-device" : type;
            assertEquals(expectedType, object.get("type"), path);
            assertEquals(type.equals("symbolic link") ? Gnu.run("readlink", path).out.trim() : null, object.get("link"));
        }
    }

    @Test
    void aMissingPathIsReportedAndTheOthersShown() {
        String missing = dir.resolve("missing").toString();
        String present = dir.resolve("file640").toString();
        CommandRun run = new CommandRun("stat", missing, present);
        assertEquals(1, run.status);
        assertEquals(Gnu.run("stat", present).out, run.out);
        assertEquals("ventrix: '" + missing + "': No such file or directory (ENOENT)\n", run.err);
        assertTrue(Gnu.run("stat", missing).err.endsWith(": No such file or directory\n"));
    }

    @Test
    void optionsComeAnywhereAndDashDashEndsThem() throws IOException {
        Path dashed = Fixtures.file(dir, "--json", 0600);
        CommandRun run = new CommandRun("stat", "/tmp", "--json");
        assertEquals(0, run.status, run::toString);
        assertEquals("/tmp", MiniJson.object(run.out).get("path"));
        CommandRun plain = new CommandRun("stat", "--", "--json");
        // Relative to the JVM's directory, which is not dir: report it, as a path.
        assertEquals(1, plain.status, plain::toString);
        assertTrue(plain.err.startsWith("ventrix: '--json': No such file or directory (ENOENT)"), plain::toString);
        assertTrue(Files.exists(dashed));
    }

    /** Every file-system directive, with flags, widths and precisions, and two GNU stat -f leaves as they stand. */
    private static final String EVERY_FILE_SYSTEM_DIRECTIVE = "%a %b %c %d %f %i %l %n %s %S %t %T|%+b %+a %+d %+f"
            + " %+c %+l %#t %#i %-18i|%010b %.3n %-12T %8S| %Hd %z %%";

    /**
     * stat -f side by side with GNU stat, as root and as user 65534: on a private 8 MiB tmpfs of
     * 1000 inodes holding one MiB (nothing else writes to it), a file and a link on it, and /proc,
     * /sys and /dev/pts, whose figures do not move; every character agrees.
     */
    @ParameterizedTest(name = "stat -f {0}")
    @ValueSource(strings = {"", "-c", "--printf", "-L", "-t"})
    void fileSystemStatusAgreesWithGnuStat(String option) throws IOException {
        Path mountPoint = Files.createDirectory(dir.resolve("mnt"));
        Fixtures.openToAll(dir);
        List<String> args = new ArrayList<>(List.of("stat", "-f"));
        if (option.equals("-c")) {
            args.addAll(List.of("-c", EVERY_FILE_SYSTEM_DIRECTIVE));
        } else if (option.equals("--printf")) {
            args.add("--printf=%n\\t%T\\n" + EVERY_FILE_SYSTEM_DIRECTIVE + "\\n");
        } else if (!option.isEmpty()) {
            args.add(option);
        }
        args.addAll(List.of(mountPoint.toString(), mountPoint.resolve("data").toString(),
                mountPoint.resolve("link").toString(), "/proc", "/sys", "/dev/pts"));
        for (Gnu.Pair pair : Gnu.onAQuietTmpfs(mountPoint, args)) {
            assertEquals(0, pair.ours().exitCode(), pair.ours()::toString);
            assertTrue(pair.gnu().contains("1000"), pair.gnu());
            assertEquals(pair.gnu(), pair.ours().stdout(), String.join(" ", args) + " as " + pair.user());
        }
    }

    /** The type names of stat -f's %T, against GNU stat on the file systems mounted here. */
    @Test
    void typeNamesAreGnuStatsOnEveryMount() throws IOException {
        List<String> mounted = new ArrayList<>();
        for (String line : Files.readAllLines(Path.of("/proc/self/mounts"))) {
            String point = line.split(" ")[1];
            if (!point.contains("\\")) {
                mounted.add(point);
            }
        }
        List<String> args = new ArrayList<>(List.of("stat", "-f", "-c", "%n %t %T"));
        args.addAll(mounted);
        Gnu.Run gnu = Gnu.run(args.toArray(new String[0]));
        CommandRun run = new CommandRun(args.toArray(new String[0]));
        assertEquals(gnu.status, run.status, run::toString);
        assertEquals(gnu.out, run.out);
        assertEquals("UNKNOWN (0x1234)", FileSystemTypes.name(0x1234));
        assertEquals("ext2/ext3", FileSystemTypes.name(0xef53));
        assertEquals("btrfs", FileSystemTypes.name(0x9123683eL));
    }

    @Test
    void fileSystemStatusOfAMissingPathIsReported() {
        String missing = dir.resolve("missing").toString();
        CommandRun run = new CommandRun("stat", "-f", missing, "/proc");
        assertEquals(1, run.status);
        assertEquals(Gnu.run("stat", "-f", "/proc").out, run.out);
        assertEquals("ventrix: '" + missing + "': No such file or directory (ENOENT)\n", run.err);
    }

    @Test
    void fileSystemJsonCarriesTheSameFigures() {
        CommandRun run = new CommandRun("stat", "-f", "--json", "/proc");
        assertEquals(0, run.status, run::toString);
        Map<String, Object> proc = MiniJson.object(run.out);
        String[] gnu = Gnu.run("stat", "-f", "-c", "%T|%s|%S|%b|%c|%l|%i", "/proc").out.trim().split("\\|");
        assertEquals("/proc", proc.get("path"));
        assertEquals(gnu[0], proc.get("type"));
        assertEquals(Long.parseLong(gnu[1]), proc.get("blockSize"));
        assertEquals(Long.parseLong(gnu[2]), proc.get("fragmentSize"));
        assertEquals(Long.parseLong(gnu[3]), proc.get("blocks"));
        assertEquals(Long.parseLong(gnu[4]), proc.get("inodes"));
        assertEquals(Long.parseLong(gnu[5]), proc.get("maxNameLength"));
        assertEquals(gnu[6], proc.get("id"));
    }

    /**
     * stat -f names a path as it was typed, in every locale: names holding a blank, é (no text in
     * the C locale), and a quote, on a private tmpfs; in each locale the bytes agree with GNU
     * stat's, a precision cutting é's two bytes apart too.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"C.UTF-8", "C", "zh_CN.GB18030"})
    void fileSystemStatusNamesPathsAsTyped(String locale) throws IOException {
        Privileges.assumeRoot("a tmpfs in a private mount namespace");
        String names = "'sp ace' $'mnt-\\303\\251' \"it's\"";
        String format = "%n|%T|%b|%c|%d|%.5n|%-9n|";
        String script = "mkdir m && mount -t tmpfs -o size=1m,nr_inodes=100 tmpfs m && cd m && touch " + names
                + " && stat -f -c '" + format + "' " + names + " > ../gnu.out; echo $? >> ../gnu.out; "
                + "ventrix stat -f -c '" + format + "' " + names + " > ../ours.out; echo $? >> ../ours.out";
        Gnu.Run run = TypedNamesTest.bashInMountNamespace(locale, dir, script);
        assertEquals(0, run.status, run::toString);
        byte[] gnu = Files.readAllBytes(dir.resolve("gnu.out"));
        assertEquals(new String(gnu, java.nio.charset.StandardCharsets.ISO_8859_1),
                new String(Files.readAllBytes(dir.resolve("ours.out")), java.nio.charset.StandardCharsets.ISO_8859_1));
        assertEquals(4, new String(gnu, java.nio.charset.StandardCharsets.ISO_8859_1).split("\n").length);
    }
}
