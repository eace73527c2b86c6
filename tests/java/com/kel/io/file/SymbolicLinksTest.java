package com.kel.io.file;

import static com.kel.io.file.testing.Errno.EACCES;
import static com.kel.io.file.testing.Errno.EINVAL;
import static com.kel.io.file.testing.Errno.EISDIR;
import static com.kel.io.file.testing.Errno.ELOOP;
import static com.kel.io.file.testing.Errno.ENAMETOOLONG;
import static com.kel.io.file.testing.Errno.ENOENT;
import static com.kel.io.file.testing.Errno.ENOTDIR;
import static com.kel.io.file.testing.Errno.EPERM;
import static com.kel.io.file.testing.Errno.EROFS;
import static com.kel.io.file.testing.Messages.CREATE_DENIED;
import static com.kel.io.file.testing.Messages.LINK_NOT_FOUND;
import static com.kel.io.file.testing.Messages.NOT_FOUND;
import static com.kel.io.file.testing.Messages.NULL_LINK;
import static com.kel.io.file.testing.Messages.NULL_PATH;
import static com.kel.io.file.testing.Messages.QUERY_DENIED;
import static com.kel.io.file.testing.Messages.REMOVE_DENIED;
import static com.kel.io.file.testing.Messages.SYSTEM_ERROR;
import static com.kel.io.file.testing.Messages.UNKNOWN;
import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.kel.io.file.exception.AccessDeniedException;
import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.testing.Call;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Failure;
import com.kel.io.file.testing.FailureRow;
import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.ServerSocketChannel;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

class SymbolicLinksTest {

    @TempDir Path dir;

    // ---- isSymLink ------------------------------------------------------------------------------

    @Test
    void isSymLinkAnswersForThePathItself() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Path directory = Fixtures.directory(dir, "dir", 0755);
        Path fifo = dir.resolve("fifo");
        Fixtures.run("mkfifo", fifo.toString());
        Path socket = dir.resolve("socket");
        try (ServerSocketChannel server = ServerSocketChannel.open(StandardProtocolFamily.UNIX)) {
            server.bind(UnixDomainSocketAddress.of(socket));
            Map<Path, Integer> cases = new LinkedHashMap<>();
            cases.put(Files.createSymbolicLink(dir.resolve("to-file"), file), 1);
            cases.put(Files.createSymbolicLink(dir.resolve("to-dir"), directory), 1);
            cases.put(Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("missing")), 1);
            cases.put(Files.createSymbolicLink(dir.resolve("relative-dangling"), Path.of("../nowhere")), 1);
            cases.put(Files.createSymbolicLink(dir.resolve("to-link"), dir.resolve("to-file")), 1);
            cases.put(file, 0);
            cases.put(directory, 0);
            cases.put(fifo, 0);
            cases.put(socket, 0);
            cases.put(Path.of("/dev/null"), 0);
            assertTable(cases, path -> UnixVentrix.isSymLink(path.toString()));
        }
    }

    // ---- getSymLinkValue ------------------------------------------------------------------------

    @Test
    void getSymLinkValueReturnsTheStoredTextUnresolved() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        String atLimit = "t".repeat(1023);
        Map<String, String> texts = new LinkedHashMap<>();
        texts.put("absolute", file.toString());
        texts.put("relative", "../" + dir.getFileName() + "/./file");
        texts.put("dangling", "no/such/file");
        texts.put("spaces", "a name with  spaces and\ta tab");
        texts.put("at-limit", atLimit);
        texts.put("accented", "caf\u00e9");
        texts.put("dot-segments", "./a//b/../c/");
        List<Executable> checks = new ArrayList<>();
        for (Map.Entry<String, String> text : texts.entrySet()) {
            String link = dir.resolve(text.getKey()).toString();
            Fixtures.run("ln", "-s", text.getValue(), link);
            checks.add(() -> assertEquals(text.getValue(), UnixVentrix.getSymLinkValue(link), text.getKey()));
        }
        assertAll(checks);
    }

    @Test
    void getSymLinkValueDoesNotFollowAChain() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Files.createSymbolicLink(dir.resolve("first"), file);
        Files.createSymbolicLink(dir.resolve("second"), Path.of("first"));
        assertEquals("first", UnixVentrix.getSymLinkValue(dir.resolve("second").toString()));
        assertEquals(file.toString(), UnixVentrix.getSymLinkValue(dir.resolve("first").toString()));
    }

    @Test
    void getSymLinkValueReturnsALongTextWhole() throws Exception {
        Map<String, String> cases = new LinkedHashMap<>();
        for (int length : new int[] {1024, 1025, 1500, 4095}) {
            StringBuilder text = new StringBuilder();
            while (text.length() < length) {
                text.append("segment").append(text.length()).append('/');
            }
            text.setLength(length);
            Path link = dir.resolve("long-" + length);
            Fixtures.run("ln", "-s", text.toString(), link.toString());
            cases.put(link.toString(), text.toString());
        }
        List<Executable> checks = new ArrayList<>();
        cases.forEach((link, expected) -> checks.add(
                () -> assertEquals(expected, UnixVentrix.getSymLinkValue(link), link)));
        assertAll(checks);
    }

    // ---- Link texts that are not plain ASCII -----------------------------------------------------

    @Test
    void aSupplementaryCharacterTravelsBothWays() throws Exception {
        String text = "smile-\uD83D\uDE00-\uD801\uDC37";
        Path link = dir.resolve("emoji");
        UnixVentrix.createSymLink(link.toString(), text);
        // On disk as standard UTF-8: one 4-byte sequence per character.
        assertEquals(hex(text.getBytes(StandardCharsets.UTF_8)), rawLinkText(link));
        assertEquals(text, UnixVentrix.getSymLinkValue(link.toString()));
        assertEquals(Path.of(text), Files.readSymbolicLink(link));
    }

    @Test
    void bytesThatAreNotUtf8ComeBackAsReplacementCharacters() throws Exception {
        Map<String, String> cases = new LinkedHashMap<>();
        cases.put("\\377", "\uFFFD");
        cases.put("a\\377b", "a\uFFFDb");
        cases.put("caf\\351", "caf\uFFFD");          // ISO-8859-1 e acute
        // As NIO reads them: the JDK's decoder takes an encoded surrogate half, and a
        // sequence cut at the end, each as one U+FFFD.
        cases.put("\\355\\240\\200", "\uFFFD");  // an encoded surrogate half
        cases.put("\\300\\200", "\uFFFD\uFFFD");     // an overlong NUL
        cases.put("\\360\\237\\230", "\uFFFD"); // a cut 4-byte sequence
        int i = 0;
        Map<String, String> expected = new LinkedHashMap<>();
        for (Map.Entry<String, String> c : cases.entrySet()) {
            Path link = dir.resolve("bytes-" + i++);
            Fixtures.run("sh", "-c", "ln -s \"$(printf '" + c.getKey() + "')\" \"$1\"", "sh", link.toString());
            expected.put(link.toString(), c.getValue());
        }
        List<Executable> checks = new ArrayList<>();
        expected.forEach((link, text) -> checks.add(
                () -> assertEquals(text, UnixVentrix.getSymLinkValue(link), link)));
        assertAll(checks);
    }

    @Test
    void aTextWithACharacterAcrossByte1023ComesBackWhole() throws Exception {
        // 1022 ASCII bytes, then a 2-byte character whose first byte is the 1023rd.
        String text = "x".repeat(1022) + "\u00e9tail";
        Path link = dir.resolve("across");
        Fixtures.run("ln", "-s", text, link.toString());
        assertEquals(text, UnixVentrix.getSymLinkValue(link.toString()));
    }

    @Test
    void underAnIso88591LocaleTextsAreConvertedBothWays() throws Exception {
        Path made = dir.resolve("made-there");
        Path read = dir.resolve("read-there");
        Fixtures.run("sh", "-c", "ln -s \"$(printf 'caf\\351 \\377')\" \"$1\"", "sh", read.toString());
        List<Outcome> outcomes = ChildJvm.create().locale("en_US.ISO-8859-1")
                .probe("createSymLink", made.toString(), "caf\\u00e9", ";",
                        "getSymLinkValue", made.toString(), ";",
                        "getSymLinkValue", read.toString())
                .outcomes();
        assertEquals(3, outcomes.size(), outcomes::toString);
        assertFalse(outcomes.get(0).threw(), outcomes::toString);
        // The native form of e acute in ISO-8859-1 is the single byte E9.
        assertEquals("636166e9", rawLinkText(made));
        assertEquals("caf\u00e9", outcomes.get(1).value);
        assertEquals("caf\u00e9 \u00ff", outcomes.get(2).value);
        // The same bytes read under UTF-8 are not UTF-8.
        assertEquals("caf\uFFFD", UnixVentrix.getSymLinkValue(made.toString()));
    }

    /** A link in dir holding exactly these bytes. */
    private Path linkOfBytes(String name, byte[] text) throws IOException {
        StringBuilder octal = new StringBuilder();
        for (byte b : text) {
            octal.append(String.format("\\%03o", b & 0xFF));
        }
        Path link = dir.resolve(name);
        Fixtures.run("sh", "-c", "ln -s \"$(printf \"$2\")\" \"$1\"", "sh", link.toString(), octal.toString());
        assertEquals(hex(text), rawLinkText(link));
        return link;
    }

    /** The text the library hands back for bytes under the JDK's file-name charset. */
    private static String expectedText(byte[] bytes, Charset charset) {
        if (!charset.equals(StandardCharsets.US_ASCII)) {
            return new String(bytes, charset);
        }
        // The C locale: valid UTF-8 is read as UTF-8, any other byte above 0x7F as U+FFFD.
        try {
            return StandardCharsets.UTF_8.newDecoder().decode(java.nio.ByteBuffer.wrap(bytes)).toString();
        } catch (java.nio.charset.CharacterCodingException e) {
            return new String(bytes, StandardCharsets.US_ASCII);
        }
    }

    @Test
    void longTextsComeBackAsTheJdkReadsThemOnEitherSideOfTheDecoderLengths() throws Exception {
        // Lengths in bytes around 512 (any text) and 1280 (ASCII), from which the JDK's decoder
        // makes the string where it reads the bytes as the library does: ASCII, 2-, 3- and 4-byte
        // UTF-8, bytes that are not UTF-8, and ASCII with one byte that is not, first or last;
        // with the trace off and on.  Each character of these texts stands for one byte.
        String utf8Four = "\u00f0\u009f\u0098\u0080";
        Map<String, String> bytes = new LinkedHashMap<>();
        for (int length : new int[] {1279, 1280, 1281, 4095}) {
            bytes.put("ascii-" + length, "a".repeat(length));
        }
        for (int length : new int[] {511, 512, 513}) {
            bytes.put("utf8-2-" + length, "a".repeat(length % 2) + "\u00c3\u00a9".repeat(length / 2));
            bytes.put("latin1-" + length, "\u00e9".repeat(length));
            bytes.put("ascii-then-ff-" + length, "a".repeat(length - 1) + "\u00ff");
        }
        // Sequences of three bytes: alone, and one after 2-byte characters, in the last word
        // of eight bytes and after it.
        bytes.put("utf8-3-513", "\u00e4\u00b8\u00ad".repeat(171));
        bytes.put("utf8-2-then-3-513", "\u00c3\u00a9".repeat(255) + "\u00e4\u00b8\u00ad");
        bytes.put("utf8-2-then-3-515", "\u00c3\u00a9".repeat(256) + "\u00e4\u00b8\u00ad");
        bytes.put("utf8-4-512", utf8Four.repeat(128));
        bytes.put("utf8-4-cut-512", "a" + utf8Four.repeat(127) + utf8Four.substring(0, 3));
        bytes.put("ff-then-ascii-1281", "\u00ff" + "a".repeat(1280));
        bytes.put("ascii-then-e9-1281", "a".repeat(1280) + "\u00e9");
        bytes.put("utf8-2-4095", "a" + "\u00c3\u00a9".repeat(2047));
        Map<String, byte[]> texts = new LinkedHashMap<>();
        bytes.forEach((name, text) -> texts.put(name, text.getBytes(StandardCharsets.ISO_8859_1)));
        Map<String, Path> links = new LinkedHashMap<>();
        List<String> steps = new ArrayList<>();
        for (Map.Entry<String, byte[]> text : texts.entrySet()) {
            Path link = linkOfBytes(text.getKey(), text.getValue());
            links.put(text.getKey(), link);
            steps.addAll(List.of("getSymLinkValue", link.toString(), ";"));
        }
        String[][] locales = {
            {"C.UTF-8", "UTF-8"}, {"C", "US-ASCII"}, {"en_US.ISO-8859-1", "ISO-8859-1"},
        };
        for (String[] locale : locales) {
            Charset charset = Charset.forName(locale[1]);
            for (boolean traced : new boolean[] {false, true}) {
                ChildJvm child = ChildJvm.create().locale(locale[0]);
                if (traced) {
                    child = child.env("__JNI_VENTRIX_DEBUG", "").env("__JNI_VENTRIX_ENTRYEXIT", "");
                }
                ChildJvm.Result result = child.probe(steps.toArray(new String[0]));
                List<Outcome> outcomes = result.outcomes();
                assertEquals(texts.size(), outcomes.size(), result::toString);
                List<Executable> checks = new ArrayList<>();
                int i = 0;
                for (Map.Entry<String, byte[]> text : texts.entrySet()) {
                    Outcome outcome = outcomes.get(i++);
                    String expected = expectedText(text.getValue(), charset);
                    String label = locale[0] + (traced ? ", traced: " : ": ") + text.getKey();
                    checks.add(() -> assertEquals(expected, outcome.value, label));
                }
                assertAll(checks);
                if (traced) {
                    List<String> lines = new ArrayList<>();
                    for (Path link : links.values()) {
                        lines.addAll(List.of("> entering: [Java_com_kel_io_file_UnixVentrix_getSymLinkValue]",
                                "Reading symlink data from: [" + link + "]\n",
                                "< exiting: [Java_com_kel_io_file_UnixVentrix_getSymLinkValue]", "RESULT "));
                    }
                    assertInOrder(result.stdout(), lines.toArray(new String[0]));
                }
            }
        }
    }

    // ---- createSymLink --------------------------------------------------------------------------

    @Test
    void createSymLinkStoresTheTextAsGiven() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Map<String, String> texts = new LinkedHashMap<>();
        texts.put("absolute", file.toString());
        texts.put("relative", "file");
        texts.put("up-and-back", "../" + dir.getFileName() + "/file");
        texts.put("dangling", dir.resolve("missing").toString());
        texts.put("at-limit", "d/".repeat(511) + "f");
        texts.put("empty-segments", "a//b/./c/");
        for (Map.Entry<String, String> text : texts.entrySet()) {
            UnixVentrix.createSymLink(dir.resolve(text.getKey()).toString(), text.getValue());
        }
        List<Executable> checks = new ArrayList<>();
        texts.forEach((name, text) -> checks.add(() -> {
            Path link = dir.resolve(name);
            assertTrue(Files.isSymbolicLink(link), name);
            assertEquals(text, Fixtures.output("readlink", "-n", link.toString()), name);
            assertEquals(text, UnixVentrix.getSymLinkValue(link.toString()), name);
        }));
        assertAll(checks);
        assertFalse(Files.exists(dir.resolve("missing")), "a dangling link creates no target");
    }

    @Test
    void createSymLinkLeavesWhateverStandsAtTheLinkAlone() throws Exception {
        Path file = Fixtures.file(dir, "file", 0640);
        Files.writeString(file, "contents");
        Path directory = Fixtures.directory(dir, "dir", 0750);
        Fixtures.file(directory, "inside", 0600);
        Path link = Files.createSymbolicLink(dir.resolve("link"), Path.of("elsewhere"));
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), Path.of("missing"));
        for (Path existing : List.of(file, directory, link, dangling)) {
            UnixVentrix.createSymLink(existing.toString(), "new-target");
        }
        assertEquals("contents", Files.readString(file));
        assertEquals(0640, Fixtures.mode(file));
        assertTrue(Files.isDirectory(directory, LinkOption.NOFOLLOW_LINKS));
        assertEquals(0750, Fixtures.mode(directory));
        assertTrue(Files.exists(directory.resolve("inside")));
        assertFalse(Files.exists(directory.resolve("new-target"), LinkOption.NOFOLLOW_LINKS),
                "nothing is made inside a directory standing at the link's place");
        assertEquals("elsewhere", UnixVentrix.getSymLinkValue(link.toString()));
        assertEquals("missing", UnixVentrix.getSymLinkValue(dangling.toString()));
        assertFalse(Files.exists(dir.resolve("new-target"), LinkOption.NOFOLLOW_LINKS));
        assertFalse(Files.exists(dir.resolve("missing"), LinkOption.NOFOLLOW_LINKS));
    }

    // ---- symlinkDelete --------------------------------------------------------------------------

    @Test
    void symlinkDeleteRemovesThePathButNeverATarget() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Files.writeString(file, "kept");
        Path directory = Fixtures.directory(dir, "dir", 0755);
        Path toFile = Files.createSymbolicLink(dir.resolve("to-file"), file);
        Path toDir = Files.createSymbolicLink(dir.resolve("to-dir"), directory);
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), Path.of("missing"));
        Path plain = Fixtures.file(dir, "plain", 0400);
        Path fifo = dir.resolve("fifo");
        Fixtures.run("mkfifo", fifo.toString());
        for (Path path : List.of(toFile, toDir, dangling, plain, fifo)) {
            UnixVentrix.symlinkDelete(path.toString());
        }
        assertEquals(List.of("dir", "file"), names(dir));
        assertEquals("kept", Files.readString(file));
    }

    // ---- Failures of the four, as tables across the methods ----------------------------------------

    private static Failure notFound(int errno) {
        return Failure.of(FileNotFoundException.class, errno, NOT_FOUND);
    }

    private static Failure linkNotFound(int errno) {
        return Failure.of(FileNotFoundException.class, errno, LINK_NOT_FOUND);
    }

    /** Every row that a caller as root provokes here; names are below the fixtures of {@link #failureFixtures}. */
    static Stream<FailureRow> failures() {
        Call isSymLink = Call.of("isSymLink");
        Call getSymLinkValue = Call.of("getSymLinkValue");
        Call createSymLink = Call.of("createSymLink", "target");
        Call symlinkDelete = Call.of("symlinkDelete");
        Failure nullPath = Failure.nullArgument(NULL_PATH);
        Failure nullLink = Failure.nullArgument(NULL_LINK);
        return Stream.of(
                FailureRow.of(isSymLink, null, nullPath),
                FailureRow.of(isSymLink, "missing", notFound(ENOENT)),
                FailureRow.of(isSymLink, "file/below", notFound(ENOTDIR)),
                FailureRow.of(isSymLink, "n".repeat(300), notFound(ENAMETOOLONG)),
                FailureRow.of(isSymLink, "n/".repeat(600), notFound(ENAMETOOLONG)),
                FailureRow.of(isSymLink, "loop/below", Failure.of(ExtendedIOException.class, ELOOP, UNKNOWN)),

                FailureRow.of(getSymLinkValue, null, nullPath),
                FailureRow.of(getSymLinkValue, "file", Failure.of(ExtendedIOException.class, EINVAL, SYSTEM_ERROR)),
                FailureRow.of(getSymLinkValue, "dir", Failure.of(ExtendedIOException.class, EINVAL, SYSTEM_ERROR)),
                FailureRow.of(getSymLinkValue, "loop/below",
                        Failure.of(ExtendedIOException.class, ELOOP, SYSTEM_ERROR)),
                FailureRow.of(getSymLinkValue, "missing", notFound(ENOENT)),
                FailureRow.of(getSymLinkValue, "file/below", notFound(ENOTDIR)),
                FailureRow.of(getSymLinkValue, "n/".repeat(600), notFound(ENAMETOOLONG)),

                FailureRow.of(createSymLink, null, nullLink),
                FailureRow.of(Call.of("createSymLink", (Object) null), "link", nullLink),
                FailureRow.of(Call.of("createSymLink", (Object) null), null, nullLink),
                FailureRow.of(createSymLink, "missing/link", notFound(ENOENT)),
                FailureRow.of(createSymLink, "file/link", notFound(ENOTDIR)),
                FailureRow.of(createSymLink, "n".repeat(300), notFound(ENAMETOOLONG)),
                FailureRow.of(createSymLink, "loop/link", Failure.of(ExtendedIOException.class, ELOOP, UNKNOWN)),
                // Link paths and target texts whose native form needs more than 1023 bytes.
                FailureRow.of(createSymLink, "n/".repeat(600), notFound(ENAMETOOLONG)),
                FailureRow.of(Call.of("createSymLink", "t".repeat(1024)), "link", notFound(ENAMETOOLONG)),
                FailureRow.of(Call.of("createSymLink", "\u00e9".repeat(512)), "link", notFound(ENAMETOOLONG)),
                FailureRow.of(Call.of("createSymLink", "\uD83D\uDE00".repeat(256)), "link", notFound(ENAMETOOLONG)),

                FailureRow.of(symlinkDelete, null, nullPath),
                FailureRow.of(symlinkDelete, "dir", Failure.of(ExtendedIOException.class, EISDIR, UNKNOWN)),
                FailureRow.of(symlinkDelete, "missing", linkNotFound(ENOENT)),
                FailureRow.of(symlinkDelete, "file/below", linkNotFound(ENOTDIR)),
                FailureRow.of(symlinkDelete, "n".repeat(300), linkNotFound(ENAMETOOLONG)),
                FailureRow.of(symlinkDelete, "n/".repeat(600), linkNotFound(ENAMETOOLONG)));
    }

    /** A file, a directory and a link that points to itself. */
    private void failureFixtures() throws IOException {
        Fixtures.file(dir, "file", 0644);
        Fixtures.directory(dir, "dir", 0755);
        Files.createSymbolicLink(dir.resolve("loop"), Path.of("loop"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("failures")
    void aFailureRaisesItsRowAndChangesNothing(FailureRow row) throws Exception {
        failureFixtures();
        row.assertInThisJvm(dir);
    }

    @Test
    void failuresAsAnotherUserChangeNothing() throws Exception {
        Fixtures.openToAll(dir);
        Path closed = Fixtures.directory(dir, "closed", 0700);
        Files.createSymbolicLink(closed.resolve("link"), Path.of("anywhere"));
        Path shut = Fixtures.directory(dir, "shut", 0755);
        Files.createSymbolicLink(shut.resolve("link"), Path.of("anywhere"));
        Path sticky = Fixtures.directory(dir, "sticky", 01777);
        Files.createSymbolicLink(sticky.resolve("roots"), Path.of("anywhere"));
        Failure queryDenied = Failure.of(AccessDeniedException.class, EACCES, QUERY_DENIED);
        FailureRow.assertInChild(ChildJvm.create().asNobody(), dir, List.of(
                FailureRow.of(Call.of("isSymLink"), "closed/link", queryDenied),
                FailureRow.of(Call.of("getSymLinkValue"), "closed/link", queryDenied),
                FailureRow.of(Call.of("createSymLink", "target"), "shut/new",
                        Failure.of(AccessDeniedException.class, EACCES, CREATE_DENIED)),
                FailureRow.of(Call.of("symlinkDelete"), "shut/link",
                        Failure.of(AccessDeniedException.class, EACCES, REMOVE_DENIED)),
                // Refused by the sticky bit: EPERM, which this method reports as an unknown error.
                FailureRow.of(Call.of("symlinkDelete"), "sticky/roots",
                        Failure.of(ExtendedIOException.class, EPERM, UNKNOWN))));
        assertTrue(Files.isSymbolicLink(shut.resolve("link")));
        assertTrue(Files.isSymbolicLink(sticky.resolve("roots")));
    }

    @Test
    void failuresOnAReadOnlyFileSystem() throws Exception {
        Path mount = Files.createDirectory(dir.resolve("mount"));
        List<Outcome> outcomes = ChildJvm.create()
                .inReadOnlyTmpfs(mount, "ln -s old \"$D/existing\"")
                .probe("createSymLink", mount + "/link", "target", ";",
                        "createSymLink", mount + "/existing", "target", ";",
                        "getSymLinkValue", mount + "/existing", ";",
                        "symlinkDelete", mount + "/existing", ";",
                        "getSymLinkValue", mount + "/existing")
                .outcomes();
        assertEquals(5, outcomes.size(), outcomes::toString);
        Failure.of(AccessDeniedException.class, EROFS, CREATE_DENIED).assertOutcome(outcomes.get(0));
        // What stands there already is left alone, read-only or not.
        assertFalse(outcomes.get(1).threw(), outcomes::toString);
        assertEquals("old", outcomes.get(2).value);
        Failure.of(ExtendedIOException.class, EROFS, UNKNOWN).assertOutcome(outcomes.get(3));
        assertEquals("old", outcomes.get(4).value);
    }

    // ---- All four together ----------------------------------------------------------------------

    @Test
    void aLinksWholeLifeThroughTheLibrary() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        String link = dir.resolve("link").toString();
        UnixVentrix.createSymLink(link, "file");
        assertEquals(1, UnixVentrix.isSymLink(link));
        assertEquals("file", UnixVentrix.getSymLinkValue(link));
        UnixVentrix.symlinkDelete(link);
        notFound(ENOENT).assertRaisedBy(() -> UnixVentrix.isSymLink(link));
        notFound(ENOENT).assertRaisedBy(() -> UnixVentrix.getSymLinkValue(link));
        assertTrue(Files.exists(file));
    }

    @Test
    void theTraceNamesEachStepWithTheNativeText() throws Exception {
        Path link = dir.resolve("traced");
        String out = ChildJvm.create()
                .env("__JNI_VENTRIX_DEBUG", "")
                .env("__JNI_VENTRIX_ENTRYEXIT", "")
                .probe("createSymLink", link.toString(), "target", ";",
                        "isSymLink", link.toString(), ";",
                        "getSymLinkValue", link.toString(), ";",
                        "symlinkDelete", link.toString(), ";",
                        "symlinkDelete", "--null")
                .stdout();
        assertInOrder(out,
                "> entering: [Java_com_kel_io_file_UnixVentrix_createSymLink]",
                "Creating symbolic link from: [" + link + "] to 'real' file: [target]\n",
                "< exiting: [Java_com_kel_io_file_UnixVentrix_createSymLink]",
                "> entering: [Java_com_kel_io_file_UnixVentrix_isSymLink]",
                "STATing file: [" + link + "]\n",
                "< exiting: [Java_com_kel_io_file_UnixVentrix_isSymLink]",
                "> entering: [Java_com_kel_io_file_UnixVentrix_getSymLinkValue]",
                "Reading symlink data from: [" + link + "]\n",
                "< exiting: [Java_com_kel_io_file_UnixVentrix_getSymLinkValue]",
                "> entering: [Java_com_kel_io_file_UnixVentrix_symlinkDelete]",
                "Deleting symbolic link: [" + link + "]\n",
                "< exiting: [Java_com_kel_io_file_UnixVentrix_symlinkDelete]",
                "> entering: [Java_com_kel_io_file_UnixVentrix_symlinkDelete]",
                "Final exception message to be thrown: [[ERRNO: 000] MSG: " + NULL_PATH,
                "< exiting: [Java_com_kel_io_file_UnixVentrix_symlinkDelete]");
        String afterNull = out.substring(out.lastIndexOf("> entering: [Java_com_kel_io_file_UnixVentrix_symlinkDelete]"));
        assertFalse(afterNull.contains("Deleting symbolic link"), "a NULL path reaches no system call");
    }

    // ---- Helpers --------------------------------------------------------------------------------

    private interface PathFunction {
        int apply(Path path) throws IOException;
    }

    private static void assertTable(Map<Path, Integer> cases, PathFunction function) {
        List<Executable> checks = new ArrayList<>();
        cases.forEach((path, expected) -> checks.add(() -> assertEquals(expected, function.apply(path), path::toString)));
        assertAll(checks);
    }

    private static void assertInOrder(String text, String... parts) {
        int from = 0;
        for (String part : parts) {
            int at = text.indexOf(part, from);
            if (at < 0) {
                fail("missing, in order, \"" + part + "\" after offset " + from + " of:\n" + text);
            }
            from = at + part.length();
        }
    }

    private static List<String> names(Path directory) throws IOException {
        try (var entries = Files.list(directory)) {
            return entries.map(p -> p.getFileName().toString()).sorted().toList();
        }
    }

    /** The bytes of a link's text as the system stores them, in hexadecimal. */
    private static String rawLinkText(Path link) throws IOException {
        return Fixtures.output("sh", "-c", "readlink -n \"$1\" | od -An -v -tx1 | tr -d ' \\n'", "sh", link.toString());
    }

    private static String hex(byte[] bytes) {
        StringBuilder out = new StringBuilder();
        for (byte b : bytes) {
            out.append(String.format("%02x", b & 0xFF));
        }
        return out.toString();
    }
}
