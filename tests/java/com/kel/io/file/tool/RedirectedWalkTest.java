package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.kel.io.file.UnixFiles;
import com.kel.io.file.UnixInodeFlag;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.Set;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Root walks a tree of user 65534 with {@code -R} while that user swaps a subdirectory for a
 * link to a directory only root may enter, again and again (one atomic exchange at a time), for
 * many walks: no file of root's directory is ever changed (mode, owner, inode flags), whichever
 * moment a swap hits. Root's files bear the subdirectory's names, so that a change made by a
 * path through the swapped name would reach one of them.
 */
class RedirectedWalkTest {

    private static final int ROOT_FILES = 300;
    private static final long MILLIS = 3000;

    @TempDir Path dir;

    @ParameterizedTest(name = "{0} -R while the tree is swapped")
    @ValueSource(strings = {"chmod 777", "chown 65534:65534", "chgrp 65534", "chattr +d"})
    void aSwappedSubdirectoryNeverLeadsTheWalkOutOfTheTree(String command) throws Exception {
        Privileges.assumeRoot("a walk by root over another user's tree");
        String swapper = System.getenv("VENTRIX_TEST_SWAP");
        assumeTrue(swapper != null && Files.isExecutable(Path.of(swapper)), "no swap_paths helper (VENTRIX_TEST_SWAP)");
        Files.setPosixFilePermissions(dir, PosixFilePermissions.fromString("rwxr-xr-x"));
        Path rootOnly = Files.createDirectory(dir.resolve("root-only"),
                PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
        for (int i = 0; i < ROOT_FILES; i++) {
            Files.setPosixFilePermissions(Files.createFile(rootOnly.resolve("own" + i)),
                    PosixFilePermissions.fromString("rw-------"));
        }
        Path tree = Files.createDirectory(dir.resolve("tree"));
        Path sub = Files.createDirectory(tree.resolve("sub"));
        for (int i = 0; i < 20; i++) {
            Files.createFile(sub.resolve("own" + i));
        }
        Path partner = Files.createSymbolicLink(tree.resolve("partner"), rootOnly);
        assertEquals(0, Gnu.run("chown", "-hR", ChildJvm.NOBODY + ":" + ChildJvm.NOBODY, tree.toString()).status);

        ProcessBuilder builder = new ProcessBuilder("setpriv", "--reuid=" + ChildJvm.NOBODY,
                "--regid=" + ChildJvm.NOBODY, "--clear-groups", swapper, sub.toString(), partner.toString(),
                Long.toString(MILLIS));
        builder.environment().remove("LD_PRELOAD");
        builder.redirectErrorStream(true);
        Process swaps = builder.start();
        String[] words = command.split(" ");
        int walks = 0;
        while (swaps.isAlive()) {
            new CommandRun(words[0], "-R", words[1], tree.toString());
            walks++;
        }
        String swapped = new String(swaps.getInputStream().readAllBytes()).trim();
        assertEquals(0, swaps.waitFor(), swapped);
        assertTrue(walks > 10 && Long.parseLong(swapped) > 1000, walks + " walks, " + swapped + " swaps");

        assertEquals("rwx------", mode(rootOnly));
        assertEquals("0:0", Gnu.ids(rootOnly));
        assertTrue(!flags(rootOnly).contains(UnixInodeFlag.NO_DUMP));
        try (Stream<Path> files = Files.list(rootOnly)) {
            List<Path> secrets = files.toList();
            assertEquals(ROOT_FILES, secrets.size());
            for (Path secret : secrets) {
                assertEquals("rw-------", mode(secret), secret.toString());
                assertEquals("0:0", Gnu.ids(secret), secret.toString());
                assertTrue(!flags(secret).contains(UnixInodeFlag.NO_DUMP), secret.toString());
            }
        }
    }

    /** A file's inode flags; none where its file system keeps none (chattr then changed nothing either). */
    private static Set<UnixInodeFlag> flags(Path path) {
        try {
            return UnixFiles.inodeFlags(path);
        } catch (IOException e) {
            return Set.of();
        }
    }

    private static String mode(Path path) throws IOException {
        return PosixFilePermissions.toString(Files.getPosixFilePermissions(path, LinkOption.NOFOLLOW_LINKS));
    }
}
