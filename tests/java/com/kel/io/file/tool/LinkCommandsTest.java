package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.Fixtures;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class LinkCommandsTest {

    @TempDir Path dir;


    @Test
    void lnReadlinkStatAndRmWorkTogether() throws Exception {
        Fixtures.file(dir, "notes.txt", 0640);
        String link = dir.resolve("latest").toString();

        CommandRun ln = new CommandRun("ln", "-s", "notes.txt", link);
        assertEquals(0, ln.status, ln::toString);
        assertEquals("", ln.out + ln.err);

        CommandRun readlink = new CommandRun("readlink", link);
        assertEquals(0, readlink.status, readlink::toString);
        assertEquals("notes.txt\n", readlink.out);

        CommandRun stat = new CommandRun("stat", link, dir.resolve("notes.txt").toString());
        assertEquals(0, stat.status, stat::toString);
        assertEquals("rwxrwxrwx 0777 root root " + link + " -> notes.txt\n"
                + "rw-r----- 0640 root root " + dir.resolve("notes.txt") + "\n", stat.out);

        CommandRun rm = new CommandRun("rm", link);
        assertEquals(0, rm.status, rm::toString);
        assertFalse(Files.exists(Path.of(link), LinkOption.NOFOLLOW_LINKS));
        assertTrue(Files.exists(dir.resolve("notes.txt")));
    }

    @Test
    void lnRefusesAnExistingPathAndLeavesItAlone() throws Exception {
        Path existing = Files.createSymbolicLink(dir.resolve("existing"), Path.of("old"));
        CommandRun ln = new CommandRun("ln", "-s", "new", existing.toString());
        assertEquals(1, ln.status, ln::toString);
        assertEquals("ventrix ln: " + existing + ": already exists\n", ln.err);
        assertEquals(Path.of("old"), Files.readSymbolicLink(existing));
    }

    @Test
    void failuresAreReportedPerOperand() throws Exception {
        Path file = Fixtures.file(dir, "file", 0644);
        Path directory = Fixtures.directory(dir, "dir", 0755);
        Path link = Files.createSymbolicLink(dir.resolve("link"), Path.of("file"));

        CommandRun readlink = new CommandRun("readlink", file.toString(), link.toString());
        assertEquals(1, readlink.status, readlink::toString);
        assertEquals("file\n", readlink.out);
        assertTrue(readlink.err.startsWith("ventrix readlink: " + file + ": [ERRNO: 022] MSG: System error occured."),
                readlink::toString);

        CommandRun rm = new CommandRun("rm", directory.toString(), link.toString());
        assertEquals(1, rm.status, rm::toString);
        assertTrue(rm.err.startsWith("ventrix rm: " + directory + ": [ERRNO: 021] MSG: Unknown system error"),
                rm::toString);
        assertFalse(Files.exists(link, LinkOption.NOFOLLOW_LINKS), "the other operand is still removed");
        assertTrue(Files.isDirectory(directory));

        CommandRun ln = new CommandRun("ln", "-s", "target", dir.resolve("missing/link").toString());
        assertEquals(1, ln.status, ln::toString);
        assertTrue(ln.err.contains("[ERRNO: 002] MSG: File does not exist"), ln::toString);
    }

    @Test
    void usageErrors() {
        String[][] wrong = {
            {"ln"}, {"ln", "target", "link"}, {"ln", "-s", "target"}, {"ln", "-f", "target", "link"},
            {"ln", "-s", "a", "b", "c"}, {"readlink"}, {"rm"},
        };
        for (String[] args : wrong) {
            CommandRun run = new CommandRun(args);
            assertEquals(2, run.status, run::toString);
            assertTrue(run.err.startsWith("usage: ventrix " + args[0]), run::toString);
        }
    }
}
