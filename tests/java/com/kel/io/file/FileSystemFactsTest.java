package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.FileSystemProbe;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The file-system facts of {@link UnixFiles} on real mounts made in a private mount namespace,
 * against what {@code stat -f}, {@code df} and {@code /proc/self/mountinfo} say of the same
 * mounts; FIFOs made under several umasks, as root and as user 65534, and FIFOs whose name a
 * second user takes before their mode is set.
 */
class FileSystemFactsTest {

    /** The option words that are flags. */
    private static final Set<String> FLAG_WORDS = Arrays.stream(UnixMountFlag.values())
            .map(UnixMountFlag::option).collect(Collectors.toSet());

    @TempDir Path dir;

    // ---- Mounts in a private namespace ----------------------------------------------------------

    /** One line of mountinfo, decoded. */
    private record MountInfo(String mountPoint, String source, String type, List<String> mountOptions,
            List<String> superOptions) {

        static MountInfo parse(String line) {
            List<String> fields = Arrays.asList(line.split(" "));
            int separator = fields.indexOf("-");
            return new MountInfo(decode(fields.get(4)), decode(fields.get(separator + 2)),
                    decode(fields.get(separator + 1)), List.of(decode(fields.get(5)).split(",")),
                    List.of(decode(fields.get(separator + 3)).split(",")));
        }

        /** The flag words of both option fields: what statfs reports and the options name. */
        Set<String> flagWords() {
            Set<String> words = new TreeSet<>(mountOptions);
            words.addAll(superOptions);
            words.retainAll(FLAG_WORDS);
            return words;
        }

        /** Every option word of both fields, rw left out where either says ro. */
        Set<String> optionWords() {
            Set<String> words = new TreeSet<>(mountOptions);
            words.addAll(superOptions);
            if (words.contains("ro")) {
                words.remove("rw");
            }
            return words;
        }

        static String decode(String field) {
            StringBuilder out = new StringBuilder();
            for (int i = 0; i < field.length(); i++) {
                if (field.charAt(i) == '\\' && i + 3 < field.length()) {
                    out.append((char) Integer.parseInt(field.substring(i + 1, i + 4), 8));
                    i += 3;
                } else {
                    out.append(field.charAt(i));
                }
            }
            return out.toString();
        }
    }

    private static List<MountInfo> mountInfo(String text) {
        return text.lines().map(MountInfo::parse).collect(Collectors.toList());
    }

    /** The options field of each line of /proc/self/mounts, decoded, in the table's order. */
    private static List<String> mountsOptions(String text) {
        return text.lines().map(line -> MountInfo.decode(line.split(" ")[3])).collect(Collectors.toList());
    }

    private static int indexOfMount(List<MountInfo> table, Path mountPoint) {
        return table.lastIndexOf(mountAt(table, mountPoint));
    }

    private static MountInfo mountAt(List<MountInfo> table, Path mountPoint) {
        MountInfo found = null;
        for (MountInfo line : table) {
            if (line.mountPoint().equals(mountPoint.toString())) {
                found = line;
            }
        }
        assertTrue(found != null, () -> "no mount at " + mountPoint);
        return found;
    }

    private static Set<String> words(String commaSeparated) {
        return commaSeparated.isEmpty() ? Set.of() : new TreeSet<>(List.of(commaSeparated.split(",")));
    }

    /** A path of a case, whose mount is mountPoint, and whether the kernel keeps its figures still. */
    private record Case(Path path, Path mountPoint, boolean root, boolean private_) {}

    @ParameterizedTest(name = "as {0}")
    @ValueSource(strings = {"root", "nobody"})
    void mountsInAPrivateNamespaceAreWhatTheSystemsToolsSee(String user) throws Exception {
        Privileges.assumeRoot("mounts in a private mount namespace");
        Fixtures.openToAll(dir);
        Path out = Files.createDirectory(dir.resolve("out"));
        Fixtures.openToAll(out);
        Path noexec = dir.resolve("noexec");
        Path readOnly = dir.resolve("ro");
        Path bindDir = dir.resolve("bind-dir");
        Path bindFile = dir.resolve("bind-file");
        Path odd = dir.resolve("odd name\twith\nnewline");
        // One flag alone each, the second mounted on a directory of the first: a mount with a
        // mount below it.
        Path noSetId = dir.resolve("nosuid");
        Path noDevices = noSetId.resolve("nodev");
        Path sourceFile = Files.writeString(dir.resolve("src-file"), "bound");
        Files.createDirectory(dir.resolve("src-dir"));
        for (Path made : List.of(noexec, readOnly, bindDir, odd, noSetId)) {
            Files.createDirectory(made);
        }
        Files.createFile(bindFile);
        Path decoy = Files.writeString(dir.resolve("decoy"), "decoy");
        Path underlying = UnixFiles.fileSystem(dir).mountPoint();

        List<Case> cases = List.of(
                new Case(noexec, noexec, true, true),
                new Case(noexec.resolve("inner"), noexec, false, true),
                new Case(readOnly, readOnly, true, true),
                new Case(bindDir, bindDir, true, false),
                new Case(bindFile, bindFile, true, false),
                new Case(odd, odd, true, true),
                new Case(noSetId, noSetId, true, true),
                new Case(noSetId.resolve("inner"), noSetId, false, true),
                new Case(noDevices, noDevices, true, true),
                new Case(sourceFile, underlying, false, false));
        StringBuilder report = new StringBuilder();
        for (int i = 0; i < cases.size(); i++) {
            report.append("p=$(sed -n ").append(i + 1).append("p \"$O/paths\" | tr '\\001' '\\n')\n")
                    .append("stat -f -c '%b %f %a %c %d %s %S %l %i' \"$p\" > \"$O/stat-").append(i).append("\"\n")
                    .append("df --output=itotal,iavail \"$p\" | tail -n 1 > \"$O/df-").append(i).append("\"\n");
        }
        // Mount points are handed to the script in a file, one a line, newlines as \001.
        Files.writeString(out.resolve("paths"), cases.stream().map(c -> c.path().toString().replace('\n', '\001'))
                .collect(Collectors.joining("\n", "", "\n")), StandardCharsets.UTF_8);
        String script = "set -e; D=$1; O=$2; ODD=$3\n"
                + "mount --make-rprivate /\n"
                + "mount -t tmpfs -o noexec,nosuid,nodev,size=8m tmpfs \"$D/noexec\"; mkdir \"$D/noexec/inner\"\n"
                + "mount -t tmpfs -o size=4m tmpfs \"$D/ro\"; mount -o remount,ro \"$D/ro\"\n"
                + "mount --bind \"$D/src-dir\" \"$D/bind-dir\"; mount -o remount,bind,ro,noexec \"$D/bind-dir\"\n"
                + "mount --bind \"$D/src-file\" \"$D/bind-file\"\n"
                + "mount -t tmpfs -o size=2m,nr_inodes=1000 tmpfs \"$ODD\"\n"
                + "mount -t tmpfs -o nosuid,size=2m nosuid-alone \"$D/nosuid\"; mkdir \"$D/nosuid/inner\" \"$D/nosuid/nodev\"\n"
                + "mount -t tmpfs -o nodev,size=1m nodev-alone \"$D/nosuid/nodev\"\n"
                + report
                + "cp /proc/self/mountinfo \"$O/mountinfo\"; cp /proc/self/mounts \"$O/mounts\"";
        ChildJvm child = ChildJvm.create().inMountNamespace(script, dir.toString(), out.toString(), odd.toString());
        if (user.equals("nobody")) {
            child.asNobody();
        }
        List<String> arguments = new ArrayList<>();
        for (Case c : cases) {
            arguments.addAll(List.of("fileSystem", c.path().toString(), "isMountPoint", c.path().toString()));
        }
        arguments.addAll(List.of("mounts", "-"));
        ChildJvm.Result result = child.runMain(FileSystemProbe.class.getName(), arguments.toArray(new String[0]));
        assertEquals(0, result.exitCode(), result::toString);
        List<List<String>> lines = result.stdout().lines().map(FileSystemProbe::fields).collect(Collectors.toList());
        assertEquals(2 * cases.size() + 1, lines.size(), result::toString);
        List<MountInfo> table = mountInfo(Files.readString(out.resolve("mountinfo"), StandardCharsets.UTF_8));
        List<String> options = mountsOptions(Files.readString(out.resolve("mounts"), StandardCharsets.UTF_8));
        assertEquals(table.size(), options.size());

        List<Executable> checks = new ArrayList<>();
        for (int i = 0; i < cases.size(); i++) {
            Case c = cases.get(i);
            List<String> fs = lines.get(2 * i);
            List<String> isMountPoint = lines.get(2 * i + 1);
            MountInfo mount = mountAt(table, c.mountPoint());
            String[] stat = Files.readString(out.resolve("stat-" + i)).trim().split(" ");
            String[] df = Files.readString(out.resolve("df-" + i)).trim().split("\\s+");
            long unit = Long.parseLong(stat[6]);
            String what = c.path().toString();
            checks.add(() -> assertEquals(List.of("fileSystem", c.mountPoint().toString(), mount.source(),
                    mount.type()), fs.subList(0, 4), what));
            checks.add(() -> assertEquals(mount.flagWords(), words(fs.get(4)), what + " flags from the options"));
            String mountOptions = options.get(indexOfMount(table, c.mountPoint()));
            checks.add(() -> assertEquals(mountOptions, fs.get(5), what + " options as /proc/self/mounts"));
            checks.add(() -> assertEquals(mount.optionWords(), words(fs.get(5)), what + " options of mountinfo"));
            checks.add(() -> assertEquals(mount.flagWords(), words(fs.get(6)), what + " flags from the file system"));
            // stat -f: %s %S %b %c %l %i always; the free counts where nobody else writes.
            checks.add(() -> assertEquals(List.of(stat[5], stat[6], String.valueOf(Long.parseLong(stat[0]) * unit),
                    stat[3], stat[7], stat[8].replaceFirst("^0+(?=.)", "")),
                    List.of(fs.get(7), fs.get(8), fs.get(9), fs.get(12), fs.get(15), fs.get(16)), what + " figures"));
            checks.add(() -> assertEquals(df[0], fs.get(12), what + " inodes against df"));
            if (c.private_()) {
                checks.add(() -> assertEquals(List.of(String.valueOf(Long.parseLong(stat[1]) * unit),
                        String.valueOf(Long.parseLong(stat[2]) * unit), stat[4], stat[4], df[1]),
                        List.of(fs.get(10), fs.get(11), fs.get(13), fs.get(14), fs.get(14)), what + " free counts"));
            }
            checks.add(() -> assertEquals(List.of("isMountPoint", String.valueOf(c.root())), isMountPoint, what));
        }
        // mounts(): the whole table in its order.
        List<String> mounts = lines.get(lines.size() - 1);
        checks.add(() -> assertEquals(table.size() * 5, mounts.size() - 1, "one entry per mount"));
        for (int m = 0; m < table.size() && 5 * m + 5 < mounts.size(); m++) {
            MountInfo expected = table.get(m);
            List<String> entry = mounts.subList(1 + 5 * m, 6 + 5 * m);
            checks.add(() -> assertEquals(List.of(expected.mountPoint(), expected.source(), expected.type()),
                    entry.subList(0, 3)));
            checks.add(() -> assertEquals(expected.flagWords(), words(entry.get(3)), expected.mountPoint()));
            String expectedOptions = options.get(m);
            checks.add(() -> assertEquals(expectedOptions, entry.get(4), expected.mountPoint()));
        }
        checks.add(() -> assertEquals("decoy", Files.readString(decoy)));
        assertAll(checks);
    }

    /**
     * Mount points whose bytes the file-name charset cannot decode, each beside a decoy directory
     * named by the bytes of what its text reads as: {@code mounts()} keeps the whole table, and the
     * Paths it and {@code fileSystem} return reach the mounted directory, never the decoy, in the
     * suite's locale and under C (where even {@code é} is no text).
     */
    @ParameterizedTest(name = "LC_ALL={0}")
    @ValueSource(strings = {"C.UTF-8", "C"})
    void mountPointsComeBackAsTheirOwnBytes(String locale) throws Exception {
        Path under = Files.createDirectory(dir.resolve("under"));
        Fixtures.run("sh", "-c", "cd \"$1\" && for d in 'm\\377' 'mnt-\\303\\251'; do mkdir \"$(printf \"$d\")\"; done"
                + " && mkdir \"$(printf 'm\\357\\277\\275')\" && : > \"$(printf 'm\\357\\277\\275')/decoy-of-m\""
                + " && mkdir \"$(printf 'mnt-\\357\\277\\275\\357\\277\\275')\""
                + " && : > \"$(printf 'mnt-\\357\\277\\275\\357\\277\\275')/decoy-of-mnt-e\"", "sh", under.toString());
        String script = "set -e; cd \"$D\"; mount --make-rprivate /\n"
                + "m=$(printf 'm\\377'); mount -t tmpfs -o size=1m tmpfs \"$m\"; : > \"$m/in-m-377\"\n"
                + "e=$(printf 'mnt-\\303\\251'); mount -t tmpfs -o size=1m tmpfs \"$e\"; : > \"$e/in-mnt-e\"";
        ChildJvm.Result result = ChildJvm.create().locale(locale).inMountNamespace(under, script)
                .runMain("com.kel.io.file.UnixFilesProbe", "mountsUnder", under.toString());
        assertEquals(0, result.exitCode(), result::toString);
        List<String> expected = new ArrayList<>(List.of("in-m-377: fileSystem in-m-377 root true",
                "in-mnt-e: fileSystem in-mnt-e root true", "decoy-of-m: fileSystem outer root false",
                "decoy-of-mnt-e: fileSystem outer root false"));
        expected.sort(null);
        expected.add(0, "mounts: in-m-377 in-mnt-e");
        assertEquals(expected, result.stdout().lines().collect(Collectors.toList()), result::toString);
    }

    @Test
    void mountsHoldsThisProcesssTableInItsOrder() throws Exception {
        // The table may change under the test; two readings that agree settle it.
        for (int attempt = 0; ; attempt++) {
            List<MountInfo> before = mountInfo(Files.readString(Path.of("/proc/self/mountinfo")));
            List<UnixMount> mounts = UnixFiles.mounts();
            List<MountInfo> after = mountInfo(Files.readString(Path.of("/proc/self/mountinfo")));
            List<String> options = mountsOptions(Files.readString(Path.of("/proc/self/mounts")));
            if (!before.equals(after) && attempt < 4) {
                continue;
            }
            assertEquals(after.size(), mounts.size());
            List<Executable> checks = new ArrayList<>();
            for (int i = 0; i < mounts.size(); i++) {
                UnixMount mount = mounts.get(i);
                MountInfo expected = after.get(i);
                String expectedOptions = options.get(i);
                checks.add(() -> assertEquals(List.of(expected.mountPoint(), expected.source(), expected.type(),
                        expectedOptions, expected.flagWords()), List.of(mount.mountPoint().toString(),
                        mount.source(), mount.type(), mount.options(),
                        words(FileSystemProbe.flags(mount.flags())))));
            }
            assertAll(checks);
            return;
        }
    }

    @Test
    void aPathThatNamesNothingIsNoSuchFile() {
        Path missing = dir.resolve("missing");
        assertAll(
                () -> assertEquals(missing.toString(),
                        assertThrows(NoSuchFileException.class, () -> UnixFiles.fileSystem(missing)).getFile()),
                () -> assertEquals(missing.toString(),
                        assertThrows(NoSuchFileException.class, () -> UnixFiles.isMountPoint(missing)).getFile()));
    }

    // ---- FIFOs and the umask ------------------------------------------------------------------

    private static final int[] FIFO_MODES = {0600, 0644, 0666, 0777, 0620, 0, 01777};

    @ParameterizedTest(name = "umask {0} as {1}")
    @CsvSource({"000, root", "022, root", "077, root", "000, nobody", "022, nobody", "077, nobody"})
    void aFifoHasExactlyItsModeWhateverTheUmask(String umask, String user) throws Exception {
        Privileges.assumeRoot("child processes with another umask and user");
        Fixtures.openToAll(dir);
        Path fifos = Files.createDirectory(dir.resolve("fifos"));
        Fixtures.chmod(fifos, 0777);
        Path decoy = Fixtures.file(fifos, "decoy", 0640);
        List<String> arguments = new ArrayList<>(List.of("umask", "-"));
        for (int mode : FIFO_MODES) {
            arguments.addAll(List.of("createFifo", fifos.resolve("fifo-" + Integer.toOctalString(mode)) + ":"
                    + Integer.toOctalString(mode)));
        }
        Path plain = fifos.resolve("plain");
        arguments.addAll(List.of("createFile", plain.toString(), "umask", "-"));

        List<String> command = new ArrayList<>(List.of("sh", "-c", "umask $0 && exec \"$@\"", umask));
        if (user.equals("nobody")) {
            command.addAll(List.of("setpriv", "--reuid=" + ChildJvm.NOBODY, "--regid=" + ChildJvm.NOBODY,
                    "--clear-groups"));
        }
        command.addAll(List.of(System.getenv().getOrDefault("VENTRIX_TEST_JAVA", "java"), "-Xcheck:jni",
                "-Dcom.kel.io.file.library=" + ChildJvm.library(), "-cp",
                System.getenv().getOrDefault("VENTRIX_TEST_CLASSPATH", System.getProperty("java.class.path")),
                FileSystemProbe.class.getName()));
        command.addAll(arguments);
        ChildJvm.Finished finished = ChildJvm.finish(new ProcessBuilder(command));
        String stdout = new String(finished.stdout(), StandardCharsets.UTF_8);
        assertEquals(0, finished.exitCode(), () -> stdout + new String(finished.stderr(), StandardCharsets.UTF_8));
        List<List<String>> lines = stdout.lines().map(FileSystemProbe::fields).collect(Collectors.toList());

        int mask = Integer.parseInt(umask, 8);
        List<Executable> checks = new ArrayList<>();
        checks.add(() -> assertEquals(List.of("umask", Integer.toOctalString(mask)), lines.get(0)));
        checks.add(() -> assertEquals(List.of("umask", Integer.toOctalString(mask)), lines.get(lines.size() - 1),
                "the umask is the same after it was read"));
        int owner = user.equals("nobody") ? ChildJvm.NOBODY : 0;
        for (int mode : FIFO_MODES) {
            Path fifo = fifos.resolve("fifo-" + Integer.toOctalString(mode));
            checks.add(() -> assertFifo(fifo, mode, owner));
        }
        // A file made after the umask was read still gets the umask's bits cleared.
        checks.add(() -> assertEquals(Integer.toOctalString(0666 & ~mask), Integer.toOctalString(Fixtures.mode(plain))));
        checks.add(() -> assertEquals(0640, Fixtures.mode(decoy)));
        assertAll(checks);
    }

    @Test
    void aFifoIsNotMadeWhereAPathNamesAnything() throws Exception {
        Path file = Fixtures.file(dir, "file", 0640);
        Path directory = Fixtures.directory(dir, "directory", 0750);
        Path target = dir.resolve("target");
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), target);
        Path toFile = Files.createSymbolicLink(dir.resolve("to-file"), file);
        Map<Path, Class<? extends FileSystemException>> cases = new HashMap<>();
        cases.put(file, FileAlreadyExistsException.class);
        cases.put(directory, FileAlreadyExistsException.class);
        cases.put(dangling, FileAlreadyExistsException.class);
        cases.put(toFile, FileAlreadyExistsException.class);
        cases.put(dir.resolve("missing").resolve("fifo"), NoSuchFileException.class);
        List<Executable> checks = new ArrayList<>();
        for (Map.Entry<Path, Class<? extends FileSystemException>> c : cases.entrySet()) {
            checks.add(() -> assertEquals(c.getKey().toString(), assertThrows(c.getValue(),
                    () -> UnixFiles.createFifo(c.getKey(), UnixMode.of(0777))).getFile()));
        }
        assertAll(checks);
        assertAll(
                () -> assertFalse(Files.exists(target, LinkOption.NOFOLLOW_LINKS), "no file made through the link"),
                () -> assertEquals(0640, Fixtures.mode(file)),
                () -> assertEquals(0750, Fixtures.mode(directory)),
                () -> assertTrue(Files.isSymbolicLink(dangling)));
    }

    /**
     * A second user, who owns the directory, takes the new FIFO's name between mkfifo and the mode
     * change: the preloaded library runs the swap right after mkfifo returns, every time. Whatever
     * then stands at the name, no file but the FIFO made may get the mode, and the call reports
     * the name taken.
     */
    @Test
    void aFifoWhoseNameIsTakenBeforeItsModeIsSetLeavesTheOtherFileAlone() throws Exception {
        Privileges.assumeRoot("a directory of user " + ChildJvm.NOBODY);
        String interposer = System.getenv("VENTRIX_TEST_AFTER_MKFIFO");
        Assumptions.assumeTrue(interposer != null, "no interposing library on this system (ELF's)");
        Fixtures.openToAll(dir);
        Path shared = Fixtures.directory(dir, "shared", 0755);
        Fixtures.run("chown", ChildJvm.NOBODY + ":" + ChildJvm.NOBODY, shared.toString());
        Path callersFifo = dir.resolve("callers-fifo");
        Fixtures.run("mkfifo", "-m", "000", callersFifo.toString());
        Path decoy = Fixtures.file(dir, "decoy", 0640);

        // A name the caller makes its FIFO at, and what the second user puts there once it has
        // moved the FIFO made to NAME.made (null: nothing).
        record Row(String name, String taker) {}
        List<Row> rows = List.of(
                new Row("kept", null),
                new Row("link-to-callers-fifo", "ln -s " + Fixtures.shellQuoted(callersFifo) + " \"$1\""),
                new Row("link-to-decoy", "ln -s " + Fixtures.shellQuoted(decoy) + " \"$1\""),
                new Row("own-fifo", "mkfifo -m 000 \"$1\""));
        StringBuilder takers = new StringBuilder("case \"${1##*/}\" in\n");
        List<String> arguments = new ArrayList<>();
        for (Row row : rows) {
            if (row.taker() != null) {
                takers.append(row.name()).append(") mv \"$1\" \"$1.made\" && ").append(row.taker()).append(";;\n");
            }
            arguments.addAll(List.of("createFifo", shared.resolve(row.name()) + ":644"));
        }
        takers.append("esac");
        String preload = System.getenv("LD_PRELOAD");
        ChildJvm.Result result = ChildJvm.create()
                .env("LD_PRELOAD", preload == null || preload.isEmpty() ? interposer : preload + ":" + interposer)
                .env("VENTRIX_AFTER_MKFIFO_UNDER", shared.toString())
                .env("VENTRIX_AFTER_MKFIFO", "exec setpriv --reuid=" + ChildJvm.NOBODY + " --regid=" + ChildJvm.NOBODY
                        + " --clear-groups sh -c " + Fixtures.shellQuoted(takers) + " sh \"$1\"")
                .runMain(FileSystemProbe.class.getName(), arguments.toArray(new String[0]));
        assertEquals(0, result.exitCode(), result::toString);
        assertFalse(result.stderr().contains("after mkfifo"), result::toString);
        List<String> outcomes = result.stdout().lines().collect(Collectors.toList());
        assertEquals(rows.size(), outcomes.size(), result::toString);

        List<Executable> checks = new ArrayList<>();
        for (int i = 0; i < rows.size(); i++) {
            Row row = rows.get(i);
            Path name = shared.resolve(row.name());
            List<String> outcome = FileSystemProbe.fields(outcomes.get(i));
            if (row.taker() == null) {
                checks.add(() -> assertEquals(List.of("createFifo"), outcome, row.name()));
                checks.add(() -> assertFifo(name, 0644, 0));
            } else {
                checks.add(() -> assertTrue(outcome.get(0).equals("THROWS")
                        && FileAlreadyExistsException.class.isAssignableFrom(Class.forName(outcome.get(1))),
                        row.name() + ": the name taken is reported, not " + outcome));
                checks.add(() -> assertFifo(shared.resolve(row.name() + ".made"), 0, 0));
            }
        }
        checks.add(() -> assertTrue(Files.isSymbolicLink(shared.resolve("link-to-callers-fifo"))));
        checks.add(() -> assertFifo(callersFifo, 0, 0));
        checks.add(() -> assertFifo(shared.resolve("own-fifo"), 0, ChildJvm.NOBODY));
        checks.add(() -> assertEquals(0640, Fixtures.mode(decoy)));
        assertAll(checks);
    }

    /** That path is a FIFO itself, of that mode and owner. */
    private static void assertFifo(Path path, int mode, int owner) throws IOException {
        PosixFileAttributes attributes = Files.readAttributes(path, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        assertTrue(attributes.isOther(), path + " is a FIFO");
        assertEquals(Integer.toOctalString(mode), Integer.toOctalString(Fixtures.mode(path)), path.toString());
        assertEquals(owner, Files.getAttribute(path, "unix:uid", LinkOption.NOFOLLOW_LINKS), path + " owner");
    }

    @Test
    void theUmaskOfThisProcessIsTheOneTheKernelReports() throws Exception {
        String status = Files.readString(Path.of("/proc/self/status"));
        String line = status.lines().filter(l -> l.startsWith("Umask:")).findFirst().orElseThrow();
        int mask = Integer.parseInt(line.substring(6).trim(), 8);
        assertEquals(UnixMode.of(mask), UnixFiles.umask());
        assertEquals(line, Files.readString(Path.of("/proc/self/status")).lines()
                .filter(l -> l.startsWith("Umask:")).findFirst().orElseThrow(), "reading left it as it was");
    }
}
