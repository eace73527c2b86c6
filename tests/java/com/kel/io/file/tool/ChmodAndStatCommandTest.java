package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import com.kel.io.file.testing.Fixtures;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** {@code ventrix chmod} and {@code ventrix stat} on real files, through the library. */
class ChmodAndStatCommandTest {

    @TempDir Path dir;

    private final Console console = new Console();

    static Stream<Arguments> changes() {
        return Stream.of(
                arguments(0644, "4755", 04755),
                arguments(06755, "644", 0644),
                arguments(0664, "u+x,g-w,o=r", 0744),
                arguments(0755, "u+s", 04755),
                arguments(0755, "g+s", 02755),
                arguments(04700, "a=rx", 0555),
                arguments(0, "u=rw,go=r", 0644),
                arguments(07777, "0", 0));
    }

    @ParameterizedTest(name = "chmod {1} on {0}")
    @MethodSource("changes")
    void chmodChangesTheModeOfAFile(int from, String mode, int expected) throws Exception {
        Path file = Fixtures.file(dir, "file", from);
        assertEquals(0, console.run("chmod", mode, file.toString()), console::err);
        assertEquals(Integer.toOctalString(expected), Integer.toOctalString(Fixtures.mode(file)));
        assertEquals("", console.out() + console.err());
    }

    @Test
    void chmodSetsTheStickyBitOfADirectoryAndEveryPathGiven() throws Exception {
        Path shared = Fixtures.directory(dir, "shared", 0777);
        Path other = Fixtures.directory(dir, "other", 0755);
        assertEquals(0, console.run("chmod", "+t", shared.toString(), other.toString()), console::err);
        assertEquals("1777", Integer.toOctalString(Fixtures.mode(shared)));
        assertEquals("1755", Integer.toOctalString(Fixtures.mode(other)));
    }

    @Test
    void chmodLeavesALinkAndGoesOnAfterAFailure() throws Exception {
        Path target = Fixtures.file(dir, "target", 0600);
        Path link = Files.createSymbolicLink(dir.resolve("link"), target);
        Path file = Fixtures.file(dir, "file", 0600);
        String missing = dir.resolve("missing").toString();
        assertEquals(1, console.run("chmod", "755", link.toString(), missing, file.toString()));
        assertEquals("600", Integer.toOctalString(Fixtures.mode(target)));
        assertEquals("755", Integer.toOctalString(Fixtures.mode(file)));
        assertTrue(console.err().contains("ventrix chmod: " + link + ": symbolic link, left unchanged\n"), console::err);
        assertTrue(console.err().contains("ventrix chmod: " + missing + ": [ERRNO: 002] MSG: File does not exist"),
                console::err);
    }

    @Test
    void chmodRefusesABadModeOrMissingOperands() throws Exception {
        Path file = Fixtures.file(dir, "file", 0640);
        assertEquals(2, console.run("chmod", "u+z", file.toString()));
        assertTrue(console.err().startsWith("ventrix chmod: invalid mode: u+z\nusage: ventrix chmod MODE PATH...\n"),
                console::err);
        assertEquals(2, console.run("chmod", "755"));
        assertEquals(2, console.run("chmod"));
        assertEquals("640", Integer.toOctalString(Fixtures.mode(file)));
    }

    static Stream<Arguments> stats() {
        return Stream.of(
                arguments(0640, "rw-r----- 0640"),
                arguments(04755, "rwsr-xr-x 4755"),
                arguments(04644, "rwSr--r-- 4644"),
                arguments(02755, "rwxr-sr-x 2755"),
                arguments(02745, "rwxr-Sr-x 2745"),
                arguments(01777, "rwxrwxrwt 1777"),
                arguments(01666, "rw-rw-rwT 1666"),
                arguments(07000, "--S--S--T 7000"),
                arguments(0, "--------- 0000"));
    }

    @ParameterizedTest(name = "stat of {0}")
    @MethodSource("stats")
    void statShowsTheSpecialBitsAsLsDoes(int mode, String expected) throws Exception {
        Path file = Fixtures.file(dir, "file", mode);
        assertEquals(0, console.run("stat", file.toString()), console::err);
        assertEquals(expected + " root root " + file + "\n", console.out());
    }

    @Test
    void usageListsChmod() {
        assertEquals(0, console.run("--help"));
        assertTrue(console.out().contains("  ventrix chmod MODE PATH...\n"), console::out);
    }
}
