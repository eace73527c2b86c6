package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class OwnershipCommandsTest {

    @TempDir Path dir;

    private final Console console = new Console();

    @Test
    void statShowsOwnerAndGroupBeforeThePath() throws Exception {
        Path file = owned("notes", 0640, "1:8");
        Path link = Files.createSymbolicLink(dir.resolve("link"), file);
        Fixtures.run("chown", "-h", "0:0", link.toString());
        assertEquals(0, console.run("stat", file.toString(), link.toString()), console.err());
        assertEquals("rw-r----- 0640 daemon mail " + file + "\nrwxrwxrwx 0777 root root " + link + " -> " + file + "\n", console.out());
    }

    @Test
    void chownSetsTheOwnerTheGroupOrBoth() throws Exception {
        Path file = owned("file", 0644, "0:0");
        assertEquals(0, console.run("chown", "daemon", file.toString()), console.err());
        assertEquals("1:0", ids(file));
        assertEquals(0, console.run("chown", ":mail", file.toString()), console.err());
        assertEquals("1:8", ids(file));
        assertEquals(0, console.run("chown", "7:12", file.toString()), console.err());
        assertEquals("7:12", ids(file));
        assertEquals(0, console.run("chgrp", "root", file.toString()), console.err());
        assertEquals("7:0", ids(file));
    }

    @Test
    void throughALinkTheTargetGetsExactlyWhatWasAsked() throws Exception {
        Path target = owned("target", 0644, "0:0");
        Path link = Files.createSymbolicLink(dir.resolve("link"), target);
        Fixtures.run("chown", "-h", "4242:4243", link.toString());
        assertEquals(0, console.run("chown", "daemon:mail", link.toString()), console.err());
        assertEquals("1:8", ids(target));
        assertEquals(0, console.run("chgrp", "0", link.toString()), console.err());
        assertEquals("1:0", ids(target));
        assertEquals("4242:4243", ids(link));
    }

    @Test
    void aFailedOperandIsReportedAndTheOthersStillChange() throws Exception {
        Path first = owned("first", 0644, "0:0");
        Path second = owned("second", 0644, "0:0");
        String missing = dir.resolve("missing").toString();
        assertEquals(1, console.run("chown", "daemon", first.toString(), missing, second.toString()));
        assertEquals("1:0", ids(first));
        assertEquals("1:0", ids(second));
        assertTrue(console.err().startsWith("ventrix chown: " + missing + ": [ERRNO: 002] MSG: "), console.err());

        assertEquals(1, console.run("chgrp", "no-such-group-here", first.toString()));
        assertTrue(console.err().contains("ventrix chgrp: " + first + ": [ERRNO: 000] MSG: Problems retrieving GID"),
                console.err());
        Path dangling = Files.createSymbolicLink(dir.resolve("dangling"), dir.resolve("nowhere"));
        assertEquals(1, console.run("chgrp", "0", dangling.toString()));
        assertTrue(console.err().contains("ventrix chgrp: " + dangling + ": symbolic link leads to no file"), console.err());
    }

    @Test
    void emptyOrMissingOperandsAreUsageErrors() throws Exception {
        Path file = owned("file", 0644, "1:8");
        String f = file.toString();
        String[][] usages = {{"chown"}, {"chown", "daemon"}, {"chown", "", f}, {"chown", "daemon:", f},
            {"chown", ":", f}, {"chgrp", "mail"}, {"chgrp", "", f}};
        for (String[] args : usages) {
            assertEquals(2, console.run(args), String.join(" ", args));
        }
        assertTrue(console.err().contains("usage: ventrix chown USER[:GROUP] PATH..."), console.err());
        assertTrue(console.err().contains("usage: ventrix chgrp GROUP PATH..."), console.err());
        // An empty part would have given the file to root.
        assertEquals("1:8", ids(file));
    }

    private Path owned(String name, int mode, String ids) throws IOException {
        Path file = Fixtures.file(dir, name, mode);
        Fixtures.run("chown", ids, file.toString());
        return file;
    }

    private static String ids(Path path) throws IOException {
        return Fixtures.output("stat", "-c", "%u:%g", path.toString()).trim();
    }
}
