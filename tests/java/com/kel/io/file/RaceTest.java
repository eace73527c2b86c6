package com.kel.io.file;

import static com.kel.io.file.testing.Errno.EINVAL;
import static com.kel.io.file.testing.Errno.EOPNOTSUPP;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.UnixIOException;
import com.kel.io.file.testing.Failure;
import com.kel.io.file.testing.FailureTable;
import com.kel.io.file.testing.FileTree;
import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.SplittableRandom;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.atomic.AtomicLong;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A name swapped, again and again, between a file (or a directory) and a link to a decoy, by
 * atomic renames in another process, while threads change modes through the name, test and read
 * it, try to make a link at it, and make and remove links of their own beside it. The decoy never
 * changes (not even its change time), nothing is removed that no call named, and no call raises
 * an exception that the state of the name at some instant would not explain.
 */
class RaceTest {

    private static final int THREADS = 16;
    private static final long MILLIS = 4_000;

    /** The fixture of a race: the swapped name, its partner, the decoy behind the link. */
    private static final class Race {
        final Path dir;
        final Path victim;
        final Path partner;
        final Path decoy;

        Race(Path dir, Path victim, Path partner, Path decoy) {
            this.dir = dir;
            this.victim = victim;
            this.partner = partner;
            this.decoy = decoy;
        }
    }

    @TempDir Path dir;

    @Test
    void aFileSwappedWithALinkToADecoy() throws Exception {
        Path decoy = Fixtures.file(dir, "decoy", 0600);
        Files.writeString(decoy, "decoy");
        Files.writeString(Fixtures.file(dir, "victim", 0644), "victim");
        Files.createSymbolicLink(dir.resolve(".partner"), Path.of("decoy"));
        run(new Race(dir, dir.resolve("victim"), dir.resolve(".partner"), decoy), "file");
        // The file is still at one of the two names, whole.
        Path file = Files.isSymbolicLink(dir.resolve("victim")) ? dir.resolve(".partner") : dir.resolve("victim");
        assertEquals("victim", Files.readString(file));
    }

    @Test
    void aDirectorySwappedWithALinkToADecoyDirectory() throws Exception {
        Path decoy = Fixtures.directory(dir, "decoy", 0700);
        Files.writeString(Fixtures.file(decoy, "inside", 0600), "decoy");
        Path victim = Fixtures.directory(dir, "victim", 0755);
        Files.writeString(Fixtures.file(victim, "content", 0644), "victim");
        Files.createSymbolicLink(dir.resolve(".partner"), Path.of("decoy"));
        run(new Race(dir, victim, dir.resolve(".partner"), decoy), "directory");
        Path real = Files.isSymbolicLink(dir.resolve("victim")) ? dir.resolve(".partner") : dir.resolve("victim");
        assertEquals("victim", Files.readString(real.resolve("content")));
    }

    private void run(Race race, String kind) throws Exception {
        String swapper = System.getenv("VENTRIX_TEST_SWAP");
        assumeTrue(swapper != null && Files.isExecutable(Path.of(swapper)),
                "skipped: no swap_paths helper (VENTRIX_TEST_SWAP)");
        FileTree decoyBefore = FileTree.of(race.decoy);
        List<String> namesBefore = names(race.dir);

        ProcessBuilder builder = new ProcessBuilder(swapper, race.victim.toString(), race.partner.toString(),
                Long.toString(MILLIS));
        builder.environment().remove("LD_PRELOAD");  // a plain program: no sanitizer runtime
        builder.redirectErrorStream(true);
        Process swaps = builder.start();

        ConcurrentLinkedQueue<String> spurious = new ConcurrentLinkedQueue<>();
        AtomicLong calls = new AtomicLong();
        AtomicLong modeChanges = new AtomicLong();
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < THREADS; t++) {
            int index = t;
            Thread thread = new Thread(() -> race(race, index, swaps, calls, modeChanges, spurious), "race-" + t);
            threads.add(thread);
            thread.start();
        }
        for (Thread thread : threads) {
            thread.join();
        }
        String swapOutput = new String(swaps.getInputStream().readAllBytes(), StandardCharsets.UTF_8).trim();
        assertEquals(0, swaps.waitFor(), "swap_paths: " + swapOutput);
        System.out.println("reliability: race, " + kind + " and link: " + swapOutput + " swaps, " + THREADS
                + " threads, " + calls.get() + " calls (" + modeChanges.get() + " mode changes), "
                + spurious.size() + " spurious exceptions");

        String decoyChanges = decoyBefore.changesSince();
        assertEquals("", decoyChanges, "the decoy changed through the link");
        assertEquals(namesBefore, names(race.dir), "names in the directory");
        assertTrue(Long.parseLong(swapOutput) > 1000, "swaps made: " + swapOutput);
        if (!spurious.isEmpty()) {
            List<String> first = new ArrayList<>(spurious).subList(0, Math.min(10, spurious.size()));
            boolean onlyKnown = spurious.stream().allMatch(s -> s.startsWith(KNOWN));
            fail((onlyKnown ? spurious.size() + " of " + modeChanges.get() + " mode changes raised "
                    + "ExtendedIOException errno 95 (EOPNOTSUPP), the decoy unchanged: the name was a link when "
                    + "fchmodat2 refused the change and no longer one when the library looked again. First: "
                    : spurious.size() + " spurious exceptions; first: ") + String.join("\n", first));
        }
    }

    private static final String KNOWN = "mode change raised errno 95: ";

    /** One thread's calls until the swapping ends. */
    private static void race(Race race, int index, Process swaps, AtomicLong calls, AtomicLong modeChanges,
            ConcurrentLinkedQueue<String> spurious) {
        SplittableRandom random = new SplittableRandom(index + 1);
        String victim = race.victim.toString();
        String ownLink = race.dir.resolve("own-" + index).toString();
        Failure notALink = FailureTable.READ_LINK.of(EINVAL);
        long made = 0;
        long changes = 0;
        while (swaps.isAlive()) {
            int step = random.nextInt(12);
            String call = "";
            try {
                made++;
                switch (step) {
                    case 0: call = "setUserPermissions"; UnixVentrix.setUserPermissions(victim, 7);
                        break;
                    case 1: call = "setGroupPermissions"; UnixVentrix.setGroupPermissions(victim, random.nextInt(8));
                        break;
                    case 2: call = "setWorldPermissions"; UnixVentrix.setWorldPermissions(victim, random.nextInt(8));
                        break;
                    case 3: call = "setPermissions"; UnixVentrix.setPermissions(victim, 7, random.nextInt(8), 5);
                        break;
                    case 4: call = "setUIDBit"; UnixVentrix.setUIDBit(victim, random.nextInt(2));
                        break;
                    case 5: call = "setGIDBit"; UnixVentrix.setGIDBit(victim, random.nextInt(2));
                        break;
                    case 6: call = "setStickyBit"; UnixVentrix.setStickyBit(victim, random.nextInt(2));
                        break;
                    case 7: call = "isSymLink";
                        int answer = UnixVentrix.isSymLink(victim);
                        if (answer != 0 && answer != 1) {
                            spurious.add("isSymLink answered " + answer);
                        }
                        break;
                    case 8: call = "getSymLinkValue";
                        try {
                            String value = UnixVentrix.getSymLinkValue(victim);
                            if (!value.equals("decoy")) {
                                spurious.add("getSymLinkValue answered " + value);
                            }
                        } catch (ExtendedIOException e) {
                            if (!notALink.matches(e)) {
                                throw e;
                            }
                        }
                        break;
                    case 9: call = "createSymLink at the name";
                        UnixVentrix.createSymLink(victim, "elsewhere");
                        break;
                    case 10: call = "isSetGIDBit";
                        UnixVentrix.isSetGIDBit(victim);
                        break;
                    default: call = "own link";
                        made += 3;
                        UnixVentrix.createSymLink(ownLink, "decoy");
                        if (UnixVentrix.isSymLink(ownLink) != 1 || !"decoy".equals(UnixVentrix.getSymLinkValue(ownLink))) {
                            spurious.add("own link reads wrong");
                        }
                        UnixVentrix.symlinkDelete(ownLink);
                        break;
                }
                if (step <= 6) {
                    changes++;
                }
            } catch (IOException | RuntimeException e) {
                if (step <= 6) {
                    changes++;
                }
                int errno = e instanceof UnixIOException ? ((UnixIOException) e).getErrno() : -1;
                boolean known = step <= 6 && e instanceof ExtendedIOException && errno == EOPNOTSUPP;
                spurious.add((known ? KNOWN : call + " raised: ") + e);
            }
        }
        calls.addAndGet(made);
        modeChanges.addAndGet(changes);
    }

    private static List<String> names(Path directory) throws IOException {
        try (Stream<Path> entries = Files.list(directory)) {
            return entries.map(p -> p.getFileName().toString()).sorted().toList();
        }
    }
}
