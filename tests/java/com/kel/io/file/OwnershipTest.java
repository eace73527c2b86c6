package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.kel.io.file.exception.AccessDeniedException;
import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.exception.InvalidGroupException;
import com.kel.io.file.exception.InvalidUserException;
import com.kel.io.file.exception.UnixIOException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

class OwnershipTest {

    private static final int EPERM = 1;
    private static final int ENOENT = 2;
    private static final int EACCES = 13;
    private static final int EROFS = 30;
    private static final int ENAMETOOLONG = 36;

    private static final String ACCESS_DENIED = "The current user does not have sufficient authority to perform the "
            + "requested operation.";
    private static final String NOT_FOUND = "The file referenced by this object does not appear to reside on disk.";
    private static final String EXTENDED_IO = "An unknown File IO error has occurred.  Please consult up the ERRNO "
            + "value for your OS.";
    private static final String INVALID_USER = "A file was attempted to be assigned to an invalid user.";
    private static final String INVALID_GROUP = "A file was attempted to be assigned to an invalid group.";

    private static final String NO_SUCH_USER =
            "The username passed down does not appear to exist on the system.  Cannot re-assign.";
    private static final String BAD_UID = "Problems retrieving UID information.  The string was an invalid UID, "
            + "and it couldn't be mapped to a username either.";
    private static final String BAD_GID = "Problems retrieving GID information.  The string was an invalid GID, "
            + "and it couldn't be mapped to a groupname, either.";
    private static final String NO_FILE = "File does not exist on system or the file name was too long.";
    private static final String CANNOT_CHOWN = "Could not change ownership of file.  Permission denied.";
    private static final String CANNOT_STAT = "Could not query file for information.  Permission denied.";

    /** Ids that these machines' databases have no entry for. */
    private static final long NAMELESS_UID = 4242;
    private static final long NAMELESS_GID = 4243;

    @TempDir Path dir;

    // ---- Queries --------------------------------------------------------------------------------

    @Test
    void namesAreThoseTheDatabasesGive() throws Exception {
        String[] owners = {"0:0", "1:8", "7:7", "65534:65534"};
        List<Executable> checks = new ArrayList<>();
        for (String ids : owners) {
            Path file = owned(ids);
            checks.add(() -> assertEquals(stat(file, "%U"), UnixVentrix.getFileOwner(file.toString()), ids));
            checks.add(() -> assertEquals(stat(file, "%G"), UnixVentrix.getFileGroup(file.toString()), ids));
        }
        assertAll(checks);
        assertEquals("daemon", UnixVentrix.getFileOwner(owned("1:8").toString()));
        assertEquals("mail", UnixVentrix.getFileGroup(owned("1:8").toString()));
    }

    @Test
    void anIdWithoutEntryComesBackAsSignedDecimal() throws Exception {
        assumeNameless("passwd", NAMELESS_UID);
        assumeNameless("group", NAMELESS_GID);
        assumeNameless("passwd", 4294967294L);
        assumeNameless("group", 2147483648L);
        Path file = owned(NAMELESS_UID + ":" + NAMELESS_GID);
        assertEquals("4242", UnixVentrix.getFileOwner(file.toString()));
        assertEquals("4243", UnixVentrix.getFileGroup(file.toString()));
        Path high = owned("4294967294:2147483648");
        assertEquals("-2", UnixVentrix.getFileOwner(high.toString()));
        assertEquals("-2147483648", UnixVentrix.getFileGroup(high.toString()));
    }

    @Test
    void aLinkIsAnsweredForItselfDanglingOrNot() throws Exception {
        Path target = owned("0:0");
        Path link = Files.createSymbolicLink(dir.resolve("link"), target);
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("nowhere"));
        chown(link, "1:8");
        chown(dangling, "7:7");
        assertEquals("daemon", UnixVentrix.getFileOwner(link.toString()));
        assertEquals("mail", UnixVentrix.getFileGroup(link.toString()));
        assertEquals("lp", UnixVentrix.getFileOwner(dangling.toString()));
        assertEquals("lp", UnixVentrix.getFileGroup(dangling.toString()));
    }

    @Test
    void aQueryOfAMissingOrOverlongPathRaisesFileNotFound() {
        String missing = dir.resolve("missing").toString();
        String overlong = dir.resolve("x".repeat(1100)).toString();
        assertAll(
                () -> assertRaises(FileNotFoundException.class, ENOENT, NO_FILE, NOT_FOUND,
                        () -> UnixVentrix.getFileOwner(missing)),
                () -> assertRaises(FileNotFoundException.class, ENOENT, NO_FILE, NOT_FOUND,
                        () -> UnixVentrix.getFileGroup(missing)),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NO_FILE, NOT_FOUND,
                        () -> UnixVentrix.getFileOwner(overlong)),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NO_FILE, NOT_FOUND,
                        () -> UnixVentrix.setFileGroup(overlong, "0")));
    }

    @Test
    void nullArgumentsRaiseExtendedIoErrorWithErrnoZero() throws Exception {
        String file = owned("0:0").toString();
        String nullPath = "filename passed in was NULL.";
        String nullUser = "filename or username passed in was NULL.";
        String nullGroup = "filename or groupname passed in was NULL.";
        assertAll(
                () -> assertRaises(ExtendedIOException.class, 0, nullPath, EXTENDED_IO,
                        () -> UnixVentrix.getFileOwner(null)),
                () -> assertRaises(ExtendedIOException.class, 0, nullPath, EXTENDED_IO,
                        () -> UnixVentrix.getFileGroup(null)),
                () -> assertRaises(ExtendedIOException.class, 0, nullUser, EXTENDED_IO,
                        () -> UnixVentrix.setFileOwner(null, "root")),
                () -> assertRaises(ExtendedIOException.class, 0, nullUser, EXTENDED_IO,
                        () -> UnixVentrix.setFileOwner(file, null)),
                () -> assertRaises(ExtendedIOException.class, 0, nullGroup, EXTENDED_IO,
                        () -> UnixVentrix.setFileGroup(null, "root")),
                () -> assertRaises(ExtendedIOException.class, 0, nullGroup, EXTENDED_IO,
                        () -> UnixVentrix.setFileGroup(file, null)));
    }

    @Test
    void lookupsFromManyThreadsAtOnceGiveTheRightNames() throws Exception {
        String[] owners = {"0:0", "1:8", "7:7", "65534:65534", "2:12", NAMELESS_UID + ":" + NAMELESS_GID};
        List<String[]> expected = new ArrayList<>();
        for (String ids : owners) {
            Path file = owned(ids);
            expected.add(new String[] {file.toString(), nameOrId(file, "%U", "%u"), nameOrId(file, "%G", "%g")});
        }
        int threads = 16;
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            List<Future<String>> results = new ArrayList<>();
            for (int t = 0; t < threads; t++) {
                int offset = t;
                Callable<String> worker = () -> {
                    for (int i = 0; i < 400; i++) {
                        String[] fixture = expected.get((offset + i) % expected.size());
                        String owner = UnixVentrix.getFileOwner(fixture[0]);
                        String group = UnixVentrix.getFileGroup(fixture[0]);
                        if (!owner.equals(fixture[1]) || !group.equals(fixture[2])) {
                            return fixture[0] + ": " + owner + ":" + group + " instead of " + fixture[1] + ":"
                                    + fixture[2];
                        }
                    }
                    return "";
                };
                results.add(pool.submit(worker));
            }
            for (Future<String> result : results) {
                assertEquals("", result.get());
            }
        } finally {
            pool.shutdownNow();
        }
    }

    // ---- Changes --------------------------------------------------------------------------------

    @Test
    void namesAreLookedUpAndTheOtherIdIsKept() throws Exception {
        Path file = owned("0:0");
        UnixVentrix.setFileOwner(file.toString(), "daemon");
        assertEquals("1:0", ids(file));
        UnixVentrix.setFileGroup(file.toString(), "mail");
        assertEquals("1:8", ids(file));
        // A change to the ids the file already has still succeeds.
        UnixVentrix.setFileOwner(file.toString(), "daemon");
        assertEquals("1:8", ids(file));
    }

    static Stream<Arguments> idTexts() {
        return Stream.of(
                Arguments.of("0", 0L),
                Arguments.of("007", 7L),
                Arguments.of("", 0L),
                Arguments.of("2147483647", 2147483647L),
                Arguments.of(NAMELESS_UID + "", NAMELESS_UID),
                Arguments.of("0".repeat(1022) + "7", 7L));
    }

    @ParameterizedTest
    @MethodSource("idTexts")
    void digitsOnlyAreTakenAsTheIdWithoutLookup(String text, long id) throws Exception {
        Path file = owned("1:8");
        UnixVentrix.setFileOwner(file.toString(), text);
        assertEquals(id + ":8", ids(file));
        chown(file, "1:8");
        UnixVentrix.setFileGroup(file.toString(), text);
        assertEquals("1:" + id, ids(file));
    }

    static Stream<Arguments> refusedTexts() {
        return Stream.of(
                Arguments.of("2147483648", BAD_UID, BAD_GID),
                Arguments.of("99999999999999999999999", BAD_UID, BAD_GID),
                Arguments.of("-2", NO_SUCH_USER, BAD_GID),
                Arguments.of("+5", NO_SUCH_USER, BAD_GID),
                Arguments.of(" 5", NO_SUCH_USER, BAD_GID),
                Arguments.of("5 ", NO_SUCH_USER, BAD_GID),
                Arguments.of("no-such-name-here", NO_SUCH_USER, BAD_GID),
                Arguments.of("\u0663", NO_SUCH_USER, BAD_GID), // a digit, but not an ASCII one
                // Longer than 1023 bytes: refused whole, never cut to the id its first digits give;
                // digits only, it is a number out of range.
                Arguments.of("0".repeat(1023) + "7", BAD_UID, BAD_GID),
                Arguments.of("\u00e9".repeat(512), NO_SUCH_USER, BAD_GID));
    }

    @ParameterizedTest
    @MethodSource("refusedTexts")
    void otherTextsAreNamesAndUnknownOnesAreRefused(String text, String userMessage, String groupMessage)
            throws Exception {
        Path file = owned("1:8");
        assertRaises(InvalidUserException.class, 0, userMessage, INVALID_USER,
                () -> UnixVentrix.setFileOwner(file.toString(), text));
        assertRaises(InvalidGroupException.class, 0, groupMessage, INVALID_GROUP,
                () -> UnixVentrix.setFileGroup(file.toString(), text));
        assertEquals("1:8", ids(file));
    }

    @Test
    void aMissingFileIsReportedBeforeAnUnknownName() {
        String missing = dir.resolve("missing").toString();
        assertRaises(FileNotFoundException.class, ENOENT, NO_FILE, NOT_FOUND,
                () -> UnixVentrix.setFileOwner(missing, "no-such-user-here"));
        assertRaises(FileNotFoundException.class, ENOENT, NO_FILE, NOT_FOUND,
                () -> UnixVentrix.setFileGroup(missing, "2147483648"));
    }

    @Test
    void aChangeThroughALinkGivesTheTargetTheLinksOtherId() throws Exception {
        Path target = owned("0:0");
        Path link = Files.createSymbolicLink(dir.resolve("link"), target);
        chown(link, "7:8");
        UnixVentrix.setFileOwner(link.toString(), "daemon");
        assertEquals("1:8", ids(target));
        assertEquals("7:8", ids(link));

        chown(target, "0:0");
        UnixVentrix.setFileGroup(link.toString(), "12");
        assertEquals("7:12", ids(target));
        assertEquals("7:8", ids(link));

        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("nowhere"));
        assertRaises(FileNotFoundException.class, ENOENT, NO_FILE, NOT_FOUND,
                () -> UnixVentrix.setFileOwner(dangling.toString(), "0"));
    }

    @Test
    void anUnprivilegedCallerCannotGiveFilesAway() throws Exception {
        Fixtures.openToAll(dir);
        Path own = owned(ChildJvm.NOBODY + ":" + ChildJvm.NOBODY);
        Path closed = Fixtures.directory(dir, "closed", 0700);
        Path hidden = Fixtures.file(closed, "hidden", 0644);
        List<Outcome> outcomes = ChildJvm.create().asNobody().probe(
                "setFileOwner", own.toString(), "root", ";",
                "setFileGroup", own.toString(), "0", ";",
                "setFileGroup", own.toString(), "nogroup", ";",
                "getFileOwner", hidden.toString(), ";",
                "setFileOwner", hidden.toString(), "nobody").outcomes();
        assertEquals(5, outcomes.size(), outcomes::toString);
        assertThrew(outcomes.get(0), AccessDeniedException.class, EPERM, CANNOT_CHOWN, ACCESS_DENIED);
        assertThrew(outcomes.get(1), AccessDeniedException.class, EPERM, CANNOT_CHOWN, ACCESS_DENIED);
        assertReturned(outcomes.get(2));
        assertThrew(outcomes.get(3), AccessDeniedException.class, EACCES, CANNOT_STAT, ACCESS_DENIED);
        assertThrew(outcomes.get(4), AccessDeniedException.class, EACCES, CANNOT_STAT, ACCESS_DENIED);
        assertEquals(ChildJvm.NOBODY + ":" + ChildJvm.NOBODY, ids(own));
    }

    @Test
    void aFileOnAReadOnlyFileSystemCannotChangeHands() throws Exception {
        Path mount = Files.createDirectory(dir.resolve("ro"));
        String file = mount.resolve("file").toString();
        List<Outcome> outcomes = ChildJvm.create().inReadOnlyTmpfs(mount, "touch \"$D/file\"").probe(
                "setFileOwner", file, "0", ";",
                "setFileGroup", file, "daemon", ";",
                "getFileOwner", file).outcomes();
        assertEquals(3, outcomes.size(), outcomes::toString);
        assertThrew(outcomes.get(0), AccessDeniedException.class, EROFS, CANNOT_CHOWN, ACCESS_DENIED);
        assertThrew(outcomes.get(1), AccessDeniedException.class, EROFS, CANNOT_CHOWN, ACCESS_DENIED);
        assertEquals("root", outcomes.get(2).value);
    }

    /**
     * Against crafted user and group files, bind-mounted over the real ones in a child's own mount
     * namespace: records that do not fit the lookup's scratch buffer, names made of digits, names
     * outside ASCII.
     */
    @Test
    void craftedDatabasesShowWhatCountsAsANameAndWhatDoesNot() throws Exception {
        StringBuilder members = new StringBuilder();
        // Over 1 MiB, more than a lookup is ever given room for.
        for (int i = 0; i < 100000; i++) {
            members.append(i == 0 ? "" : ",").append(String.format("member%05d", i));
        }
        Path group = dir.resolve("group");
        // The large records come last: the C library's file lookups give up on the first line
        // that does not fit the largest buffer, whatever they look for.
        Files.write(group, ("root:x:0:\n"
                + "small:x:4242:\n"
                + "gr\u00fcppe:x:4244:\n"
                + "007:x:4245:\n"
                + "2147483648:x:4246:\n").getBytes(StandardCharsets.UTF_8));
        Files.write(group, new byte[] {'g', 'r', (byte) 0xFC, 'p', ':', 'x', ':', '4', '2', '4', '7', ':', '\n'},
                StandardOpenOption.APPEND);
        Files.write(group, ("big:x:4243:" + members + "\n").getBytes(StandardCharsets.UTF_8),
                StandardOpenOption.APPEND);
        Path passwd = dir.resolve("passwd");
        Files.write(passwd, ("root:x:0:0:root:/root:/bin/sh\n"
                + "007:x:4345:4345::/:/bin/sh\n"
                + "2147483648:x:4346:4346::/:/bin/sh\n"
                + "huge:x:4343:4343:" + "g".repeat(1100000) + ":/:/bin/sh\n").getBytes(StandardCharsets.UTF_8));

        Path big = owned("4343:4243");
        Path small = owned("0:4242");
        Path utf8 = owned("0:4244");
        Path latin1 = owned("0:4247");
        Path byDigits = owned("0:0");
        Path byLongNumber = owned("0:0");
        Path refused = owned("0:0");
        String f = big.toString();
        List<Outcome> outcomes = ChildJvm.create()
                .inMountNamespace("mount --bind \"$1\" /etc/group && mount --bind \"$2\" /etc/passwd"
                        // The crafted records are there, for a reader with a large enough buffer.
                        + " && getent group big >/dev/null && getent passwd huge >/dev/null",
                        group.toString(), passwd.toString())
                .probe("getFileGroup", f, ";",
                        "getFileOwner", f, ";",
                        "getFileGroup", small.toString(), ";",
                        "getFileGroup", utf8.toString(), ";",
                        "getFileGroup", latin1.toString(), ";",
                        "setFileGroup", refused.toString(), "big", ";",
                        "setFileOwner", refused.toString(), "huge", ";",
                        "setFileGroup", byDigits.toString(), "007", ";",
                        "setFileOwner", byDigits.toString(), "007", ";",
                        "setFileGroup", byLongNumber.toString(), "2147483648", ";",
                        "setFileOwner", byLongNumber.toString(), "2147483648", ";",
                        "setFileGroup", refused.toString(), "small")
                .outcomes();
        assertEquals(12, outcomes.size(), outcomes::toString);
        assertEquals("4243", outcomes.get(0).value, "a group record too large for the buffer is nameless");
        assertEquals("4343", outcomes.get(1).value, "a user record too large for the buffer is nameless");
        assertEquals("small", outcomes.get(2).value);
        assertEquals("gr\u00fcppe", outcomes.get(3).value);
        assertEquals("gr\ufffdp", outcomes.get(4).value, "a byte that is not UTF-8 comes back as U+FFFD");
        assertThrew(outcomes.get(5), InvalidGroupException.class, 0, BAD_GID, INVALID_GROUP);
        assertThrew(outcomes.get(6), InvalidUserException.class, 0, NO_SUCH_USER, INVALID_USER);
        for (int i = 7; i < 12; i++) {
            assertReturned(outcomes.get(i));
        }
        assertEquals("7:7", ids(byDigits), "digits are the id even where a name of them exists");
        assertEquals("4346:4246", ids(byLongNumber), "a number out of range is looked up as a name");
        assertEquals("0:4242", ids(refused));
    }

    @Test
    void theTraceTellsWhatIsAssigned() throws Exception {
        Path file = owned("0:0");
        String f = file.toString();
        ChildJvm.Result result = ChildJvm.create()
                .env("__JNI_VENTRIX_DEBUG", "").env("__JNI_VENTRIX_ENTRYEXIT", "")
                .probe("setFileOwner", f, "daemon", ";", "setFileGroup", f, "8");
        result.outcomes();
        String out = result.stdout();
        String[] lines = {
            "> entering: [Java_com_kel_io_file_UnixVentrix_setFileOwner]\n",
            "Altering file ownership for file: [" + f + "] to user: [daemon]\n",
            "STATing file: [" + f + "]\n",
            "Assigning file: [" + f + "] owner to be UID: [1]\n",
            "< exiting: [Java_com_kel_io_file_UnixVentrix_setFileOwner]\n",
            "> entering: [Java_com_kel_io_file_UnixVentrix_setFileGroup]\n",
            "Altering file ownership for file: [" + f + "] to group: [8]\n",
            "STATing file: [" + f + "]\n",
            "Assigning file: [" + f + "] group to be GID: [8]\n",
            "< exiting: [Java_com_kel_io_file_UnixVentrix_setFileGroup]\n",
        };
        int at = 0;
        for (String line : lines) {
            int found = out.indexOf("]: " + line, at);
            assertTrue(found >= 0, () -> "no line " + line + " after position in:\n" + out);
            at = found + line.length();
        }
        assertEquals("1:8", ids(file));
    }

    // ---- Helpers --------------------------------------------------------------------------------

    private int fixtures;

    /** A new file in dir with the given "uid:gid". */
    private Path owned(String ids) throws IOException {
        Path file = Fixtures.file(dir, "file" + fixtures++, 0644);
        chown(file, ids);
        return file;
    }

    private static void chown(Path path, String ids) throws IOException {
        Fixtures.run("chown", "-h", ids, path.toString());
    }

    private static String stat(Path path, String format) throws IOException {
        return Fixtures.output("stat", "-c", format, path.toString()).trim();
    }

    /** The "uid:gid" of path itself. */
    private static String ids(Path path) throws IOException {
        return stat(path, "%u:%g");
    }

    /** The name stat shows, or the id where it shows none. */
    private static String nameOrId(Path path, String name, String id) throws IOException {
        String shown = stat(path, name);
        return shown.equals("UNKNOWN") ? stat(path, id) : shown;
    }

    private static void assumeNameless(String database, long id) throws Exception {
        Process process = new ProcessBuilder("getent", database, Long.toString(id)).start();
        process.getInputStream().readAllBytes();
        assumeTrue(process.waitFor() == 2, database + " has an entry for " + id);
    }

    private static String message(int errno, String own, String standard) {
        return String.format("[ERRNO: %03d] MSG: %s : %s", errno, own, standard);
    }

    private static void assertRaises(Class<? extends UnixIOException> type, int errno, String own, String standard,
            Executable call) {
        UnixIOException e = assertThrows(type, call);
        assertEquals(errno, e.getErrno());
        assertEquals(message(errno, own, standard), e.getMessage());
    }

    private static void assertThrew(Outcome outcome, Class<?> type, int errno, String own, String standard) {
        assertTrue(outcome.threw(), outcome::toString);
        assertEquals(type.getName(), outcome.exceptionClass);
        assertEquals(errno, outcome.errno);
        assertEquals(message(errno, own, standard), outcome.message);
    }

    private static void assertReturned(Outcome outcome) {
        assertFalse(outcome.threw(), outcome::toString);
    }
}
