package com.kel.io.file.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.kel.io.file.NativeLibraryLoader;
import com.kel.io.file.testing.ChildJvm;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The jar alone: no library property, no library path. The copy it carries is kept in the user's
 * own directory, {@code TMP/ventrix-UID/SHA256/libventrix.so}, reused by every later JVM of the
 * user, and never loaded unless it holds exactly the jar's bytes; nothing of anyone else's is ever
 * removed, and nothing is made in a directory where others could swap it.
 */
class BundledCopyTest {

    @TempDir
    Path temp;

    private Path file() throws IOException {
        Path file = Files.writeString(temp.resolve("notes.txt"), "notes");
        Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("rw-r-----"));
        return file;
    }

    @ParameterizedTest(name = "as nobody: {0}")
    @ValueSource(booleans = {false, true})
    void theJarAloneLoadsAndAnswersFromOneReusedCopy(boolean asNobody) throws IOException {
        assumeTrue(!asNobody || Places.isRoot(), "running as user 65534 needs root; skipped");
        Places.traversable(temp);
        Path tmp = Places.sharedTemporary(temp, "tmp");
        Path file = file();

        LoaderJvm probe = LoaderJvm.create().property("java.io.tmpdir", tmp).property("user.home", temp.resolve("home"));
        if (asNobody) {
            probe.asNobody();
        }
        LoaderJvm.Result result = probe.runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), file.toString());
        assertEquals(0, result.exitCode, result::toString);
        Path loaded = Paths.get(result.fact("LOADED"));
        Path user = tmp.resolve("ventrix-" + (asNobody ? ChildJvm.NOBODY : Places.uid()));
        assertEquals(user.resolve(Places.bundledChecksum()).resolve("libventrix.so"), loaded, result::toString);
        assertEquals("rwx------", result.fact("DIRECTORY"), "only its user can enter the directory");
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(user)));
        assertEquals("r-x------", PosixFilePermissions.toString(Files.getPosixFilePermissions(loaded)));
        assertEquals(NativeLibraryLoader.version(), result.fact("VERSION"));
        assertEquals("6", result.fact("ANSWER"), result::toString);
        assertEquals(-1L, Files.mismatch(loaded, Paths.get(ChildJvm.library())), "the jar's bytes");
        Object written = Files.getAttribute(loaded, "unix:ino");

        // The command, with nothing but the jar on the class path: the same file, not written again.
        LoaderJvm command = LoaderJvm.create().property("java.io.tmpdir", tmp).property("user.home", temp.resolve("home"));
        if (asNobody) {
            command.asNobody();
        }
        LoaderJvm.Result stat = command.runMain(LoaderJvm.ventrixJar().toString(), "com.kel.io.file.tool.Ventrix",
                "stat", "-c", "%A %04a %U %G %n", file.toString());
        assertEquals(0, stat.exitCode, stat::toString);
        assertEquals("-rw-r----- 0640 " + Places.owners(file) + " " + file + "\n", stat.stdout, stat::toString);
        assertEquals(written, Files.getAttribute(loaded, "unix:ino"), "the copy is reused");
        assertEquals(List.of(user.getFileName().toString()), Places.entries(tmp));
        assertEquals(List.of("libventrix.so"), Places.entries(loaded.getParent()), "no unfinished write is left");
        assertFalse(Files.exists(temp.resolve("home")), "the cache directory is not used when the temporary one works");
    }

    @Test
    void aCopyThatIsNotTheJarsIsReplacedNeverLoaded() throws IOException {
        String planted = System.getenv("VENTRIX_TEST_PLANTED");
        assumeTrue(planted != null, "VENTRIX_TEST_PLANTED (the planted library) is not set; skipped");
        Path tmp = Places.sharedTemporary(temp, "tmp");
        Path versioned = tmp.resolve("ventrix-" + Places.uid()).resolve(Places.bundledChecksum());
        Path mark = temp.resolve("planted-was-loaded");
        Path copy = versioned.resolve("libventrix.so");
        Path decoy = Files.writeString(temp.resolve("decoy"), "decoy");
        // What may stand at the copy's place: another library, a torn or changed copy, a link to
        // a library, a copy others may write.
        List<String> kinds = List.of("another library", "a torn copy", "one byte changed", "a link",
                "writable by the group");
        for (String kind : kinds) {
            Files.createDirectories(versioned);
            Places.run("chmod", "700", versioned.getParent().toString(), versioned.toString());
            Files.deleteIfExists(copy);
            switch (kind) {
                case "another library":
                    Files.copy(Paths.get(planted), copy);
                    break;
                case "a torn copy":
                    Files.write(copy, Arrays.copyOf(Files.readAllBytes(Paths.get(ChildJvm.library())), 4096));
                    break;
                case "one byte changed":
                    byte[] changed = Files.readAllBytes(Paths.get(ChildJvm.library()));
                    changed[changed.length / 2] ^= 1;
                    Files.write(copy, changed);
                    break;
                case "a link":
                    Files.createSymbolicLink(copy, Paths.get(planted));
                    break;
                default:
                    Files.copy(Paths.get(ChildJvm.library()), copy);
                    Files.setPosixFilePermissions(copy, PosixFilePermissions.fromString("rwxrwx---"));
                    break;
            }
            LoaderJvm.Result result = LoaderJvm.create().property("java.io.tmpdir", tmp)
                    .env("VENTRIX_PLANTED_MARK", mark.toString())
                    .runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), "/");
            assertEquals(copy.toString(), result.fact("LOADED"), kind + "\n" + result);
            assertTrue(result.fact("ANSWER") != null, result::toString);
            assertFalse(Files.exists(mark), kind + ": a planted library ran:\n" + result);
            assertFalse(Files.isSymbolicLink(copy), kind);
            assertEquals(-1L, Files.mismatch(copy, Paths.get(ChildJvm.library())), kind);
            assertTrue(Files.exists(Paths.get(planted)), "a link's target is not touched");
        }
        assertEquals("decoy", Files.readString(decoy));
    }

    @Test
    void aPlantedFileAtAGuessablePlaceIsNeverLoaded() throws IOException {
        String planted = System.getenv("VENTRIX_TEST_PLANTED");
        assumeTrue(planted != null, "VENTRIX_TEST_PLANTED (the planted library) is not set; skipped");
        Path tmp = Places.sharedTemporary(temp, "tmp");
        Path home = Files.createDirectories(temp.resolve("home"));
        Path cwd = Files.createDirectories(temp.resolve("cwd"));
        String platform = Platform.current();
        // Another user's directory name (what stands in ours is replaced: see above).
        String others = "ventrix-" + (Places.uid() + 1);
        List<Path> places = List.of(
                tmp.resolve("libventrix.so"),
                tmp.resolve("ventrix/libventrix.so"),
                tmp.resolve("ventrix-" + NativeLibraryLoader.version() + "/libventrix.so"),
                tmp.resolve(others + "/libventrix.so"),
                tmp.resolve(others + "/" + Places.bundledChecksum() + "/libventrix.so"),
                tmp.resolve(platform + "/libventrix.so"),
                tmp.resolve("com/kel/io/file/native/" + platform + "/libventrix.so"),
                cwd.resolve("libventrix.so"),
                home.resolve("libventrix.so"),
                home.resolve(".cache/libventrix.so"),
                home.resolve(".cache/ventrix/libventrix.so"),
                home.resolve(".cache/ventrix/" + others + "/libventrix.so"),
                home.resolve(".cache/ventrix/" + platform + "/libventrix.so"));
        for (Path place : places) {
            Files.createDirectories(place.getParent());
            Files.copy(Paths.get(planted), place);
        }
        Path mark = temp.resolve("planted-was-loaded");

        // Once with the temporary directory working, once with the cache directory as fallback.
        for (Path tmpdir : List.of(tmp, temp.resolve("no-such-directory"))) {
            LoaderJvm.Result result = LoaderJvm.create().property("java.io.tmpdir", tmpdir).property("user.home", home)
                    .env("VENTRIX_PLANTED_MARK", mark.toString()).in(cwd)
                    .runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), "/");
            assertEquals(0, result.exitCode, result::toString);
            assertTrue(result.fact("ANSWER") != null, result::toString);
            assertFalse(places.contains(Paths.get(result.fact("LOADED"))), result::toString);
            assertFalse(Files.exists(mark), "a planted library ran:\n" + result);
        }
        for (Path place : places) {
            assertTrue(Files.exists(place), place + " is not ours to remove");
        }
    }

    @Test
    void nothingButItsOwnUnfinishedWritesIsEverRemoved() throws IOException {
        Path tmp = Places.sharedTemporary(temp, "tmp");
        // What JVMs of older builds left, and the user's own directories of that name pattern.
        Path oldCopy = leftover(tmp, "ventrix-101", "rwx------", "1 -\n");
        Path usersOwn = leftover(tmp, "ventrix-4242", "rwx------", "4242 stat:1\n");
        Files.setLastModifiedTime(usersOwn, FileTime.from(Instant.now().minus(Duration.ofHours(2))));
        Path unclaimed = leftover(tmp, "ventrix-202", "rwx------", null);
        Path open = leftover(tmp, "ventrix-203", "rwxr-xr-x", "1 -\n");
        Path elsewhere = leftover(temp, "target-of-link", "rwx------", "1 -\n");
        Path link = Files.createSymbolicLink(tmp.resolve("ventrix-205"), elsewhere);
        List<Path> kept = new ArrayList<>(List.of(oldCopy, usersOwn, unclaimed, open, link, elsewhere));
        if (Places.isRoot()) {
            Path others = leftover(tmp, "ventrix-206", "rwx------", "1 -\n");
            Places.run("chown", "-R", ChildJvm.NOBODY + ":" + ChildJvm.NOBODY, others.toString());
            kept.add(others);
        }
        // In the user's own directory: an unfinished write a JVM left when it died long ago, one
        // that a JVM may still be writing, and a link named like the first.
        Path versioned = Files.createDirectories(tmp.resolve("ventrix-" + Places.uid()).resolve(Places.bundledChecksum()));
        Places.run("chmod", "700", versioned.getParent().toString(), versioned.toString());
        Path abandoned = Files.writeString(versioned.resolve(".libventrix-1.partial"), "torn");
        Files.setLastModifiedTime(abandoned, FileTime.from(Instant.now().minus(Duration.ofHours(1))));
        Path writing = Files.writeString(versioned.resolve(".libventrix-2.partial"), "being written");
        Path decoy = Files.writeString(temp.resolve("decoy"), "decoy");
        Path linked = Files.createSymbolicLink(versioned.resolve(".libventrix-3.partial"), decoy);
        Places.run("touch", "-h", "-d", "2 hours ago", linked.toString());

        LoaderJvm.Result result = LoaderJvm.create().property("java.io.tmpdir", tmp)
                .runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), "/");
        assertEquals(0, result.exitCode, result::toString);
        assertEquals(versioned.resolve("libventrix.so").toString(), result.fact("LOADED"), result::toString);
        for (Path entry : kept) {
            assertTrue(Files.exists(entry.resolve("libventrix.so")), entry + " is not for us to remove");
        }
        assertTrue(Files.exists(oldCopy.resolve("owner")) && Files.exists(usersOwn.resolve("owner")));
        assertFalse(Files.exists(abandoned), "an unfinished write of a JVM long gone is removed");
        assertFalse(Files.exists(linked, LinkOption.NOFOLLOW_LINKS), "removed as a link");
        assertEquals("decoy", Files.readString(decoy), "never followed");
        assertTrue(Files.exists(writing), "a write that may still go on is left alone");
    }

    /** A directory as a JVM of an older build left it; {@code owner} null leaves out its owner file. */
    private static Path leftover(Path base, String name, String mode, String owner) throws IOException {
        Path directory = Files.createDirectory(base.resolve(name));
        Files.writeString(directory.resolve("libventrix.so"), "a library");
        if (owner != null) {
            Files.write(directory.resolve("owner"), owner.getBytes(StandardCharsets.US_ASCII));
        }
        Files.setPosixFilePermissions(directory, PosixFilePermissions.fromString(mode));
        return directory;
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"writable by all, not sticky", "another user's"})
    void aTemporaryDirectoryOthersCanRenameInIsPassedOver(String kind) throws IOException {
        assumeTrue(Places.isRoot() || kind.startsWith("writable"), "chown needs root; skipped");
        Path tmp = Files.createDirectories(temp.resolve("tmp"));
        if (kind.startsWith("writable")) {
            Places.run("chmod", "0777", tmp.toString());
        } else {
            Places.run("chown", ChildJvm.NOBODY + ":" + ChildJvm.NOBODY, tmp.toString());
            Places.run("chmod", "1777", tmp.toString());
        }
        Path home = Files.createDirectories(temp.resolve("home"));
        LoaderJvm.Result result = LoaderJvm.create().property("java.io.tmpdir", tmp).property("user.home", home)
                .runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), "/");
        assertEquals(home.resolve(".cache/ventrix/ventrix-" + Places.uid()).resolve(Places.bundledChecksum())
                .resolve("libventrix.so").toString(), result.fact("LOADED"), result::toString);
        assertEquals(List.of(), Places.entries(tmp), "nothing is made in the refused directory");
    }

    /**
     * Another user lies in wait in a shared temporary directory: one that others can rename in
     * (where each new entry is swapped for a link to a directory of the victim's the moment it
     * appears), or a sticky one where the victim's directory name is taken first (by a directory
     * of the other user's, or a link to the victim's files). Nothing of the victim's is removed or
     * loaded, and the copy goes to the victim's cache directory.
     */
    @ParameterizedTest(name = "{0}, the victim {1}")
    @CsvSource({
        "writable by all and not sticky, root",
        "writable by all and not sticky, nobody",
        "sticky and the name taken by a directory, root",
        "sticky and the name taken by a directory, nobody",
        "sticky and the name taken by a link, root",
        "sticky and the name taken by a link, nobody",
    })
    void anotherUserRacingTheLoaderGainsNothing(String setting, String victim) throws Exception {
        assumeTrue(Places.isRoot(), "two users need root; skipped");
        boolean victimIsRoot = victim.equals("root");
        int victimUid = victimIsRoot ? 0 : ChildJvm.NOBODY;
        Places.traversable(temp);
        Path tmp = Files.createDirectories(temp.resolve("tmp"));
        Places.run("chmod", setting.startsWith("writable") ? "0777" : "1777", tmp.toString());
        // The victim's own files, which the attacker aims the loader at.
        Path victims = Files.createDirectories(temp.resolve("victims"));
        Files.writeString(victims.resolve("thesis.txt"), "years of work");
        Files.writeString(victims.resolve("libventrix.so"), "not a library");
        Path home = Files.createDirectories(temp.resolve("home"));
        if (!victimIsRoot) {
            Places.run("chown", "-R", victimUid + ":" + victimUid, victims.toString(), home.toString());
        }
        String userDirectory = "ventrix-" + victimUid;
        Process attacker = null;
        if (setting.startsWith("writable")) {
            // Watches the directory and swaps whatever appears for a link to the victim's files.
            attacker = Places.asOtherUserThan(victimIsRoot, "sh", "-c",
                    "while :; do for e in \"$1\"/*; do [ -e \"$e\" ] && [ ! -L \"$e\" ] && mv \"$e\" \"$e.swapped\" "
                            + "&& ln -s \"$2\" \"$e\"; done; done", "sh", tmp.toString(), victims.toString());
        } else if (setting.endsWith("directory")) {
            Places.runAsOtherUserThan(victimIsRoot, "mkdir", "-m", "700", tmp.resolve(userDirectory).toString());
        } else {
            Places.runAsOtherUserThan(victimIsRoot, "ln", "-s", victims.toString(), tmp.resolve(userDirectory).toString());
        }
        try {
            LoaderJvm jvm = LoaderJvm.create().property("java.io.tmpdir", tmp).property("user.home", home);
            if (!victimIsRoot) {
                jvm.asNobody();
            }
            LoaderJvm.Result result = jvm.runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), "/");
            assertEquals(home.resolve(".cache/ventrix/" + userDirectory).resolve(Places.bundledChecksum())
                    .resolve("libventrix.so").toString(), result.fact("LOADED"), result::toString);
            assertTrue(result.fact("ANSWER") != null, result::toString);
        } finally {
            if (attacker != null) {
                attacker.destroyForcibly().waitFor();
            }
        }
        assertEquals(List.of("libventrix.so", "thesis.txt"), Places.entries(victims));
        assertEquals("years of work", Files.readString(victims.resolve("thesis.txt")));
        assertEquals("not a library", Files.readString(victims.resolve("libventrix.so")));
    }

    @Test
    void jvmsStartingTogetherShareOneCopy() throws Exception {
        assumeTrue(System.getenv("VENTRIX_TEST_EMULATED") == null,
                "eight emulated JVMs starting at once outlast the emulated lane's time");
        Path tmp = Places.sharedTemporary(temp, "tmp");
        List<Future<LoaderJvm.Result>> runs = new ArrayList<>();
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            for (int i = 0; i < 8; i++) {
                runs.add(pool.submit(() -> LoaderJvm.create().property("java.io.tmpdir", tmp)
                        .runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), "/")));
            }
            Set<String> loaded = new HashSet<>();
            for (Future<LoaderJvm.Result> run : runs) {
                LoaderJvm.Result result = run.get();
                assertTrue(result.fact("ANSWER") != null, result::toString);
                loaded.add(result.fact("LOADED"));
            }
            assertEquals(1, loaded.size(), "one copy for all: " + loaded);
            Path copy = Paths.get(loaded.iterator().next());
            assertEquals(List.of("libventrix.so"), Places.entries(copy.getParent()), "no unfinished write is left");
        } finally {
            pool.shutdownNow();
        }
    }

    /**
     * JVMs in PID namespaces of their own, sharing the temporary directory, as containers do:
     * none can tell whether another lives, and none needs to.
     */
    @Test
    void jvmsInOtherPidNamespacesKeepTheirCopy() throws IOException {
        assumeTrue(Places.isRoot(), "a PID namespace needs root; skipped");
        Path tmp = Places.sharedTemporary(temp, "tmp");
        LoaderJvm.Result outside = LoaderJvm.create().property("java.io.tmpdir", tmp)
                .runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), "/");
        Path copy = Paths.get(outside.fact("LOADED"));
        Object inode = Files.getAttribute(copy, "unix:ino");
        for (int i = 0; i < 2; i++) {
            LoaderJvm.Result inside = LoaderJvm.create().prefixed("unshare", "--pid", "--fork", "--mount-proc")
                    .property("java.io.tmpdir", tmp).runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(), "/");
            assertEquals(copy.toString(), inside.fact("LOADED"), inside::toString);
            assertTrue(inside.fact("ANSWER") != null, inside::toString);
        }
        assertEquals(inode, Files.getAttribute(copy, "unix:ino"), "the copy stays in place, as it was");
    }

    @Test
    void twoClassLoadersEachGetTheLibrary() throws IOException {
        Path tmp = Places.sharedTemporary(temp, "tmp");
        Path file = file();
        // From the jar, and from one file named by the property, which the JVM lets one class loader hold.
        for (String library : new String[] {null, ChildJvm.library()}) {
            LoaderJvm jvm = LoaderJvm.create().property("java.io.tmpdir", tmp);
            if (library != null) {
                jvm.property(NativeLibraryLoader.LIBRARY_PROPERTY, library);
            }
            LoaderJvm.Result result = jvm.runMain(LoaderJvm.probeClassPath(), LoaderProbe.class.getName(),
                    "--two-loaders", LoaderJvm.ventrixJar().toString(), file.toString());
            assertEquals(0, result.exitCode, result::toString);
            assertEquals(List.of("6", "6"), result.facts("ANSWER"), result::toString);
            List<String> loaded = result.facts("LOADED");
            assertEquals(2, loaded.size(), result::toString);
            assertNotEquals(loaded.get(0), loaded.get(1));
            if (library != null) {
                assertEquals(library, loaded.get(0));
            }
            assertTrue(loaded.get(1).startsWith(tmp + "/ventrix-" + Places.uid() + "/"), result::toString);
            assertEquals(List.of("ventrix-" + Places.uid()), Places.entries(tmp));
        }
    }
}
