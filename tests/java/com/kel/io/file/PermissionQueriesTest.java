package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.kel.io.file.exception.AccessDeniedException;
import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.exception.UnixIOException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Fixtures;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class PermissionQueriesTest {

    static final String NOT_FOUND = "File does not exist on system or the file name was too long.";
    static final String NOT_FOUND_STANDARD = "The file referenced by this object does not appear to reside on disk.";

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
            ExtendedIOException e = assertThrows(ExtendedIOException.class, call);
            assertEquals("[ERRNO: 000] MSG: filename passed in was NULL. : An unknown File IO error has occurred."
                    + "  Please consult up the ERRNO value for your OS.", e.getMessage());
            assertEquals(0, e.getErrno());
        }
    }

    @Test
    void missingPathsRaiseFileNotFoundWithTheirErrno() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Object[][] cases = {
            {dir.resolve("missing"), 2},                 // ENOENT
            {file.resolve("below"), 20},                 // ENOTDIR
            {dir.resolve("n".repeat(300)), 36},          // ENAMETOOLONG from the system
        };
        for (Object[] c : cases) {
            String path = c[0].toString();
            FileNotFoundException e =
                    assertThrows(FileNotFoundException.class, () -> UnixVentrix.getGroupPermissions(path));
            int errno = (Integer) c[1];
            assertEquals(errno, e.getErrno(), path);
            assertEquals(String.format("[ERRNO: %03d] MSG: %s : %s", errno, NOT_FOUND, NOT_FOUND_STANDARD),
                    e.getMessage());
        }
    }

    @Test
    void otherFailuresRaiseExtendedIoError() throws Exception {
        Path loop = Files.createSymbolicLink(dir.resolve("loop"), dir.resolve("loop"));
        ExtendedIOException e = assertThrows(ExtendedIOException.class,
                () -> UnixVentrix.getWorldPermissions(loop.resolve("x").toString()));
        assertEquals(40, e.getErrno());  // ELOOP
        assertEquals("[ERRNO: 040] MSG: Unknown system error occured. : An unknown File IO error has occurred."
                + "  Please consult up the ERRNO value for your OS.", e.getMessage());
    }

    @Test
    void unsearchableDirectoryRaisesAccessDenied() throws Exception {
        Fixtures.openToAll(dir);
        Path closed = Fixtures.directory(dir, "closed", 0700);
        Path inside = Fixtures.file(closed, "file", 0644);
        Outcome outcome = ChildJvm.create().asNobody().probe("getUserPermissions", inside.toString()).outcome();
        assertEquals(AccessDeniedException.class.getName(), outcome.exceptionClass, outcome::toString);
        assertEquals(13, outcome.errno);
        assertEquals("[ERRNO: 013] MSG: Could not query file for information.  Permission denied. : The current "
                + "user does not have sufficient authority to perform the requested operation.", outcome.message);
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
