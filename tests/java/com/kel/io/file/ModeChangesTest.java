package com.kel.io.file;

import static com.kel.io.file.testing.Errno.ENAMETOOLONG;
import static com.kel.io.file.testing.Errno.ENOENT;
import static com.kel.io.file.testing.Errno.ENOTDIR;
import static com.kel.io.file.testing.Errno.EPERM;
import static com.kel.io.file.testing.Errno.EROFS;
import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.testing.Call;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Failure;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Messages;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** The permission changes and the special mode bits, through the Java class on real files. */
class ModeChangesTest {

    /** Every native that changes a mode, each with an argument that would change 0644. */
    private static final List<Call> CHANGES = List.of(
            Call.of("setUserPermissions", 7),
            Call.of("setGroupPermissions", 7),
            Call.of("setWorldPermissions", 7),
            Call.of("setPermissions", 7, 7, 7),
            Call.of("setUIDBit", 1),
            Call.of("setGIDBit", 1),
            Call.of("setStickyBit", 1));

    private static final List<Call> BIT_QUERIES =
            List.of(Call.of("isSetUIDBit"), Call.of("isSetGIDBit"), Call.of("isSetStickyBit"));

    @TempDir Path dir;

    static Stream<Arguments> changes() {
        return Stream.of(
                // The worked examples.
                arguments(0644, Call.of("setUserPermissions", 7), 0744),
                arguments(0755, Call.of("setWorldPermissions", 0), 0750),
                arguments(0777, Call.of("setPermissions", 6, 4, 0), 0640),
                arguments(04755, Call.of("setWorldPermissions", 5), 04755),
                arguments(06755, Call.of("setUIDBit", 0), 02755),
                arguments(0644, Call.of("setGIDBit", 1), 02644),
                arguments(0644, Call.of("setGIDBit", 0), 0644),
                // Only bits 4, 2 and 1 of a triplet count.
                arguments(0777, Call.of("setGroupPermissions", 8), 0707),
                arguments(0700, Call.of("setGroupPermissions", -1), 0770),
                arguments(0755, Call.of("setUserPermissions", 8), 0055),
                arguments(0, Call.of("setWorldPermissions", 13), 05),
                arguments(0, Call.of("setPermissions", 1, 2, 4), 0124),
                arguments(0777, Call.of("setPermissions", 8, -8, 0), 0),
                // Any flag other than 0 sets a bit.
                arguments(0755, Call.of("setStickyBit", 2), 01755),
                arguments(0755, Call.of("setUIDBit", -1), 04755),
                arguments(0755, Call.of("setGIDBit", Integer.MIN_VALUE), 02755),
                arguments(0644, Call.of("setUIDBit", 0), 0644),
                // The special bits and the other classes survive.
                arguments(07000, Call.of("setPermissions", 7, 7, 7), 07777),
                arguments(06775, Call.of("setGroupPermissions", 0), 06705),
                arguments(07777, Call.of("setStickyBit", 0), 06777),
                arguments(01640, Call.of("setUIDBit", 1), 05640),
                arguments(0777, Call.of("setGIDBit", 0), 0777),
                // A file nobody may read or write is changed all the same.
                arguments(0, Call.of("setUserPermissions", 6), 0600));
    }

    @ParameterizedTest(name = "{1} on {0}")
    @MethodSource("changes")
    void changesTheModeOfAFile(int initial, Call change, int expected) throws Exception {
        Path file = Fixtures.file(dir, "file", initial);
        assertNull(change.on(file.toString()));
        assertEquals(Integer.toOctalString(expected), Integer.toOctalString(Fixtures.mode(file)));
    }

    @Test
    void changesADirectoryLikeAFile() throws Exception {
        Path directory = Fixtures.directory(dir, "shared", 0777);
        UnixVentrix.setStickyBit(directory.toString(), 1);
        UnixVentrix.setGIDBit(directory.toString(), 1);
        UnixVentrix.setWorldPermissions(directory.toString(), 5);
        assertEquals("3775", Integer.toOctalString(Fixtures.mode(directory)));
    }

    static Stream<Arguments> specialBits() {
        return Stream.of(
                arguments(04755, 1, 0, 0),
                arguments(02755, 0, 1, 0),
                arguments(01777, 0, 0, 1),
                arguments(07000, 1, 1, 1),
                arguments(0777, 0, 0, 0));
    }

    @ParameterizedTest(name = "mode {0}")
    @MethodSource("specialBits")
    void answersWhetherEachSpecialBitIsSet(int mode, int uid, int gid, int sticky) throws Exception {
        String file = Fixtures.file(dir, "file", mode).toString();
        assertAll(
                () -> assertEquals(uid, UnixVentrix.isSetUIDBit(file)),
                () -> assertEquals(gid, UnixVentrix.isSetGIDBit(file)),
                () -> assertEquals(sticky, UnixVentrix.isSetStickyBit(file)));
    }

    @Test
    void aDirectoryOfMode1777IsSticky() throws Exception {
        assertEquals(1, UnixVentrix.isSetStickyBit(Fixtures.directory(dir, "tmp", 01777).toString()));
    }

    @Test
    void aLinkAnswersForItselfNotForItsTarget() throws Exception {
        Fixtures.file(dir, "target", 07755);
        String link = Files.createSymbolicLink(dir.resolve("link"), Path.of("target")).toString();
        assertAll(
                () -> assertEquals(0, UnixVentrix.isSetUIDBit(link)),
                () -> assertEquals(0, UnixVentrix.isSetGIDBit(link)),
                () -> assertEquals(0, UnixVentrix.isSetStickyBit(link)));
    }

    @Test
    void aLinkIsNeverChangedNorIsItsTarget() throws Exception {
        Path target = Fixtures.file(dir, "target", 0600);
        Path link = Files.createSymbolicLink(dir.resolve("link"), target);
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("nowhere"));
        for (Call change : CHANGES) {
            assertNull(change.on(link.toString()), change::toString);
            assertNull(change.on(dangling.toString()), change::toString);
            assertEquals("600", Integer.toOctalString(Fixtures.mode(target)), change::toString);
            assertTrue(Files.isSymbolicLink(link));
            assertFalse(Files.exists(dir.resolve("nowhere")));
        }
    }

    static Stream<Arguments> missingPaths() {
        return Stream.of(arguments("missing", ENOENT), arguments("file/below", ENOTDIR),
                arguments("x".repeat(300), ENAMETOOLONG), arguments("y".repeat(1100), ENAMETOOLONG));
    }

    @ParameterizedTest(name = "{0} gives errno {1}")
    @MethodSource("missingPaths")
    void aPathThatNamesNoFileRaisesFileNotFound(String name, int errno) throws Exception {
        Fixtures.file(dir, "file", 0644);
        String path = dir.resolve(name).toString();
        List<Call> calls = new ArrayList<>(CHANGES);
        calls.addAll(BIT_QUERIES);
        for (Call call : calls) {
            Failure.of(FileNotFoundException.class, errno, Messages.NOT_FOUND).assertRaisedBy(() -> call.on(path),
                    call.toString());
        }
        assertEquals("644", Integer.toOctalString(Fixtures.mode(dir.resolve("file"))));
    }

    @Test
    void aNullPathRaisesExtendedIoErrorEverywhere() {
        List<Call> calls = new ArrayList<>(CHANGES);
        calls.addAll(BIT_QUERIES);
        for (Call call : calls) {
            Failure.nullArgument(Messages.NULL_PATH).assertRaisedBy(() -> call.on(null), call.toString());
        }
    }

    @Test
    void tracesTheNewModeOfEveryChangeButNotOfALink() throws Exception {
        Object[][] cases = {
            {0644, Call.of("setUserPermissions", 7), "0x1e4"},
            {0755, Call.of("setWorldPermissions", 0), "0x1e8"},
            {0777, Call.of("setPermissions", 6, 4, 0), "0x1a0"},
            {04755, Call.of("setWorldPermissions", 5), "0x9ed"},
            {0644, Call.of("setGIDBit", 1), "0x5a4"},
            {0644, Call.of("setGIDBit", 0), "0x1a4"},
            {06755, Call.of("setUIDBit", 0), "0x5ed"},
        };
        List<Call> calls = new ArrayList<>();
        List<String> paths = new ArrayList<>();
        for (int i = 0; i < cases.length; i++) {
            paths.add(Fixtures.file(dir, "file" + i, (Integer) cases[i][0]).toString());
            calls.add((Call) cases[i][1]);
        }
        String link = Files.createSymbolicLink(dir.resolve("link"), Path.of(paths.get(0))).toString();
        calls.addAll(CHANGES);
        paths.addAll(Collections.nCopies(CHANGES.size(), link));

        ChildJvm.Result result =
                ChildJvm.create().env("__JNI_VENTRIX_DEBUG", "").probe(Call.steps(calls, paths));
        result.outcomes().forEach(outcome -> assertFalse(outcome.threw(), outcome::toString));
        String stdout = result.stdout();
        for (int i = 0; i < cases.length; i++) {
            String line = "]: Setting file mode data for file: [" + paths.get(i) + "] to: [" + cases[i][2] + "]\n";
            assertTrue(stdout.contains(line), () -> "no line " + line + " in\n" + stdout);
        }
        assertFalse(stdout.contains("Setting file mode data for file: [" + link + "]"), stdout);
        assertEquals(cases.length, stdout.split("Setting file mode data", -1).length - 1, stdout);
    }

    @Test
    void anotherUsersFileCannotBeChangedByAnUnprivilegedCaller() throws Exception {
        Fixtures.openToAll(dir);
        Path file = Fixtures.file(dir, "roots", 04644);
        List<Call> calls = new ArrayList<>(CHANGES);
        calls.addAll(BIT_QUERIES);
        List<Outcome> outcomes = ChildJvm.create().asNobody()
                .probe(Call.steps(calls, Collections.nCopies(calls.size(), file.toString()))).outcomes();
        for (int i = 0; i < CHANGES.size(); i++) {
            Failure.of(ExtendedIOException.class, EPERM, Messages.UNKNOWN).assertOutcome(outcomes.get(i));
        }
        // Reading the special bits needs no permission on the file.
        assertEquals(List.of("1", "0", "0"),
                outcomes.subList(CHANGES.size(), outcomes.size()).stream().map(o -> o.value).toList());
        assertEquals("4644", Integer.toOctalString(Fixtures.mode(file)));
    }

    @Test
    void aFileOnAReadOnlyFileSystemCannotBeChanged() throws Exception {
        Path mount = Files.createDirectory(dir.resolve("ro"));
        String file = mount.resolve("file").toString();
        String link = mount.resolve("link").toString();
        List<Call> calls = new ArrayList<>(CHANGES);
        List<String> paths = new ArrayList<>(Collections.nCopies(CHANGES.size(), file));
        calls.addAll(CHANGES);
        paths.addAll(Collections.nCopies(CHANGES.size(), link));
        calls.add(Call.of("getUserPermissions"));
        paths.add(file);
        List<Outcome> outcomes = ChildJvm.create()
                .inReadOnlyTmpfs(mount, "touch \"$D/file\" && chmod 644 \"$D/file\" && ln -s file \"$D/link\"")
                .probe(Call.steps(calls, paths)).outcomes();
        for (int i = 0; i < CHANGES.size(); i++) {
            Failure.of(ExtendedIOException.class, EROFS, Messages.UNKNOWN).assertOutcome(outcomes.get(i));
        }
        // A link is left alone before the file system is asked.
        for (int i = CHANGES.size(); i < 2 * CHANGES.size(); i++) {
            assertFalse(outcomes.get(i).threw(), outcomes.get(i)::toString);
        }
        assertEquals("6", outcomes.get(outcomes.size() - 1).value);
    }
}
