package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.kel.io.file.exception.UnixAccessDeniedException;
import com.kel.io.file.exception.UnixFailure;
import com.kel.io.file.exception.UnixFileAlreadyExistsException;
import com.kel.io.file.exception.UnixFileSystemException;
import com.kel.io.file.exception.UnixFileSystemLoopException;
import com.kel.io.file.exception.UnixNoSuchFileException;
import com.kel.io.file.exception.UnixNotLinkException;
import com.kel.io.file.exception.UnixUserPrincipalNotFoundException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Errno;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Proxy;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.ServerSocketChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.FileSystemLoopException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotLinkException;
import java.nio.file.Path;
import java.nio.file.attribute.UserPrincipalNotFoundException;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** UnixFiles against the real file system, field by field beside GNU stat. */
class UnixFilesTest {

    private static final LinkOption NOFOLLOW = LinkOption.NOFOLLOW_LINKS;
    private static final List<String> AS_NOBODY = List.of("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups");

    /** GNU stat's directives for what {@link #fields} shows, in its order. */
    private static final String GNU_FIELDS = "%F|%a|%u|%g|%h|%i|%Hd,%Ld|%Hr,%Lr|%s|%b|%o|%.9X|%.9Y|%.9Z|%w|%.9W";

    @TempDir Path dir;

    /** One file of every type, and a decoy beside those that change. */
    private final List<Path> table = new ArrayList<>();
    private Path regular;
    private Path link;
    private Path decoy;

    @BeforeEach
    void fixtures() throws IOException {
        Fixtures.openToAll(dir);
        regular = Fixtures.file(dir, "regular", 0640);
        Files.writeString(regular, "some content\n");
        decoy = Fixtures.file(dir, "decoy", 0600);
        Path directory = Fixtures.directory(dir, "directory", 02755);
        link = Files.createSymbolicLink(dir.resolve("link"), regular.getFileName());
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), Path.of("nowhere"));
        Path fifo = dir.resolve("fifo");
        Fixtures.run("mkfifo", "-m", "0604", fifo.toString());
        Path socket = dir.resolve("socket");
        try (ServerSocketChannel channel = ServerSocketChannel.open(StandardProtocolFamily.UNIX)) {
            channel.bind(UnixDomainSocketAddress.of(socket));
        }
        table.addAll(List.of(regular, directory, link, dangling, fifo, socket));
        if (Privileges.isRoot()) {
            Path character = dir.resolve("character");
            Path block = dir.resolve("block");
            Fixtures.run("mknod", character.toString(), "c", "1", "7");
            Fixtures.run("mknod", block.toString(), "b", "7", "200");
            table.addAll(List.of(character, block));
        } else {
            table.add(Path.of("/dev/null"));
        }
    }

    /** A status in the shape of {@link #GNU_FIELDS}, once GNU's words are read back. */
    static String fields(UnixStatus s) {
        return String.join("|", s.type().name(), s.mode().toOctal(), Long.toString(s.uid()),
                Long.toString(s.gid()), Long.toString(s.linkCount()), Long.toUnsignedString(s.inode()),
                s.device().major() + "," + s.device().minor(), s.specialDevice().major() + "," + s.specialDevice().minor(),
                Long.toString(s.size()), Long.toString(s.blocks()), Integer.toString(s.blockSize()),
                time(s.lastAccessTime()), time(s.lastModifiedTime()), time(s.statusChangeTime()),
                s.birthTime().map(UnixFilesTest::time).orElse("-"));
    }

    private static String time(Instant instant) {
        return instant.getEpochSecond() + "." + String.format("%09d", instant.getNano());
    }

    /** GNU stat's line for GNU_FIELDS in the shape of {@link #fields}. */
    private static String gnuFields(String line) {
        String[] f = line.split("\\|", -1);
        String type = f[0].startsWith("regular") ? "REGULAR_FILE" : f[0].equals("directory") ? "DIRECTORY"
                : f[0].equals("symbolic link") ? "SYMBOLIC_LINK" : f[0].equals("fifo") ? "FIFO"
                : f[0].equals("socket") ? "SOCKET" : f[0].startsWith("character") ? "CHARACTER_DEVICE"
                : f[0].startsWith("block") ? "BLOCK_DEVICE" : f[0];
        List<String> shaped = new ArrayList<>(List.of(type));
        shaped.addAll(Arrays.asList(f).subList(1, 14));
        shaped.add(f[14].equals("-") ? "-" : f[15]);
        return String.join("|", shaped);
    }

    private static List<String> gnuStat(List<String> prefix, boolean follow, List<Path> paths) {
        List<String> command = new ArrayList<>(List.of("stat", "-c", GNU_FIELDS));
        if (follow) {
            command.add("-L");
        }
        paths.forEach(path -> command.add(path.toString()));
        Tool run = Tool.run(prefix, command);
        List<String> lines = new ArrayList<>();
        for (String line : run.out.split("\n")) {
            if (!line.isEmpty()) {
                lines.add(gnuFields(line));
            }
        }
        return lines;
    }

    @Test
    void everyFieldOfEveryTypeIsWhatGnuStatSays() throws IOException {
        List<String> ours = new ArrayList<>();
        for (Path path : table) {
            ours.add(fields(UnixFiles.status(path, NOFOLLOW)));
        }
        assertEquals(gnuStat(List.of(), false, table), ours);
    }

    /**
     * A thread keeps the bytes of the Path it asked about last: asking about other Paths in turn
     * reaches each one's file, and a Path of another class (here one whose text changes, as a
     * Path of the JDK's own class never does) is read anew on every call.
     */
    @Test
    void theLastPathsBytesAreKeptOnlyForTheJdksOwnImmutablePaths() throws IOException {
        Path first = Files.writeString(dir.resolve("first"), "1");
        Path second = Files.writeString(dir.resolve("second"), "22");
        for (int round = 0; round < 3; round++) {
            assertEquals(1, UnixFiles.status(first).size());
            assertEquals(1, UnixFiles.status(first).size());
            assertEquals(2, UnixFiles.status(second).size());
        }
        AtomicReference<Path> target = new AtomicReference<>(first);
        Path changing = (Path) Proxy.newProxyInstance(Path.class.getClassLoader(), new Class<?>[] {Path.class},
                (proxy, method, arguments) -> {
                    try {
                        return method.invoke(target.get(), arguments);
                    } catch (InvocationTargetException e) {
                        throw e.getCause();
                    }
                });
        assertEquals(1, UnixFiles.status(changing).size());
        target.set(second);
        assertEquals(2, UnixFiles.status(changing).size());
    }

    @Test
    void aLinkIsFollowedUnlessNoFollowLinksIsGiven() throws IOException {
        List<Path> followable = new ArrayList<>(table);
        followable.removeIf(path -> path.endsWith("dangling"));
        List<String> ours = new ArrayList<>();
        for (Path path : followable) {
            ours.add(fields(UnixFiles.status(path)));
        }
        assertEquals(gnuStat(List.of(), true, followable), ours);
        assertEquals(UnixFileType.REGULAR_FILE, UnixFiles.status(link).type());
        assertEquals(UnixFileType.SYMBOLIC_LINK, UnixFiles.status(link, NOFOLLOW).type());
        assertEquals("regular".length(), UnixFiles.status(link, NOFOLLOW).size());
    }

    @Test
    void user65534SeesEveryFieldAsGnuStatDoesForIt() {
        Privileges.assumeRoot("running as user 65534");
        List<String> steps = new ArrayList<>();
        for (Path path : table) {
            steps.addAll(List.of("lstatus", path.toString(), ";"));
        }
        ChildJvm.Result child = ChildJvm.create().asNobody().runMain(UnixFilesProbe.class.getName(),
                steps.toArray(new String[0]));
        assertEquals(0, child.exitCode(), child::stderr);
        assertEquals(gnuStat(AS_NOBODY, false, table), List.of(child.stdout().split("\n")));
    }

    @Test
    void ownerAndGroupNamesAreThoseOfGetFileOwner() throws IOException {
        Privileges.assumeRoot("giving files to other owners");
        Fixtures.run("chown", "daemon:mail", regular.toString());
        Fixtures.run("chown", "-h", "4242:4243", link.toString());
        UnixStatus named = UnixFiles.status(regular);
        UnixStatus nameless = UnixFiles.status(link, NOFOLLOW);
        assertEquals(List.of("daemon", "mail", "4242", "4243"),
                List.of(named.ownerName(), named.groupName(), nameless.ownerName(), nameless.groupName()));
        assertEquals(UnixVentrix.getFileOwner(regular.toString()), named.ownerName());
        assertEquals(UnixVentrix.getFileGroup(link.toString()), nameless.groupName());
    }

    @Test
    void birthTimeIsPresentWhereTheFileSystemKeepsItAndEmptyWhereNot() throws IOException {
        for (Path path : List.of(regular, Path.of("/proc/self/status"))) {
            String birth = Tool.run(List.of(), List.of("stat", "-c", "%w|%.9W", path.toString()))
                    .out.trim();
            String[] f = birth.split("\\|");
            String ours = UnixFiles.status(path).birthTime().map(UnixFilesTest::time).orElse("-");
            assertEquals(f[0].equals("-") ? "-" : f[1], ours, path::toString);
        }
        assertTrue(UnixFiles.status(Path.of("/proc/self/status")).birthTime().isEmpty(),
                "procfs keeps no birth time, and none may stand in for it");
    }

    @Test
    void attributesSetWithChattrAreReported() throws IOException {
        Privileges.assumeRoot("chattr +i and +a");
        Path marked = Fixtures.file(dir, "marked", 0644);
        String[][] cases = {{"+d", "NO_DUMP"}, {"+a", "APPEND_ONLY"}, {"+i", "IMMUTABLE"}};
        Set<UnixFileAttribute> expected = EnumSet.noneOf(UnixFileAttribute.class);
        try {
            for (String[] c : cases) {
                Tool run = Tool.run(List.of(),
                        List.of("chattr", c[0], marked.toString()));
                assumeTrue(run.status == 0, () -> "chattr " + c[0] + " is refused here: " + run.err);
                expected.add(UnixFileAttribute.valueOf(c[1]));
                UnixStatus status = UnixFiles.status(marked);
                assertEquals(expected, status.attributes());
                assertTrue(status.reportedAttributes().containsAll(expected), status::toString);
            }
            assertEquals(Set.of(), UnixFiles.status(decoy).attributes());
        } finally {
            Tool.run(List.of(), List.of("chattr", "-i", "-a", "-d", marked.toString()));
        }
    }

    @Test
    void setModeWritesExactlyTheTwelveBits() throws IOException {
        int[] modes = {0, 0644, 04755, 02750, 01777, 07777, 0700};
        for (Path path : List.of(regular, dir.resolve("directory"))) {
            for (int bits : modes) {
                UnixFiles.setMode(path, UnixMode.of(bits), NOFOLLOW);
                assertEquals(Integer.toOctalString(bits), gnu("%a", path), path::toString);
                UnixFiles.setMode(path, UnixMode.of(bits ^ 0123));
                assertEquals(Integer.toOctalString(bits ^ 0123), gnu("%a", path), path::toString);
            }
        }
        assertEquals("600", gnu("%a", decoy));
    }

    @Test
    void setModeFollowsALinkByDefaultAndRefusesOneWithNoFollowLinks() throws IOException {
        UnixFiles.setMode(link, UnixMode.of(0604));
        assertEquals("604|777", gnu("%a", regular) + "|" + gnu("%a", link));
        UnixFileSystemException refused = assertThrows(UnixFileSystemException.class,
                () -> UnixFiles.setMode(link, UnixMode.of(0777), NOFOLLOW));
        assertFailure(refused, link, Errno.EOPNOTSUPP, "EOPNOTSUPP");
        assertTrue(refused.getReason().startsWith("is a symbolic link"), refused::getReason);
        assertEquals("604|777|600", gnu("%a", regular) + "|" + gnu("%a", link) + "|" + gnu("%a", decoy));
    }

    @Test
    void setOwnerTakesNamesAndIdsAndKeepsWhatIsNull() throws IOException {
        Privileges.assumeRoot("giving files to other owners");
        UnixFiles.setOwner(regular, "daemon", "mail");
        assertEquals("daemon:mail", gnu("%U:%G", regular));
        UnixFiles.setOwner(regular, "4242", null);
        assertEquals("4242:8", gnu("%u:%g", regular));
        UnixFiles.setOwner(regular, null, "4243");
        assertEquals("4242:4243", gnu("%u:%g", regular));
        assertEquals("0:0", gnu("%u:%g", decoy));
    }

    @Test
    void setOwnerChangesALinkItselfWithNoFollowLinksAndItsTargetWithout() throws IOException {
        Privileges.assumeRoot("giving files to other owners");
        UnixFiles.setOwner(link, "daemon", "mail", NOFOLLOW);
        assertEquals("1:8|0:0", gnu("%u:%g", link) + "|" + gnu("%u:%g", regular));
        UnixFiles.setOwner(link, "nobody", "nogroup");
        assertEquals("1:8|65534:65534|0:0", gnu("%u:%g", link) + "|" + gnu("%u:%g", regular) + "|" + gnu("%u:%g", decoy));
    }

    @Test
    void anUnknownNameChangesNothing() throws IOException {
        Privileges.assumeRoot("giving files to other owners");
        UserPrincipalNotFoundException user = assertThrows(UserPrincipalNotFoundException.class,
                () -> UnixFiles.setOwner(regular, "no-such-user-here", "mail"));
        assertEquals("no-such-user-here", user.getName());
        assertEquals("invalid user: 'no-such-user-here'", user.getMessage());
        assertEquals(0, ((UnixFailure) user).getErrno());
        UnixUserPrincipalNotFoundException group = assertThrows(UnixUserPrincipalNotFoundException.class,
                () -> UnixFiles.setOwner(regular, "daemon", "no-such-group-here"));
        assertEquals("invalid group: 'no-such-group-here'", group.getMessage());
        assertEquals("0:0", gnu("%u:%g", regular));
    }

    /** The failures the calls provoke, each the NIO type of its kind with the path and errno. */
    @Test
    void everyFailureIsTheNioExceptionOfItsKind() throws IOException {
        Path missing = dir.resolve("missing");
        Path loop = Files.createSymbolicLink(dir.resolve("loop"), Path.of("loop"));
        Path underFile = regular.resolve("child");
        // Longer than any path the kernel takes (4096 bytes with its NUL).
        Path tooLong = dir.resolve(String.join("/", java.util.Collections.nCopies(17, "n".repeat(250))));
        expect(NoSuchFileException.class, UnixNoSuchFileException.class, missing, Errno.ENOENT, "ENOENT",
                "No such file or directory", () -> UnixFiles.status(missing));
        expect(NoSuchFileException.class, UnixNoSuchFileException.class, dir.resolve("dangling"), Errno.ENOENT,
                "ENOENT", "No such file or directory", () -> UnixFiles.status(dir.resolve("dangling")));
        expect(FileSystemLoopException.class, UnixFileSystemLoopException.class, loop, Errno.ELOOP, "ELOOP",
                "Too many levels of symbolic links", () -> UnixFiles.status(loop));
        expect(FileSystemException.class, UnixFileSystemException.class, underFile, Errno.ENOTDIR, "ENOTDIR",
                "Not a directory", () -> UnixFiles.setMode(underFile, UnixMode.of(0644)));
        expect(FileSystemException.class, UnixFileSystemException.class, tooLong, Errno.ENAMETOOLONG,
                "ENAMETOOLONG", "File name too long", () -> UnixFiles.setOwner(tooLong, null, null));
        expect(NoSuchFileException.class, UnixNoSuchFileException.class, missing, Errno.ENOENT, "ENOENT",
                "No such file or directory", () -> UnixFiles.setOwner(missing, null, null, NOFOLLOW));
    }

    /**
     * Names whose bytes the file-name charset cannot decode (each read as U+FFFD), beside decoys
     * whose text is the same or whose bytes are that text's: a file with its size as key, a
     * directory with its file "key" of that size.
     */
    private static final String[][] UNDECODABLE = {
        {"x\\377", "1"}, {"x\\357\\277\\275", "2"}, {"\\303\\251", "3"}, {"\\357\\277\\275\\357\\277\\275", "4"},
    };
    private static final String[][] UNDECODABLE_DIRECTORIES = {{"d\\377", "5"}, {"d\\357\\277\\275", "6"}};

    /**
     * Paths from a real listing, names of undecodable bytes among them, are acted on by their own
     * bytes: each call reaches the listed file, never its decoy, in the suite's locale (C.UTF-8)
     * and, in a child JVM, under C (whose file-name charset is ASCII), ISO-8859-1 (where every
     * byte is text) and GB18030 (whose texts are checked against the Path).
     */
    @ParameterizedTest(name = "LC_ALL={0}")
    @ValueSource(strings = {"C.UTF-8", "C", "en_US.ISO-8859-1", "zh_CN.GB18030"})
    void aListedPathIsActedOnByItsOwnBytes(String locale) throws IOException {
        StringBuilder script = new StringBuilder("cd \"$1\"");
        for (String[] file : UNDECODABLE) {
            script.append(" && printf '%0").append(file[1]).append("d' 0 > \"$(printf '").append(file[0]).append("')\"");
        }
        for (String[] directory : UNDECODABLE_DIRECTORIES) {
            script.append(" && d=\"$(printf '").append(directory[0]).append("')\" && mkdir \"$d\" && printf '%0")
                    .append(directory[1]).append("d' 0 > \"$d/key\"");
        }
        Path listed = Files.createDirectory(dir.resolve("listed"));
        Fixtures.run("sh", "-c", script.toString(), "sh", listed.toString());
        List<String> expected = List.of("1 ok", "2 ok", "3 ok", "4 ok", "5 ok", "6 ok");
        if (locale.equals("C.UTF-8")) {
            assumeTrue("UTF-8".equals(System.getProperty("sun.jnu.encoding")), "the suite runs in C.UTF-8");
            assertEquals(expected, UnixFilesProbe.actOnListing(listed));
        } else {
            ChildJvm.Result child = ChildJvm.create().locale(locale).runMain(UnixFilesProbe.class.getName(),
                    "listing", listed.toString());
            assertEquals(0, child.exitCode(), child::stderr);
            assertEquals(expected, List.of(child.stdout().split("\n")), child::stderr);
        }
    }

    /**
     * Owner and group ids of 2^31 and more read back unsigned, and every decimal id a change may set
     * is set, as chown(1) sets it; 4294967295 is the system's "keep", so it names nobody.
     */
    @Test
    void idsAreUnsignedThirtyTwoBits() throws IOException {
        Privileges.assumeRoot("giving files to other owners");
        Fixtures.run("chown", "3000000000:3000000001", regular.toString());
        UnixStatus status = UnixFiles.status(regular);
        assertEquals(List.of(3_000_000_000L, 3_000_000_001L, "3000000000", "3000000001"),
                List.of(status.uid(), status.gid(), status.ownerName(), status.groupName()));
        UnixFiles.setOwner(regular, "3000000002", "3000000003");
        assertEquals("3000000002:3000000003", gnu("%u:%g", regular));
        UnixFiles.setOwner(regular, "0000000000004242", "0004243");
        assertEquals("4242:4243", gnu("%u:%g", regular));
        UnixFiles.setOwner(regular, "4294967294", "4294967294");
        assertEquals("4294967294:4294967294", gnu("%u:%g", regular));
        assertEquals(4_294_967_294L, UnixFiles.status(regular).uid());
        for (String refused : List.of("4294967295", "4294967296", "99999999999", "")) {
            assertThrows(UserPrincipalNotFoundException.class, () -> UnixFiles.setOwner(regular, refused, null), refused);
            assertThrows(UserPrincipalNotFoundException.class, () -> UnixFiles.setOwner(regular, null, refused), refused);
        }
        // Names the file-name charset cannot write exactly, or that a NUL would cut short, name nobody.
        for (String refused : List.of("root\0x", "\uD800", "r\uDFFFoot")) {
            assertThrows(UserPrincipalNotFoundException.class, () -> UnixFiles.setOwner(regular, refused, null), refused);
        }
        assertEquals("4294967294:4294967294|0:0", gnu("%u:%g", regular) + "|" + gnu("%u:%g", decoy));
    }

    /** A path of 2,424 bytes, far beyond the 1023 of the described class, works as it does for NIO. */
    @Test
    void aPathOfAnyLengthTheSystemTakesWorks() throws IOException {
        Path deep = dir;
        while (deep.toString().length() < 2424 - 250 - 10) {
            deep = deep.resolve("d".repeat(200));
        }
        Files.createDirectories(deep);
        Path file = deep.resolve("f".repeat(2424 - deep.toString().length() - 1));
        assertEquals(2424, file.toString().length());
        Files.createFile(file);
        Path beside = Fixtures.file(deep, "beside", 0600);
        UnixFiles.setMode(file, UnixMode.of(0641));
        UnixFiles.setOwner(file, Privileges.isRoot() ? "daemon" : null, null);
        UnixStatus status = UnixFiles.status(file, NOFOLLOW);
        assertEquals(List.of(Files.getAttribute(file, "unix:ino"), 0641, Privileges.isRoot() ? 1L : status.uid()),
                List.of(status.inode(), status.mode().bits(), status.uid()));
        Path fifo = deep.resolve("p".repeat(2424 - deep.toString().length() - 1));
        UnixFiles.createFifo(fifo, UnixMode.of(0620));
        assertEquals(List.of(UnixFileType.FIFO, 0620), List.of(UnixFiles.status(fifo).type(), UnixFiles.status(fifo).mode().bits()));
        assertEquals(UnixFiles.fileSystem(dir).mountPoint(), UnixFiles.fileSystem(file).mountPoint());
        assertEquals(false, UnixFiles.isMountPoint(file));
        assertEquals(0600, UnixFiles.status(beside).mode().bits());
    }

    /** The empty path names the working directory, as NIO's calls read it. */
    @Test
    void theEmptyPathIsTheWorkingDirectory() throws IOException {
        Path empty = Path.of("");
        assertEquals(Files.getAttribute(empty, "unix:ino"), UnixFiles.status(empty).inode());
        assertEquals(UnixFiles.status(Path.of(".")).inode(), UnixFiles.status(empty).inode());
        assertEquals(UnixFiles.fileSystem(Path.of(".")).mountPoint(), UnixFiles.fileSystem(empty).mountPoint());
        assertEquals(UnixFiles.isMountPoint(Path.of(".")), UnixFiles.isMountPoint(empty));
    }

    @Test
    void user65534IsRefusedWithAccessDenied() throws IOException {
        Privileges.assumeRoot("running as user 65534");
        Path closed = Fixtures.directory(dir, "closed", 0700);
        Path inside = Fixtures.file(closed, "inside", 0644);
        ChildJvm.Result child = ChildJvm.create().asNobody().runMain(UnixFilesProbe.class.getName(),
                "status", inside.toString(), ";", "setMode", regular.toString(), "777", ";",
                "setOwner", regular.toString(), "nobody", "-", ";", "setOwner", link.toString(), "-", "nogroup", "nofollow");
        assertEquals(0, child.exitCode(), child::stderr);
        assertEquals(List.of(
                "THROWS UnixAccessDeniedException|" + inside + "|13|EACCES|Permission denied",
                "THROWS UnixAccessDeniedException|" + regular + "|1|EPERM|Operation not permitted",
                "THROWS UnixAccessDeniedException|" + regular + "|1|EPERM|Operation not permitted",
                "THROWS UnixAccessDeniedException|" + link + "|1|EPERM|Operation not permitted"),
                List.of(child.stdout().split("\n")));
        assertEquals("640|0:0|0:0", gnu("%a", regular) + "|" + gnu("%u:%g", regular) + "|" + gnu("%u:%g", link));
    }

    @Test
    void eachNativeTracesItsEntryAndExitUnderItsJniName() {
        ChildJvm.Result child = ChildJvm.create().env("__JNI_VENTRIX_ENTRYEXIT", "").env("__JNI_VENTRIX_DEBUG", "")
                .runMain(UnixFilesProbe.class.getName(), "lstatus", regular.toString(), ";",
                        "setMode", regular.toString(), "640", "nofollow", ";", "setOwner", regular.toString(), "-", "-", ";", "lstatus", dir.resolve("missing").toString());
        assertEquals(0, child.exitCode(), child::stderr);
        String out = child.stdout();
        for (String name : List.of("status", "setMode", "setOwner", "errnoNames", "errnoTexts")) {
            String symbol = "Java_com_kel_io_file_UnixFilesNative_" + name;
            assertTrue(out.contains("> entering: [" + symbol + "]") && out.contains("< exiting: [" + symbol + "]"),
                    () -> symbol + " in\n" + out);
        }
        assertTrue(out.contains("STATing file: [" + regular + "]"), out);
    }

    /** The kinds no call of this class provokes yet, made from the natives' codes as a call's would be. */
    @Test
    void everyKindOfFailureCodeHasItsException() {
        int eexist = UnixFailures.errnoNamed("EEXIST");
        int einval = UnixFailures.errnoNamed("EINVAL");
        assertEquals(List.of(Errno.EEXIST, Errno.EINVAL), List.of(eexist, einval));
        FileSystemException exists = UnixFailures.of(UnixFilesNative.FAILURE_ALREADY_EXISTS << 16 | eexist, "/x");
        FileSystemException notLink = UnixFailures.of(UnixFilesNative.FAILURE_NOT_LINK << 16 | einval, "/y");
        assertInstanceOf(UnixFileAlreadyExistsException.class, exists);
        assertInstanceOf(FileAlreadyExistsException.class, exists);
        assertInstanceOf(UnixNotLinkException.class, notLink);
        assertInstanceOf(NotLinkException.class, notLink);
        assertEquals(List.of("/x", "File exists", "EEXIST", "/y", "Invalid argument", "EINVAL"),
                List.of(exists.getFile(), exists.getReason(), ((UnixFailure) exists).getErrnoName(),
                        notLink.getFile(), notLink.getReason(), ((UnixFailure) notLink).getErrnoName()));
        assertInstanceOf(AccessDeniedException.class,
                UnixFailures.of(UnixFilesNative.FAILURE_ACCESS_DENIED << 16 | Errno.EACCES, "/z"));
    }

    @Test
    void errnoNamesComeFromThePlatform() {
        assertEquals(List.of("EPERM", "ENOENT", "EACCES", "ELOOP", "EOPNOTSUPP", "errno 4000"),
                List.of(UnixFailures.errnoName(1), UnixFailures.errnoName(2), UnixFailures.errnoName(13),
                        UnixFailures.errnoName(40), UnixFailures.errnoName(95), UnixFailures.errnoName(4000)));
        assertEquals("Unknown error 4000", UnixFailures.errnoText(4000));
    }

    @Test
    void aPathOfAnotherFileSystemIsRefused() throws IOException {
        Path zip = dir.resolve("a.zip");
        try (java.nio.file.FileSystem zipfs = java.nio.file.FileSystems.newFileSystem(zip,
                java.util.Map.of("create", "true"))) {
            assertThrows(java.nio.file.ProviderMismatchException.class, () -> UnixFiles.status(zipfs.getPath("/")));
        }
    }

    private static <T extends FileSystemException> void expect(Class<? extends FileSystemException> nio, Class<T> type,
            Path path, int errno, String name, String reason, Executable call) {
        T thrown = assertThrows(type, call);
        assertInstanceOf(nio, thrown);
        assertFailure(thrown, path, errno, name);
        assertEquals(reason, thrown.getReason());
    }

    private static void assertFailure(FileSystemException thrown, Path path, int errno, String name) {
        UnixFailure failure = assertInstanceOf(UnixFailure.class, thrown);
        assertEquals(List.of(path.toString(), errno, name), List.of(thrown.getFile(), failure.getErrno(), failure.getErrnoName()));
    }

    /** GNU stat's -c format of path (not followed). */
    private static String gnu(String format, Path path) {
        return Tool.run(List.of(), List.of("stat", "-c", format, path.toString())).out.trim();
    }

    /** A tool run in the C locale (the sanitizer runtime not preloaded), after a prefix such as setpriv's. */
    private record Tool(int status, String out, String err) {
        static Tool run(List<String> prefix, List<String> command) {
            List<String> all = new ArrayList<>(prefix);
            all.addAll(command);
            ProcessBuilder builder = new ProcessBuilder(all);
            builder.environment().put("LC_ALL", "C");
            builder.environment().remove("LD_PRELOAD");
            ChildJvm.Finished finished = ChildJvm.finish(builder);
            return new Tool(finished.exitCode(), new String(finished.stdout(), StandardCharsets.UTF_8),
                    new String(finished.stderr(), StandardCharsets.UTF_8));
        }
    }
}
