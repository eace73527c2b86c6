package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** UnixMode's reading, writing and changing of modes, beside GNU chmod and stat. */
class UnixModeTest {

    @TempDir Path dir;

    /**
     * chmod operands of every form: octal, symbolic clauses, copies, X, s, t, [-+=]OCTAL, and the
     * empty ones ({@code u+}, {@code -} and {@code +} change nothing, {@code =} clears).
     */
    private static final String[] OPERANDS = {
        "755", "0644", "4755", "00755", "7777", "0", "u+x,g-w,o=r", "u+s", "g+s", "o+s", "u-s", "g-s",
        "a=rx", "o=r", "ug=rw", "u+r-w+x", "u=", "g=u", "go=u", "o=g", "u=o", "o+t", "a+t", "a-t", "+t",
        "+x", "=r", "-w", "a+X", "+X", "u=rwxs", "g=rxs,o=", "=755", "+644", "-6000", "=", "u+s,g+s,+t",
        "a=rwx,g-s", "ug+s,o-rwx", "o=u,u-w", "u+", "-", "=", "+",
    };

    /** Starting modes: plain, with set-ID bits, sticky, nothing, everything, executable by one class. */
    private static final int[] STARTS = {0644, 06755, 01777, 0, 07777, 0610, 02750};

    /** Umasks the symbolic clauses without a class depend on. */
    private static final int[] UMASKS = {022, 077, 0};

    /** One change: an operand on a file or directory of a starting mode under a umask. */
    private record Case(String operand, boolean directory, int start, int umask, Path path) {
        @Override
        public String toString() {
            return operand + " on " + (directory ? "directory " : "file ") + Integer.toOctalString(start) + " umask "
                    + Integer.toOctalString(umask);
        }
    }

    @Test
    void everyOperandChangesEveryKindOfFileAsGnuChmodDoes() throws IOException {
        List<Case> cases = new ArrayList<>();
        for (boolean directory : new boolean[] {false, true}) {
            for (int start : STARTS) {
                for (int umask : UMASKS) {
                    for (String operand : OPERANDS) {
                        String name = "c" + cases.size();
                        Path path = directory ? Fixtures.directory(dir, name, 0700) : Fixtures.file(dir, name, 0600);
                        cases.add(new Case(operand, directory, start, umask, path));
                    }
                }
            }
        }
        StringBuilder script = new StringBuilder("set -e\n");
        for (Case c : cases) {
            String path = Fixtures.shellQuoted(c.path);
            script.append("chmod ").append(Integer.toOctalString(c.start)).append(' ').append(path)
                    .append("; (umask ").append(Integer.toOctalString(c.umask)).append(" && chmod -- ")
                    .append(Fixtures.shellQuoted(c.operand)).append(' ').append(path).append(")\n");
        }
        Path scriptFile = dir.resolve("changes.sh");
        java.nio.file.Files.writeString(scriptFile, script);
        run("sh", scriptFile.toString());
        List<String> expected = new ArrayList<>();
        List<String> actual = new ArrayList<>();
        for (Case c : cases) {
            expected.add(c + ": " + UnixFiles.status(c.path).mode().toOctal());
            actual.add(c + ": " + UnixMode.of(c.start).apply(c.operand, c.directory, UnixMode.of(c.umask)).toOctal());
        }
        assertEquals(expected, actual);
    }

    @Test
    void textFormsAreThoseOfStatAndTheJdk() throws IOException {
        int[] modes = {0, 0644, 04755, 04644, 02755, 02745, 01777, 01666, 07000, 07777, 0510};
        for (int bits : modes) {
            Path path = Fixtures.file(dir, "m" + bits, 0600);
            Fixtures.run("chmod", Integer.toOctalString(bits), path.toString());
            String[] gnu = run("stat", "-c", "%a %A", path.toString()).trim().split(" ");
            UnixMode mode = UnixMode.of(bits);
            assertEquals(List.of(gnu[0], gnu[1].substring(1)), List.of(mode.toOctal(), mode.toString()));
            assertSame(mode, UnixMode.fromOctal(gnu[0]));
            // The execute places without the special bits: s and t stand for x, S and T for -.
            assertEquals(gnu[1].substring(1).replaceAll("[st]", "x").replaceAll("[ST]", "-"),
                    PosixFilePermissions.toString(mode.toPermissions()), () -> Integer.toOctalString(bits));
            assertEquals(bits & 0777, UnixMode.fromPermissions(mode.toPermissions()).bits());
            assertEquals(List.of((bits & 04000) != 0, (bits & 02000) != 0, (bits & 01000) != 0),
                    List.of(mode.isSetUserId(), mode.isSetGroupId(), mode.isSticky()));
        }
    }

    @ParameterizedTest
    @ValueSource(strings = {"", "8", "17777", "u+q", "a", "+x,", ",+x", "9", "u=7", "+7a", "0x1", "ux"})
    void whatIsNoModeIsRefusedAsGnuChmodRefusesIt(String operand) throws IOException {
        Path path = Fixtures.file(dir, "target", 0644);
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                () -> UnixMode.of(0644).apply(operand, false, UnixMode.of(022)));
        assertEquals("invalid mode: '" + operand + "'", e.getMessage());
        ProcessBuilder chmod = new ProcessBuilder("chmod", "--", operand, path.toString());
        chmod.environment().put("LC_ALL", "C");
        chmod.environment().remove("LD_PRELOAD");
        ChildJvm.Finished finished = ChildJvm.finish(chmod);
        assertEquals(1, finished.exitCode(), operand);
        assertEquals("644", run("stat", "-c", "%a", path.toString()).trim());
    }

    @Test
    void bitsOutsideTwelveAreRefused() {
        assertThrows(IllegalArgumentException.class, () -> UnixMode.of(010000));
        assertThrows(IllegalArgumentException.class, () -> new UnixMode(-1));
        assertThrows(IllegalArgumentException.class, () -> UnixMode.of(0644).with(0100000, true));
        assertEquals(02755, UnixMode.of(0755).with(UnixMode.SET_GROUP_ID, true).bits());
        assertEquals("u+x", UnixMode.Change.parse("u+x").toString());
    }

    private static String run(String... command) {
        ProcessBuilder builder = new ProcessBuilder(command);
        builder.environment().put("LC_ALL", "C");
        builder.environment().remove("LD_PRELOAD");
        ChildJvm.Finished finished = ChildJvm.finish(builder);
        String err = new String(finished.stderr(), StandardCharsets.UTF_8);
        assertEquals(0, finished.exitCode(), () -> {
            String line = String.join(" ", command);
            return line.substring(0, Math.min(line.length(), 80)) + ": " + err;
        });
        return new String(finished.stdout(), StandardCharsets.UTF_8);
    }
}
