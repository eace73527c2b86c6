package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.kel.io.file.exception.AccessDeniedException;
import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.exception.UnixIOException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.ServerSocketChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;

class SymbolicLinksTest {

    // Linux errno values.
    private static final int EPERM = 1;
    private static final int ENOENT = 2;
    private static final int EACCES = 13;
    private static final int ENOTDIR = 20;
    private static final int EISDIR = 21;
    private static final int EINVAL = 22;
    private static final int EROFS = 30;
    private static final int ENAMETOOLONG = 36;
    private static final int ELOOP = 40;

    private static final String NULL_FILENAME = "filename passed in was NULL.";
    private static final String NULL_LINK_ARGUMENT = "filename to link to, and/or from, passed in was NULL.";
    private static final String QUERY_DENIED = "Could not query file for information.  Permission denied.";
    private static final String NOT_FOUND = "File does not exist on system or the file name was too long.";
    private static final String CREATE_DENIED = "Could not create the link.  Permission denied.";
    private static final String REMOVE_DENIED = "Could not access symlink for removal.  Permission denied.";
    private static final String LINK_NOT_FOUND =
            "Symlink does not exist on system or the symlink name was too long.";
    private static final String UNKNOWN = "Unknown system error occured.";
    private static final String SYSTEM_ERROR = "System error occured.";

    private static final Map<String, String> STANDARD_MESSAGES = Map.of(
            AccessDeniedException.class.getName(),
            "The current user does not have sufficient authority to perform the requested operation.",
            FileNotFoundException.class.getName(),
            "The file referenced by this object does not appear to reside on disk.",
            ExtendedIOException.class.getName(),
            "An unknown File IO error has occurred.  Please consult up the ERRNO value for your OS.");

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

    @Test
    void isSymLinkFailures() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Path loop = Files.createSymbolicLink(dir.resolve("loop"), Path.of("loop"));
        assertAll(
                () -> assertRaises(ExtendedIOException.class, 0, NULL_FILENAME, () -> UnixVentrix.isSymLink(null)),
                () -> assertRaises(FileNotFoundException.class, ENOENT, NOT_FOUND,
                        () -> UnixVentrix.isSymLink(dir.resolve("missing").toString())),
                () -> assertRaises(FileNotFoundException.class, ENOTDIR, NOT_FOUND,
                        () -> UnixVentrix.isSymLink(file + "/below")),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NOT_FOUND,
                        () -> UnixVentrix.isSymLink(dir + "/" + "n".repeat(300))),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NOT_FOUND,
                        () -> UnixVentrix.isSymLink(dir + "/" + "n/".repeat(600))),
                () -> assertRaises(ExtendedIOException.class, ELOOP, UNKNOWN,
                        () -> UnixVentrix.isSymLink(loop + "/below")));
    }

    @Test
    void isSymLinkInADirectoryTheCallerMayNotSearchIsDenied() throws Exception {
        Fixtures.openToAll(dir);
        Path closed = Fixtures.directory(dir, "closed", 0700);
        Files.createSymbolicLink(closed.resolve("link"), Path.of("anywhere"));
        assertOutcome(ChildJvm.create().asNobody().probe("isSymLink", closed + "/link").outcome(),
                AccessDeniedException.class, EACCES, QUERY_DENIED);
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

    @Test
    void getSymLinkValueFailures() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Path directory = Fixtures.directory(dir, "dir", 0755);
        Path loop = Files.createSymbolicLink(dir.resolve("loop"), Path.of("loop"));
        assertAll(
                () -> assertRaises(ExtendedIOException.class, 0, NULL_FILENAME,
                        () -> UnixVentrix.getSymLinkValue(null)),
                () -> assertRaises(ExtendedIOException.class, EINVAL, SYSTEM_ERROR,
                        () -> UnixVentrix.getSymLinkValue(file.toString())),
                () -> assertRaises(ExtendedIOException.class, EINVAL, SYSTEM_ERROR,
                        () -> UnixVentrix.getSymLinkValue(directory.toString())),
                () -> assertRaises(ExtendedIOException.class, ELOOP, SYSTEM_ERROR,
                        () -> UnixVentrix.getSymLinkValue(loop + "/below")),
                () -> assertRaises(FileNotFoundException.class, ENOENT, NOT_FOUND,
                        () -> UnixVentrix.getSymLinkValue(dir.resolve("missing").toString())),
                () -> assertRaises(FileNotFoundException.class, ENOTDIR, NOT_FOUND,
                        () -> UnixVentrix.getSymLinkValue(file + "/below")),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NOT_FOUND,
                        () -> UnixVentrix.getSymLinkValue(dir + "/" + "n/".repeat(600))));
    }

    @Test
    void getSymLinkValueInADirectoryTheCallerMayNotSearchIsDenied() throws Exception {
        Fixtures.openToAll(dir);
        Path closed = Fixtures.directory(dir, "closed", 0700);
        Files.createSymbolicLink(closed.resolve("link"), Path.of("anywhere"));
        assertOutcome(ChildJvm.create().asNobody().probe("getSymLinkValue", closed + "/link").outcome(),
                AccessDeniedException.class, EACCES, QUERY_DENIED);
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
        cases.put("\\355\\240\\200", "\uFFFD\uFFFD\uFFFD");  // an encoded surrogate half
        cases.put("\\300\\200", "\uFFFD\uFFFD");     // an overlong NUL
        cases.put("\\360\\237\\230", "\uFFFD\uFFFD\uFFFD"); // a cut 4-byte sequence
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

    @Test
    void createSymLinkFailures() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        String link = dir.resolve("link").toString();
        assertAll(
                () -> assertRaises(ExtendedIOException.class, 0, NULL_LINK_ARGUMENT,
                        () -> UnixVentrix.createSymLink(null, "target")),
                () -> assertRaises(ExtendedIOException.class, 0, NULL_LINK_ARGUMENT,
                        () -> UnixVentrix.createSymLink(link, null)),
                () -> assertRaises(ExtendedIOException.class, 0, NULL_LINK_ARGUMENT,
                        () -> UnixVentrix.createSymLink(null, null)),
                () -> assertRaises(FileNotFoundException.class, ENOENT, NOT_FOUND,
                        () -> UnixVentrix.createSymLink(dir + "/missing/link", "target")),
                () -> assertRaises(FileNotFoundException.class, ENOTDIR, NOT_FOUND,
                        () -> UnixVentrix.createSymLink(file + "/link", "target")),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NOT_FOUND,
                        () -> UnixVentrix.createSymLink(dir + "/" + "n".repeat(300), "target")),
                // Link paths and target texts whose native form needs more than 1023 bytes.
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NOT_FOUND,
                        () -> UnixVentrix.createSymLink(dir + "/" + "n/".repeat(600), "target")),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NOT_FOUND,
                        () -> UnixVentrix.createSymLink(link, "t".repeat(1024))),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NOT_FOUND,
                        () -> UnixVentrix.createSymLink(link, "\u00e9".repeat(512))),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, NOT_FOUND,
                        () -> UnixVentrix.createSymLink(link, "\uD83D\uDE00".repeat(256))));
        assertFalse(Files.exists(dir.resolve("link"), LinkOption.NOFOLLOW_LINKS),
                "a refused call makes no link");
        assertEquals(List.of("file"), names(dir));
    }

    @Test
    void createSymLinkInADirectoryTheCallerMayNotWriteIsDenied() throws Exception {
        Fixtures.openToAll(dir);
        Path shut = Fixtures.directory(dir, "shut", 0755);
        assertOutcome(ChildJvm.create().asNobody().probe("createSymLink", shut + "/link", "target").outcome(),
                AccessDeniedException.class, EACCES, CREATE_DENIED);
        assertEquals(List.of(), names(shut));
    }

    @Test
    void createSymLinkOnAReadOnlyFileSystemIsDenied() throws Exception {
        Path mount = Files.createDirectory(dir.resolve("mount"));
        List<Outcome> outcomes = ChildJvm.create()
                .inReadOnlyTmpfs(mount, "ln -s old \"$D/existing\"")
                .probe("createSymLink", mount + "/link", "target", ";",
                        "createSymLink", mount + "/existing", "target", ";",
                        "getSymLinkValue", mount + "/existing")
                .outcomes();
        assertOutcome(outcomes.get(0), AccessDeniedException.class, EROFS, CREATE_DENIED);
        // What stands there already is left alone, read-only or not.
        assertFalse(outcomes.get(1).threw(), outcomes::toString);
        assertEquals("old", outcomes.get(2).value);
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

    @Test
    void symlinkDeleteFailures() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Path directory = Fixtures.directory(dir, "dir", 0755);
        assertAll(
                () -> assertRaises(ExtendedIOException.class, 0, NULL_FILENAME,
                        () -> UnixVentrix.symlinkDelete(null)),
                () -> assertRaises(ExtendedIOException.class, EISDIR, UNKNOWN,
                        () -> UnixVentrix.symlinkDelete(directory.toString())),
                () -> assertRaises(FileNotFoundException.class, ENOENT, LINK_NOT_FOUND,
                        () -> UnixVentrix.symlinkDelete(dir.resolve("missing").toString())),
                () -> assertRaises(FileNotFoundException.class, ENOTDIR, LINK_NOT_FOUND,
                        () -> UnixVentrix.symlinkDelete(file + "/below")),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, LINK_NOT_FOUND,
                        () -> UnixVentrix.symlinkDelete(dir + "/" + "n".repeat(300))),
                () -> assertRaises(FileNotFoundException.class, ENAMETOOLONG, LINK_NOT_FOUND,
                        () -> UnixVentrix.symlinkDelete(dir + "/" + "n/".repeat(600))));
        assertEquals(List.of("dir", "file"), names(dir));
    }

    @Test
    void symlinkDeleteAsAnotherUser() throws Exception {
        Fixtures.openToAll(dir);
        Path shut = Fixtures.directory(dir, "shut", 0755);
        Files.createSymbolicLink(shut.resolve("link"), Path.of("anywhere"));
        Path sticky = Fixtures.directory(dir, "sticky", 01777);
        Files.createSymbolicLink(sticky.resolve("roots"), Path.of("anywhere"));
        List<Outcome> outcomes = ChildJvm.create().asNobody()
                .probe("symlinkDelete", shut + "/link", ";", "symlinkDelete", sticky + "/roots")
                .outcomes();
        assertOutcome(outcomes.get(0), AccessDeniedException.class, EACCES, REMOVE_DENIED);
        // Refused by the sticky bit: EPERM, which this method reports as an unknown error.
        assertOutcome(outcomes.get(1), ExtendedIOException.class, EPERM, UNKNOWN);
        assertTrue(Files.isSymbolicLink(shut.resolve("link")));
        assertTrue(Files.isSymbolicLink(sticky.resolve("roots")));
    }

    @Test
    void symlinkDeleteOnAReadOnlyFileSystem() throws Exception {
        Path mount = Files.createDirectory(dir.resolve("mount"));
        Outcome outcome = ChildJvm.create()
                .inReadOnlyTmpfs(mount, "ln -s anywhere \"$D/link\"")
                .probe("symlinkDelete", mount + "/link")
                .outcome();
        assertOutcome(outcome, ExtendedIOException.class, EROFS, UNKNOWN);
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
        assertRaises(FileNotFoundException.class, ENOENT, NOT_FOUND, () -> UnixVentrix.isSymLink(link));
        assertRaises(FileNotFoundException.class, ENOENT, NOT_FOUND, () -> UnixVentrix.getSymLinkValue(link));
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
                "Final exception message to be thrown: [[ERRNO: 000] MSG: " + NULL_FILENAME,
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

    private static String composed(Class<? extends UnixIOException> kind, int errno, String message) {
        return String.format("[ERRNO: %03d] MSG: %s : %s", errno, message, STANDARD_MESSAGES.get(kind.getName()));
    }

    private static void assertRaises(Class<? extends UnixIOException> kind, int errno, String message,
            Executable call) {
        UnixIOException e = assertThrows(kind, call);
        assertEquals(errno, e.getErrno());
        assertEquals(composed(kind, errno, message), e.getMessage());
    }

    private static void assertOutcome(Outcome outcome, Class<? extends UnixIOException> kind, int errno,
            String message) {
        assertEquals(kind.getName(), outcome.exceptionClass, outcome::toString);
        assertEquals(errno, outcome.errno, outcome::toString);
        assertEquals(composed(kind, errno, message), outcome.message);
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
