package com.kel.io.file;

import static com.kel.io.file.testing.Errno.EACCES;
import static com.kel.io.file.testing.Errno.ENAMETOOLONG;
import static com.kel.io.file.testing.Errno.ENOENT;
import static com.kel.io.file.testing.Errno.EPERM;
import static com.kel.io.file.testing.Errno.EROFS;
import static com.kel.io.file.testing.Messages.BAD_GID;
import static com.kel.io.file.testing.Messages.BAD_UID;
import static com.kel.io.file.testing.Messages.CHOWN_DENIED;
import static com.kel.io.file.testing.Messages.NOT_FOUND;
import static com.kel.io.file.testing.Messages.NO_SUCH_USER;
import static com.kel.io.file.testing.Messages.NULL_GROUP;
import static com.kel.io.file.testing.Messages.NULL_PATH;
import static com.kel.io.file.testing.Messages.NULL_USER;
import static com.kel.io.file.testing.Messages.QUERY_DENIED;
import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.kel.io.file.exception.AccessDeniedException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.exception.InvalidGroupException;
import com.kel.io.file.exception.InvalidUserException;
import com.kel.io.file.testing.Call;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Failure;
import com.kel.io.file.testing.FailureRow;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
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
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Owner and group, read and changed through the Java class on real files; as tables across the two sides. */
class OwnershipTest {

    /** The two sides of ownership: every method, text and id that differs between owner and group. */
    enum Side {
        OWNER("getFileOwner", "setFileOwner", "%U", "%u", InvalidUserException.class, NO_SUCH_USER, BAD_UID),
        GROUP("getFileGroup", "setFileGroup", "%G", "%g", InvalidGroupException.class, BAD_GID, BAD_GID);

        final String query;
        final String change;
        final String nameFormat;
        final String idFormat;
        final Class<? extends Throwable> invalid;
        final String unknownName;
        final String outOfRange;

        Side(String query, String change, String nameFormat, String idFormat, Class<? extends Throwable> invalid,
                String unknownName, String outOfRange) {
            this.query = query;
            this.change = change;
            this.nameFormat = nameFormat;
            this.idFormat = idFormat;
            this.invalid = invalid;
            this.unknownName = unknownName;
            this.outOfRange = outOfRange;
        }

        Object query(Path path) throws IOException {
            return Call.of(query).on(path.toString());
        }

        void change(Path path, String text) throws IOException {
            Call.of(change, text).on(path.toString());
        }

        /** The "uid:gid" a file of ids has once this side's id is id. */
        String withId(String ids, long id) {
            String[] both = ids.split(":");
            return this == OWNER ? id + ":" + both[1] : both[0] + ":" + id;
        }

        Failure refused(String message) {
            return Failure.of(invalid, 0, message);
        }
    }

    /** Ids that these machines' databases have no entry for. */
    private static final long NAMELESS_UID = 4242;
    private static final long NAMELESS_GID = 4243;

    @TempDir Path dir;

    @BeforeEach
    void filesOfOtherOwnersNeedRoot() {
        Privileges.assumeRoot("files given to other owners");
    }

    // ---- Queries --------------------------------------------------------------------------------

    @Test
    void namesAreThoseTheDatabasesGive() throws Exception {
        String[] owners = {"0:0", "1:8", "7:7", "65534:65534"};
        List<Executable> checks = new ArrayList<>();
        for (String ids : owners) {
            Path file = owned(ids);
            for (Side side : Side.values()) {
                checks.add(() -> assertEquals(stat(file, side.nameFormat), side.query(file), side + " " + ids));
            }
        }
        assertAll(checks);
        assertEquals("daemon", Side.OWNER.query(owned("1:8")));
        assertEquals("mail", Side.GROUP.query(owned("1:8")));
    }

    @Test
    void anIdWithoutEntryComesBackAsSignedDecimal() throws Exception {
        assumeNameless("passwd", NAMELESS_UID);
        assumeNameless("group", NAMELESS_GID);
        assumeNameless("passwd", 4294967294L);
        assumeNameless("group", 2147483648L);
        Path file = owned(NAMELESS_UID + ":" + NAMELESS_GID);
        Path high = owned("4294967294:2147483648");
        Object[][] cases = {
            {Side.OWNER, file, "4242"},
            {Side.GROUP, file, "4243"},
            {Side.OWNER, high, "-2"},
            {Side.GROUP, high, "-2147483648"},
        };
        for (Object[] c : cases) {
            Side side = (Side) c[0];
            assertEquals(c[2], side.query((Path) c[1]), side + " of " + c[1]);
        }
    }

    @Test
    void aLinkIsAnsweredForItselfDanglingOrNot() throws Exception {
        Path target = owned("0:0");
        Path link = Files.createSymbolicLink(dir.resolve("link"), target);
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("nowhere"));
        chown(link, "1:8");
        chown(dangling, "7:7");
        Object[][] cases = {
            {Side.OWNER, link, "daemon"},
            {Side.GROUP, link, "mail"},
            {Side.OWNER, dangling, "lp"},
            {Side.GROUP, dangling, "lp"},
        };
        for (Object[] c : cases) {
            Side side = (Side) c[0];
            assertEquals(c[2], side.query((Path) c[1]), side + " of " + c[1]);
        }
    }

    // ---- Failures of the four, as one table -------------------------------------------------------

    private static Failure notFound(int errno) {
        return Failure.of(FileNotFoundException.class, errno, NOT_FOUND);
    }

    /** Rows on the fixtures "file" and "dangling" (a link to nothing); nothing may change. */
    static Stream<FailureRow> failures() {
        String overlong = "x".repeat(1100);
        return Stream.of(
                FailureRow.of(Call.of("getFileOwner"), "missing", notFound(ENOENT)),
                FailureRow.of(Call.of("getFileGroup"), "missing", notFound(ENOENT)),
                FailureRow.of(Call.of("getFileOwner"), overlong, notFound(ENAMETOOLONG)),
                FailureRow.of(Call.of("getFileGroup"), overlong, notFound(ENAMETOOLONG)),
                FailureRow.of(Call.of("setFileOwner", "0"), overlong, notFound(ENAMETOOLONG)),
                FailureRow.of(Call.of("setFileGroup", "0"), overlong, notFound(ENAMETOOLONG)),
                // A missing file is reported before an unknown name.
                FailureRow.of(Call.of("setFileOwner", "no-such-user-here"), "missing", notFound(ENOENT)),
                FailureRow.of(Call.of("setFileGroup", "2147483648"), "missing", notFound(ENOENT)),
                // chown follows a link: one to nothing names no file.
                FailureRow.of(Call.of("setFileOwner", "0"), "dangling", notFound(ENOENT)),
                FailureRow.of(Call.of("setFileGroup", "0"), "dangling", notFound(ENOENT)),

                FailureRow.of(Call.of("getFileOwner"), null, Failure.nullArgument(NULL_PATH)),
                FailureRow.of(Call.of("getFileGroup"), null, Failure.nullArgument(NULL_PATH)),
                FailureRow.of(Call.of("setFileOwner", "root"), null, Failure.nullArgument(NULL_USER)),
                FailureRow.of(Call.of("setFileOwner", (Object) null), "file", Failure.nullArgument(NULL_USER)),
                FailureRow.of(Call.of("setFileGroup", "root"), null, Failure.nullArgument(NULL_GROUP)),
                FailureRow.of(Call.of("setFileGroup", (Object) null), "file", Failure.nullArgument(NULL_GROUP)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("failures")
    void aFailureRaisesItsRowAndChangesNothing(FailureRow row) throws Exception {
        chown(Fixtures.file(dir, "file", 0644), "1:8");
        Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("nowhere"));
        row.assertInThisJvm(dir);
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

    // ---- Changes --------------------------------------------------------------------------------

    @Test
    void namesAreLookedUpAndTheOtherIdIsKept() throws Exception {
        Path file = owned("0:0");
        Side.OWNER.change(file, "daemon");
        assertEquals("1:0", ids(file));
        Side.GROUP.change(file, "mail");
        assertEquals("1:8", ids(file));
        // A change to the ids the file already has still succeeds.
        Side.OWNER.change(file, "daemon");
        assertEquals("1:8", ids(file));
    }

    static Stream<Arguments> idTexts() {
        List<Arguments> rows = new ArrayList<>();
        Object[][] texts = {
            {"0", 0L}, {"007", 7L}, {"", 0L}, {"2147483647", 2147483647L}, {NAMELESS_UID + "", NAMELESS_UID},
            {"0".repeat(1022) + "7", 7L},
        };
        for (Object[] text : texts) {
            for (Side side : Side.values()) {
                rows.add(Arguments.of(side, text[0], text[1]));
            }
        }
        return rows.stream();
    }

    @ParameterizedTest(name = "{0} {1}")
    @MethodSource("idTexts")
    void digitsOnlyAreTakenAsTheIdWithoutLookup(Side side, String text, long id) throws Exception {
        Path file = owned("1:8");
        side.change(file, text);
        assertEquals(side.withId("1:8", id), ids(file));
    }

    static Stream<Arguments> refusedTexts() {
        List<Arguments> rows = new ArrayList<>();
        String[] outOfRange = {
            "2147483648", "99999999999999999999999",
            // Longer than 1023 bytes, digits only: a number out of range, never cut to the id
            // its first digits give.
            "0".repeat(1023) + "7",
        };
        String[] names = {
            "-2", "+5", " 5", "5 ", "no-such-name-here",
            "\u0663", // a digit, but not an ASCII one
            // Longer than 1023 bytes: refused whole.
            "\u00e9".repeat(512),
        };
        for (Side side : Side.values()) {
            for (String text : outOfRange) {
                rows.add(Arguments.of(side, text, side.refused(side.outOfRange)));
            }
            for (String text : names) {
                rows.add(Arguments.of(side, text, side.refused(side.unknownName)));
            }
        }
        return rows.stream();
    }

    @ParameterizedTest(name = "{0} {1}: {2}")
    @MethodSource("refusedTexts")
    void otherTextsAreNamesAndUnknownOnesAreRefused(Side side, String text, Failure refusal) throws Exception {
        Path file = owned("1:8");
        refusal.assertRaisedWithoutChange(dir, () -> side.change(file, text), side + " " + text);
        assertEquals("1:8", ids(file));
    }

    @Test
    void aChangeThroughALinkGivesTheTargetTheLinksOtherId() throws Exception {
        Path target = owned("0:0");
        Path link = Files.createSymbolicLink(dir.resolve("link"), target);
        chown(link, "7:8");
        Side.OWNER.change(link, "daemon");
        assertEquals("1:8", ids(target));
        assertEquals("7:8", ids(link));

        chown(target, "0:0");
        Side.GROUP.change(link, "12");
        assertEquals("7:12", ids(target));
        assertEquals("7:8", ids(link));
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
        Failure.of(AccessDeniedException.class, EPERM, CHOWN_DENIED).assertOutcome(outcomes.get(0));
        Failure.of(AccessDeniedException.class, EPERM, CHOWN_DENIED).assertOutcome(outcomes.get(1));
        assertReturned(outcomes.get(2));
        Failure.of(AccessDeniedException.class, EACCES, QUERY_DENIED).assertOutcome(outcomes.get(3));
        Failure.of(AccessDeniedException.class, EACCES, QUERY_DENIED).assertOutcome(outcomes.get(4));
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
        Failure.of(AccessDeniedException.class, EROFS, CHOWN_DENIED).assertOutcome(outcomes.get(0));
        Failure.of(AccessDeniedException.class, EROFS, CHOWN_DENIED).assertOutcome(outcomes.get(1));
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
        // Over 1 MiB: a lookup's room grows until the record fits.
        for (int i = 0; i < 100000; i++) {
            members.append(i == 0 ? "" : ",").append(String.format("member%05d", i));
        }
        Path group = dir.resolve("group");
        // The large records come last (LargeDatabaseTest puts them first).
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
        Path byLargeNames = owned("0:0");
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
                        "setFileGroup", refused.toString(), "no-such-group", ";",
                        "setFileOwner", refused.toString(), "no-such-user", ";",
                        "setFileGroup", byDigits.toString(), "007", ";",
                        "setFileOwner", byDigits.toString(), "007", ";",
                        "setFileGroup", byLongNumber.toString(), "2147483648", ";",
                        "setFileOwner", byLongNumber.toString(), "2147483648", ";",
                        "setFileGroup", refused.toString(), "small", ";",
                        "setFileGroup", byLargeNames.toString(), "big", ";",
                        "setFileOwner", byLargeNames.toString(), "huge")
                .outcomes();
        assertEquals(14, outcomes.size(), outcomes::toString);
        assertEquals("big", outcomes.get(0).value, "a group record of 1.1 MB has its name");
        assertEquals("huge", outcomes.get(1).value, "a user record of 1.1 MB has its name");
        assertEquals("small", outcomes.get(2).value);
        assertEquals("gr\u00fcppe", outcomes.get(3).value);
        assertEquals("gr\ufffdp", outcomes.get(4).value, "a byte that is not UTF-8 comes back as U+FFFD");
        Failure.of(InvalidGroupException.class, 0, BAD_GID).assertOutcome(outcomes.get(5));
        Failure.of(InvalidUserException.class, 0, NO_SUCH_USER).assertOutcome(outcomes.get(6));
        for (int i = 7; i < 14; i++) {
            assertReturned(outcomes.get(i));
        }
        assertEquals("7:7", ids(byDigits), "digits are the id even where a name of them exists");
        assertEquals("4346:4246", ids(byLongNumber), "a number out of range is looked up as a name");
        assertEquals("0:4242", ids(refused));
        assertEquals("4343:4243", ids(byLargeNames), "large records are found by name too");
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
            "Assigning file: [" + f + "] owner to be UID: [1]\n",
            "< exiting: [Java_com_kel_io_file_UnixVentrix_setFileOwner]\n",
            "> entering: [Java_com_kel_io_file_UnixVentrix_setFileGroup]\n",
            "Altering file ownership for file: [" + f + "] to group: [8]\n",
            "Assigning file: [" + f + "] group to be GID: [8]\n",
            "< exiting: [Java_com_kel_io_file_UnixVentrix_setFileGroup]\n",
        };
        int at = 0;
        for (String line : lines) {
            int found = out.indexOf("]: " + line, at);
            assertTrue(found >= 0, () -> "no line " + line + " after position in:\n" + out);
            at = found + line.length();
        }
        // The change reads the file's status without a line of its own.
        assertFalse(out.contains("STATing file: "), out);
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

    private static void assertReturned(Outcome outcome) {
        assertFalse(outcome.threw(), outcome::toString);
    }
}
