package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** {@code ventrix ln}, {@code readlink} and {@code rm} side by side with GNU's on identical fixtures. */
class LinkCommandsTest {

    @TempDir Path dir;

    /**
     * The same little world on each side: a file, a directory, links to both, a relative link
     * chain, a dangling link, a link loop and a link through a link to a directory.
     */
    private Path world(String side) throws IOException {
        Path root = Files.createDirectories(dir.resolve(side));
        Fixtures.file(root, "file", 0644);
        Fixtures.directory(root, "dir", 0755);
        Fixtures.file(root.resolve("dir"), "inner", 0644);
        Files.createSymbolicLink(root.resolve("tofile"), Path.of("file"));
        Files.createSymbolicLink(root.resolve("todir"), Path.of("dir"));
        Files.createSymbolicLink(root.resolve("chain"), Path.of("tofile"));
        Files.createSymbolicLink(root.resolve("updown"), Path.of("dir/../dir/./inner"));
        Files.createSymbolicLink(root.resolve("absolute"), root.resolve("todir"));
        Files.createSymbolicLink(root.resolve("dangling"), Path.of("nowhere"));
        Files.createSymbolicLink(root.resolve("deeper"), Path.of("nowhere/further"));
        Files.createSymbolicLink(root.resolve("loop1"), Path.of("loop2"));
        Files.createSymbolicLink(root.resolve("loop2"), Path.of("loop1"));
        return root;
    }

    /** Everything in a world, links with their text, for comparing two worlds. */
    private static List<String> listing(Path root) throws IOException {
        List<String> entries = new ArrayList<>();
        try (var walk = Files.walk(root)) {
            for (Path path : (Iterable<Path>) walk.sorted()::iterator) {
                String name = root.relativize(path).toString();
                entries.add(Files.isSymbolicLink(path) ? name + " -> "
                        + Files.readSymbolicLink(path).toString().replace(root.getFileName().toString(), "SIDE")
                        : name + (Files.isDirectory(path) ? "/" : ""));
            }
        }
        return entries;
    }

    /** Runs one command line on both worlds ({@code @} marks a path in the world) and compares. */
    private void compare(List<String> differences, String... args) throws IOException {
        Path ours = world("ventrix" + differences.size() + "-" + System.nanoTime());
        Path gnus = world("gnu" + differences.size() + "-" + System.nanoTime());
        CommandRun run = new CommandRun(resolve(args, ours));
        Gnu.Run gnu = Gnu.run(resolve(args, gnus));
        String ourOut = run.out.replace(ours.toString(), "SIDE");
        String gnuOut = gnu.out.replace(gnus.toString(), "SIDE");
        List<String> ourFiles = listing(ours);
        List<String> gnuFiles = listing(gnus);
        int expected = gnu.status;
        if (run.status != expected || !ourOut.equals(gnuOut) || !ourFiles.equals(gnuFiles)) {
            differences.add(String.join(" ", args) + ":\n  ventrix " + run.status + " " + ourOut + run.err + ourFiles
                    + "\n  GNU " + gnu.status + " " + gnuOut + gnu.err + gnuFiles);
        }
    }

    private static String[] resolve(String[] args, Path root) {
        String[] resolved = new String[args.length];
        for (int i = 0; i < args.length; i++) {
            resolved[i] = args[i].startsWith("@") ? root.resolve(args[i].substring(1)).toString() : args[i];
        }
        return resolved;
    }

    @Test
    void readlinkAsGnuReadlink() throws IOException {
        List<String> differences = new ArrayList<>();
        String[] names = {"@tofile", "@todir", "@chain", "@updown", "@absolute", "@dangling", "@deeper", "@loop1",
            "@file", "@dir", "@missing", "@missing/further", "@file/further", "@todir/inner", "@dir/../tofile", "@dir/",
            "@file/.", "@file/..", "@tofile/", "@file/", "@loop1/x", "@dir//."};
        for (String name : names) {
            for (String option : new String[] {null, "-f", "-e", "-m", "-n", "-fn"}) {
                compare(differences, option == null ? new String[] {"readlink", name} : new String[] {"readlink", option, name});
            }
        }
        compare(differences, "readlink", "@tofile", "@chain", "@file");
        compare(differences, "readlink", "-f", "@tofile", "@missing", "@todir");
        compare(differences, "readlink", "@tofile", "-f");
        // Of -e, -f and -m the last wins.
        compare(differences, "readlink", "-e", "-f", "@missing");
        compare(differences, "readlink", "-m", "-e", "@missing");
        compare(differences, "readlink", "-f", "-m", "@missing/further");
        compare(differences, "readlink", "--", "@tofile");
        compare(differences, "readlink");
        assertEquals(List.of(), differences);
    }

    @Test
    void lnAsGnuLnWithSymbolicLinks() throws IOException {
        List<String> differences = new ArrayList<>();
        compare(differences, "ln", "-s", "file", "@new");
        compare(differences, "ln", "-s", "nowhere/at all", "@new");
        compare(differences, "ln", "-s", "file", "@tofile");
        compare(differences, "ln", "-sf", "file", "@tofile");
        compare(differences, "ln", "-s", "-f", "dir", "@file");
        compare(differences, "ln", "-s", "/etc/hosts", "@dir");
        compare(differences, "ln", "-s", "/etc/hosts/", "@dir");
        compare(differences, "ln", "-s", "../file", "@dir");
        compare(differences, "ln", "-s", "../file", "@dir/");
        compare(differences, "ln", "-s", "a", "b", "@dir");
        compare(differences, "ln", "-s", "a", "b", "@file");
        compare(differences, "ln", "-s", "x", "@todir");
        compare(differences, "ln", "-sf", "x", "@todir");
        compare(differences, "ln", "-s", "x", "@missing/link");
        compare(differences, "ln", "-sv", "file", "@new");
        compare(differences, "ln", "-sv", "/etc/hosts", "@dir/");
        compare(differences, "ln", "@new", "-s", "@dir");
        compare(differences, "ln", "-s");
        assertEquals(List.of(), differences);
    }

    @Test
    void rmAsGnuRmOnWhatIsNotADirectory() throws IOException {
        List<String> differences = new ArrayList<>();
        for (String name : new String[] {"@file", "@tofile", "@todir", "@dangling", "@loop1", "@missing", "@dir",
            "@file/further"}) {
            compare(differences, "rm", name);
            compare(differences, "rm", "-f", name);
            compare(differences, "rm", "-v", name);
        }
        compare(differences, "rm", "@file", "@missing", "@tofile");
        compare(differences, "rm", "-f", "@missing", "@file");
        compare(differences, "rm", "-f");
        compare(differences, "rm", "--", "@file");
        compare(differences, "rm", "@file", "-f");
        assertEquals(List.of(), differences);
    }

    @Test
    void whatIsRefusedIsSaid() throws IOException {
        Path world = world("refused");
        String[][] refused = {{"ln", "file", world.resolve("hard").toString()}, {"rm", "-r", world.resolve("dir").toString()},
            {"rm", "-i", world.resolve("file").toString()}};
        for (String[] args : refused) {
            CommandRun run = new CommandRun(args);
            assertEquals(1, run.status, run::toString);
            assertTrue(run.err.contains("usage: ventrix " + args[0]), run::toString);
        }
        assertTrue(Files.exists(world.resolve("file")));
        assertTrue(Files.isDirectory(world.resolve("dir")));
        assertTrue(!Files.exists(world.resolve("hard"), LinkOption.NOFOLLOW_LINKS));
        CommandRun rm = new CommandRun("rm", world.resolve("dir").toString());
        assertEquals("ventrix: '" + world.resolve("dir") + "': Is a directory (EISDIR)\n", rm.err);
        CommandRun verbose = new CommandRun("readlink", "-v", world.resolve("file").toString());
        assertEquals(1, verbose.status);
        assertTrue(verbose.err.startsWith("ventrix: '" + world.resolve("file") + "': Invalid argument (EINVAL)"),
                verbose::toString);
    }

    @Test
    void aLinkNeverReplacesItsOwnTargetThroughAnySpelling() throws IOException {
        // TARGET and LINK as typed in the fixture: the same file each time, however it is written.
        String[][] cases = {{"data", "data"}, {"./data", "data"}, {"$PWD/data", "./data"}, {"d/data", "d"},
            {"alias", "data"}};
        for (int i = 0; i < cases.length; i++) {
            String[] c = cases[i];
            Path ours = world("same-ours-" + i);
            Path gnu = world("same-gnu-" + i);
            for (Path fixture : new Path[] {ours, gnu}) {
                Files.createDirectory(fixture.resolve("d"));
                Files.writeString(fixture.resolve("d").resolve("data"), "kept");
                Files.writeString(fixture.resolve("data"), "kept");
                Files.createSymbolicLink(fixture.resolve("alias"), Path.of("data"));
            }
            Gnu.Run run = TypedNamesTest.bash("C.UTF-8", ours, "ventrix ln -sf " + c[0] + " " + c[1]);
            Gnu.Run gnuRun = TypedNamesTest.bash("C.UTF-8", gnu, "ln -sf " + c[0] + " " + c[1]);
            assertEquals(gnuRun.status, run.status, () -> String.join(" ", c) + "\n" + run + "\n" + gnuRun);
            assertEquals(1, run.status, run::toString);
            assertTrue(run.err.endsWith(" are the same file\n"), run::toString);
            for (String name : new String[] {"data", "d/data"}) {
                assertEquals("kept", Files.readString(ours.resolve(name)), name);
                assertTrue(Files.isRegularFile(ours.resolve(name), LinkOption.NOFOLLOW_LINKS), name);
            }
        }
    }
}
