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
    void theStatusStepAnswersErrnoValues() throws IOException {
        // The walk's own steps are UnixFiles.walk's now (UnixDirectoriesTest).
        Path sub = Fixtures.directory(dir, "sub", 0755);
        Path target = Fixtures.file(dir, "target", 0600);
        Files.createSymbolicLink(sub.resolve("link"), target);
        long[] facts = new long[CommandNatives.STATUS_SLOTS];

        assertEquals(Failure.ENOENT, CommandNatives.status(CommandNatives.WORKING_DIRECTORY, bytes(dir.resolve("nope")),
                false, facts));
        assertEquals(Failure.EINVAL, CommandNatives.status(CommandNatives.WORKING_DIRECTORY, new byte[] {'a', 0, 'b'},
                false, facts), "a NUL would cut the name");
        assertEquals(0, CommandNatives.status(CommandNatives.WORKING_DIRECTORY, bytes(sub.resolve("link")), false, facts));
        assertEquals(0120000, facts[CommandNatives.MODE] & 0170000);
        assertEquals(0, CommandNatives.status(CommandNatives.WORKING_DIRECTORY, bytes(sub.resolve("link")), true, facts));
        assertEquals(Files.getAttribute(target, "unix:ino"), facts[CommandNatives.INODE]);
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
