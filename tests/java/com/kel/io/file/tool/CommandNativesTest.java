package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The command's natives, each step on its own: what it answers and what it leaves alone. */
class CommandNativesTest {

    @TempDir Path dir;

    private static byte[] bytes(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }

    private static byte[] bytes(Path path) {
        return bytes(path.toString());
    }

    @Test
    void theWalkStepsRefuseLinksAndAnswerErrnoValues() throws IOException {
        Path sub = Fixtures.directory(dir, "sub", 0755);
        Path file = Fixtures.file(sub, "file", 0600);
        Path target = Fixtures.file(dir, "target", 0600);
        Files.createSymbolicLink(sub.resolve("link"), target);
        Files.createSymbolicLink(dir.resolve("todir"), sub);
        long[] facts = new long[CommandNatives.FACTS];

        assertEquals(Failure.ENOENT, CommandNatives.status(CommandNatives.WORKING_DIRECTORY, bytes(dir.resolve("nope")),
                false, facts));
        // A link to a directory is not opened: O_NOFOLLOW says ELOOP, or O_DIRECTORY ENOTDIR first.
        int throughLink = CommandNatives.openDirectory(CommandNatives.WORKING_DIRECTORY, bytes(dir.resolve("todir")),
                facts);
        assertTrue(throughLink == -Failure.ELOOP || throughLink == -Failure.ENOTDIR, "answer " + throughLink);
        assertEquals(-Failure.ENOTDIR, CommandNatives.openDirectory(CommandNatives.WORKING_DIRECTORY,
                bytes(target), facts));
        assertEquals(Failure.EINVAL, CommandNatives.status(CommandNatives.WORKING_DIRECTORY, new byte[] {'a', 0, 'b'},
                false, facts), "a NUL would cut the name");

        int directory = CommandNatives.openDirectory(CommandNatives.WORKING_DIRECTORY, bytes(sub), facts);
        assertTrue(directory >= 0, "descriptor " + directory);
        try {
            assertEquals(Files.getAttribute(sub, "unix:ino"), facts[CommandNatives.INODE]);
            int[] error = new int[1];
            List<String> names = Arrays.stream(CommandNatives.readNames(directory, error))
                    .map(name -> new String(name, StandardCharsets.UTF_8)).sorted().collect(Collectors.toList());
            assertEquals(List.of("file", "link"), names);
            assertEquals(CommandNatives.SYMBOLIC_LINK, CommandNatives.changeMode(directory, bytes("link"), 0777));
            assertEquals(0600, Gnu.mode(target), "a link's target never changes");
            assertEquals(0, CommandNatives.changeMode(directory, bytes("file"), 0640));
            assertEquals(0640, Gnu.mode(file));
            assertEquals(0, CommandNatives.status(directory, bytes("link"), false, facts));
            assertEquals(0120000, facts[CommandNatives.MODE] & 0170000);
            assertEquals(Failure.ENOENT, CommandNatives.changeMode(directory, bytes("nope"), 0640));
        } finally {
            CommandNatives.closeDirectory(directory);
        }
    }

    @Test
    void namesReadFromADirectoryAreItsBytes() throws IOException {
        Path sub = Fixtures.directory(dir, "bytes", 0755);
        assertEquals(0, TypedNamesTest.bash("C", sub, "touch $'x\\377' $'x\\357\\277\\275'").status);
        long[] facts = new long[CommandNatives.FACTS];
        int directory = CommandNatives.openDirectory(CommandNatives.WORKING_DIRECTORY, bytes(sub), facts);
        try {
            List<String> names = Arrays.stream(CommandNatives.readNames(directory, new int[1]))
                    .map(HexFormat.of()::formatHex).sorted().collect(Collectors.toList());
            assertEquals(List.of("78efbfbd", "78ff"), names);
        } finally {
            CommandNatives.closeDirectory(directory);
        }
    }

    @Test
    void theCrossingsBytesOrItsRefusal() {
        // The suite runs under C.UTF-8.
        assertArrayEquals(HexFormat.of().parseHex("78efbfbd"), CommandNatives.nativeBytes("x\uFFFD", new int[1]));
        int[] refusal = new int[1];
        assertNull(CommandNatives.nativeBytes("x".repeat(2000), refusal));
        assertEquals(Failure.ENAMETOOLONG, refusal[0]);
        assertNull(CommandNatives.nativeBytes("x\u0000y", refusal), "U+0000 would cut the name");
        assertEquals(Failure.EILSEQ, refusal[0]);
    }

    @Test
    void errorNumbersAreThePlatformsAndTheArgumentsItsBytes() {
        assertTrue(Failure.ENOENT > 0 && Failure.EILSEQ > 0 && Failure.ENOENT != Failure.EILSEQ);
        assertEquals(0, CommandNatives.errorNumber(bytes("ENOSUCHERROR")));
        byte[][] arguments = CommandNatives.processArguments();
        assertNotNull(arguments, "Linux tells a process's arguments");
        assertTrue(new String(arguments[0], StandardCharsets.UTF_8).endsWith("java"), new String(arguments[0]));
    }
}
