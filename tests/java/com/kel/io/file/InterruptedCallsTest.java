package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Every system call a native repeats on EINTR, interrupted three times in a row: the native ends
 * as if nothing had happened, with the effect it always has. No file system interrupts a call on
 * demand, so the child JVM runs with a preloaded library that hands out EINTR for the fixtures'
 * paths and user and group names alone, and logs every EINTR it handed out. readlink is the one
 * call made once: an interrupted readlink is reported.
 */
class InterruptedCallsTest {

    private static final int TIMES = 3;
    private static final String NOBODY = "nobody";
    private static final String NOGROUP = "nogroup";

    @TempDir Path dir;

    /**
     * One native call: its Probe step, what it returns (null for nothing) and the calls it must
     * see interrupted.
     */
    private record Row(List<String> step, String result, List<String> interrupted) {}

    private final List<Row> rows = new ArrayList<>();
    private final List<Runnable> effects = new ArrayList<>();

    private Row row(String result, List<String> interrupted, String... step) {
        Row row = new Row(List.of(step), result, interrupted);
        rows.add(row);
        return row;
    }

    private Path file(String name, int mode) throws IOException {
        return Fixtures.file(dir, name, mode);
    }

    private void expectMode(Path path, int mode) {
        effects.add(() -> assertEquals(Integer.toOctalString(mode), octalMode(path), path.toString()));
    }

    private static String octalMode(Path path) {
        try {
            return Integer.toOctalString(Fixtures.mode(path));
        } catch (IOException e) {
            throw new AssertionError(e);
        }
    }

    private void expectAttribute(Path path, String attribute, Object value) {
        effects.add(() -> {
            try {
                assertEquals(value, Files.getAttribute(path, attribute, LinkOption.NOFOLLOW_LINKS),
                        path + " " + attribute);
            } catch (IOException e) {
                throw new AssertionError(e);
            }
        });
    }

    private static List<String> status(Path path) {
        return List.of("lstat " + path);
    }

    private static List<String> calls(Path path, String... functions) {
        List<String> calls = new ArrayList<>();
        for (String function : functions) {
            calls.add(function + " " + path);
        }
        return calls;
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"fchmodat2", "fchmodat"})
    void everyRetriedCallEndsAsIfItHadNotBeenInterrupted(String modeChange) throws Exception {
        Privileges.assumeRoot("files given to user " + ChildJvm.NOBODY);
        String interposer = System.getenv("VENTRIX_TEST_INTERRUPTING");
        Assumptions.assumeTrue(interposer != null, "no interposing library on this system (ELF's)");

        // Queries: lstat alone.
        Path owner = file("owner", 0640);
        row("6", status(owner), "getUserPermissions", owner.toString());
        Path group = file("group", 0640);
        row("4", status(group), "getGroupPermissions", group.toString());
        Path world = file("world", 0645);
        row("5", status(world), "getWorldPermissions", world.toString());
        Path setuid = file("setuid", 04640);
        row("1", status(setuid), "isSetUIDBit", setuid.toString());
        Path setgid = file("setgid", 02640);
        row("1", status(setgid), "isSetGIDBit", setgid.toString());
        Path sticky = Fixtures.directory(dir, "sticky", 01755);
        row("1", status(sticky), "isSetStickyBit", sticky.toString());
        Path link = Files.createSymbolicLink(dir.resolve("link"), owner);
        row("1", status(link), "isSymLink", link.toString());

        // Mode changes: lstat, then the change itself.
        record Change(String method, int before, String[] arguments, int after) {}
        List<Change> changes = List.of(
                new Change("setUserPermissions", 0640, new String[] {"7"}, 0740),
                new Change("setGroupPermissions", 0640, new String[] {"7"}, 0670),
                new Change("setWorldPermissions", 0640, new String[] {"7"}, 0647),
                new Change("setPermissions", 0640, new String[] {"7", "5", "1"}, 0751),
                new Change("setUIDBit", 0640, new String[] {"1"}, 04640),
                new Change("setGIDBit", 0640, new String[] {"1"}, 02640),
                new Change("setStickyBit", 0640, new String[] {"1"}, 01640));
        for (Change change : changes) {
            Path changed = file(change.method(), change.before());
            List<String> step = new ArrayList<>(List.of(change.method(), changed.toString()));
            step.addAll(List.of(change.arguments()));
            List<String> interrupted = new ArrayList<>(status(changed));
            interrupted.addAll(calls(changed, modeChange));
            row(null, interrupted, step.toArray(new String[0]));
            expectMode(changed, change.after());
        }

        // Ownership: lstat, the user or group lookup, chown.
        Path ownedByNobody = file("owned-by-nobody", 0644);
        Fixtures.run("chown", ChildJvm.NOBODY + ":" + ChildJvm.NOBODY, ownedByNobody.toString());
        row(NOBODY, List.of("lstat " + ownedByNobody, "getpwuid_r " + ChildJvm.NOBODY),
                "getFileOwner", ownedByNobody.toString());
        row(NOGROUP, List.of("lstat " + ownedByNobody, "getgrgid_r " + ChildJvm.NOBODY),
                "getFileGroup", ownedByNobody.toString());
        Path givenToNobody = file("given-to-nobody", 0644);
        row(null, List.of("lstat " + givenToNobody, "getpwnam_r " + NOBODY, "chown " + givenToNobody),
                "setFileOwner", givenToNobody.toString(), NOBODY);
        expectAttribute(givenToNobody, "unix:uid", ChildJvm.NOBODY);
        expectAttribute(givenToNobody, "unix:gid", 0);
        Path givenToNogroup = file("given-to-nogroup", 0644);
        row(null, List.of("lstat " + givenToNogroup, "getgrnam_r " + NOGROUP, "chown " + givenToNogroup),
                "setFileGroup", givenToNogroup.toString(), NOGROUP);
        expectAttribute(givenToNogroup, "unix:uid", 0);
        expectAttribute(givenToNogroup, "unix:gid", ChildJvm.NOBODY);

        // Links: symlink and unlink are retried.
        Path created = dir.resolve("created");
        row(null, calls(created, "symlink"), "createSymLink", created.toString(), "owner");
        effects.add(() -> {
            try {
                assertEquals(Path.of("owner"), Files.readSymbolicLink(created));
            } catch (IOException e) {
                throw new AssertionError(e);
            }
        });
        Path deleted = Files.createSymbolicLink(dir.resolve("deleted"), owner);
        row(null, calls(deleted, "unlink"), "symlinkDelete", deleted.toString());
        effects.add(() -> assertFalse(Files.exists(deleted, LinkOption.NOFOLLOW_LINKS)));

        Path decoy = file("decoy", 0640);
        expectMode(decoy, 0640);
        expectAttribute(decoy, "unix:uid", 0);
        expectMode(owner, 0640);

        Path log = dir.resolve("interruptions.log");
        ChildJvm child = interrupting(interposer, log);
        if (modeChange.equals("fchmodat")) {
            child.env("VENTRIX_EINTR_NO_FCHMODAT2", "1");
        }
        List<Outcome> outcomes = child.probe(steps(rows)).outcomes();

        assertEquals(rows.size(), outcomes.size());
        Map<String, Integer> expected = new TreeMap<>();
        List<Runnable> checks = new ArrayList<>();
        for (int i = 0; i < rows.size(); i++) {
            Row row = rows.get(i);
            Outcome outcome = outcomes.get(i);
            checks.add(() -> {
                assertFalse(outcome.threw(), row.step() + ": " + outcome);
                assertEquals(row.result(), outcome.value, row.step() + ": " + outcome);
            });
            row.interrupted().forEach(call -> expected.put(call, TIMES));
        }
        assertAll(checks.stream().map(check -> check::run));
        assertEquals(expected, handedOut(log));
        assertAll(effects.stream().map(check -> check::run));
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"getFreeSpace", "getFileSystemSize"})
    void anInterruptedStatfsIsMadeAgain(String method) throws Exception {
        Privileges.assumeRoot("a tmpfs in a private mount namespace");
        String interposer = System.getenv("VENTRIX_TEST_INTERRUPTING");
        Assumptions.assumeTrue(interposer != null, "no interposing library on this system (ELF's)");
        // A private, empty tmpfs of 16 MiB: nobody else writes to it, so both figures are its size.
        Path mountPoint = Files.createDirectory(dir.resolve("space"));
        Path log = dir.resolve("interruptions.log");
        Outcome outcome = interrupting(interposer, log)
                .inMountNamespace("mount -t tmpfs -o size=16m tmpfs \"$1\"", mountPoint.toString())
                .probe(method, mountPoint.toString()).outcome();
        assertEquals(String.valueOf(16L << 20), outcome.value, outcome.toString());
        assertEquals(Map.of("statfs " + mountPoint, TIMES), handedOut(log));
    }

    @Test
    void anInterruptedReadlinkIsReportedNotMadeAgain() throws Exception {
        String interposer = System.getenv("VENTRIX_TEST_INTERRUPTING");
        Assumptions.assumeTrue(interposer != null, "no interposing library on this system (ELF's)");
        Path link = Files.createSymbolicLink(dir.resolve("link"), Path.of("target"));
        Path log = dir.resolve("interruptions.log");
        Outcome outcome = interrupting(interposer, log).probe("getSymLinkValue", link.toString()).outcome();
        assertEquals("com.kel.io.file.exception.ExtendedIOException", outcome.exceptionClass, outcome.toString());
        assertEquals(4, outcome.errno);
        assertEquals(Map.of("readlink " + link, 1), handedOut(log));
    }

    /** A child JVM in which the fixtures' calls fail with EINTR TIMES times each. */
    private ChildJvm interrupting(String interposer, Path log) {
        String preload = System.getenv("LD_PRELOAD");
        return ChildJvm.create()
                .env("LD_PRELOAD", preload == null || preload.isEmpty() ? interposer : preload + ":" + interposer)
                .env("VENTRIX_EINTR_UNDER", dir.toString())
                .env("VENTRIX_EINTR_KEYS", String.join(",", NOBODY, NOGROUP, String.valueOf(ChildJvm.NOBODY)))
                .env("VENTRIX_EINTR_TIMES", String.valueOf(TIMES))
                .env("VENTRIX_EINTR_LOG", log.toString());
    }

    private static String[] steps(List<Row> rows) {
        List<String> arguments = new ArrayList<>();
        for (Row row : rows) {
            if (!arguments.isEmpty()) {
                arguments.add(";");
            }
            arguments.addAll(row.step());
        }
        return arguments.toArray(new String[0]);
    }

    /** How many EINTR the interposer handed out, by call and argument. */
    private static Map<String, Integer> handedOut(Path log) throws IOException {
        Map<String, Integer> counts = new TreeMap<>();
        List<String> lines = Files.exists(log) ? Files.readAllLines(log) : Collections.emptyList();
        lines.forEach(line -> counts.merge(line, 1, Integer::sum));
        return counts;
    }
}
