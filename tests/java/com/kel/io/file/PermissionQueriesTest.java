package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kel.io.file.exception.AccessDeniedException;
import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.exception.UnixIOException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Errno;
import com.kel.io.file.testing.Failure;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Messages;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class PermissionQueriesTest {

    @TempDir Path dir;

    static int[] triplets(Path path) throws Exception {
        String p = path.toString();
        return new int[] {
            UnixVentrix.getUserPermissions(p), UnixVentrix.getGroupPermissions(p), UnixVentrix.getWorldPermissions(p)
        };
    }

    static String tripletText(int[] triplets) {
        return "" + triplets[0] + triplets[1] + triplets[2];
    }

    @ParameterizedTest(name = "{0} of mode {1} answers {2}")
    @CsvSource({
        "file, 640, 640",
        "file, 4755, 755",   // special bits never show in a triplet
        "file, 7777, 777",
        "file, 0, 000",
        "file, 421, 421",
        "directory, 755, 755",
        "directory, 1777, 777",
    })
    void readsTheTripletOfEachClass(String type, String mode, String expected) throws Exception {
        int octal = Integer.parseInt(mode, 8);
        Path path = type.equals("file") ? Fixtures.file(dir, "f", octal) : Fixtures.directory(dir, "d", octal);
        assertEquals(expected, tripletText(triplets(path)));
    }

    @Test
    void symbolicLinkAnswersForItselfNotItsTarget() throws Exception {
        Path target = Fixtures.file(dir, "target", 0600);
        Path link = Files.createSymbolicLink(dir.resolve("link"), target);
        assertEquals("777", tripletText(triplets(link)));  // a link's own mode on Linux
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("nothing"));
        assertEquals("777", tripletText(triplets(dangling)));
    }

    @Test
    void everyQueryRaisesExtendedIoErrorForNull() {
        List<Executable> calls = List.of(
                () -> UnixVentrix.getUserPermissions(null),
                () -> UnixVentrix.getGroupPermissions(null),
                () -> UnixVentrix.getWorldPermissions(null));
        for (Executable call : calls) {
            Failure.nullArgument(Messages.NULL_PATH).assertRaisedBy(call);
        }
    }

    @Test
    void missingPathsRaiseFileNotFoundWithTheirErrno() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Object[][] cases = {
            {dir.resolve("missing"), Errno.ENOENT},
            {file.resolve("below"), Errno.ENOTDIR},
            {dir.resolve("n".repeat(300)), Errno.ENAMETOOLONG},          // from the system
        };
        for (Object[] c : cases) {
            String path = c[0].toString();
            Failure.of(FileNotFoundException.class, (Integer) c[1], Messages.NOT_FOUND)
                    .assertRaisedBy(() -> UnixVentrix.getGroupPermissions(path), path);
        }
    }

    @Test
    void otherFailuresRaiseExtendedIoError() throws Exception {
        Path loop = Files.createSymbolicLink(dir.resolve("loop"), dir.resolve("loop"));
        Failure.of(ExtendedIOException.class, Errno.ELOOP, Messages.UNKNOWN)
                .assertRaisedBy(() -> UnixVentrix.getWorldPermissions(loop.resolve("x").toString()));
    }

    @Test
    void unsearchableDirectoryRaisesAccessDenied() throws Exception {
        Fixtures.openToAll(dir);
        Path closed = Fixtures.directory(dir, "closed", 0700);
        Path inside = Fixtures.file(closed, "file", 0644);
        Outcome outcome = ChildJvm.create().asNobody().probe("getUserPermissions", inside.toString()).outcome();
        Failure.of(AccessDeniedException.class, Errno.EACCES, Messages.QUERY_DENIED).assertOutcome(outcome);
    }

    @Test
    void readingPermissionsNeedsNoPermissionOnTheFile() throws Exception {
        Fixtures.openToAll(dir);
        Path locked = Fixtures.file(dir, "locked", 0);
        List<Outcome> outcomes = ChildJvm.create().asNobody().probe(
                "getUserPermissions", locked.toString(), ";",
                "getGroupPermissions", locked.toString(), ";",
                "getWorldPermissions", locked.toString()).outcomes();
        for (Outcome outcome : outcomes) {
            assertEquals("0", outcome.value, outcome::toString);
        }
    }

    @Test
    void exceptionsCarryTheirErrno() {
        assertEquals(2, new FileNotFoundException("[ERRNO: 002] MSG: x").getErrno());
        assertEquals(-1, new ExtendedIOException("[ERRNO: -001] MSG: ").getErrno());
        assertEquals(0, new ExtendedIOException("no prefix").getErrno());
        UnixIOException base = new AccessDeniedException("[ERRNO: 013] MSG: m : s");
        assertEquals(13, base.getErrno());
    }
}
