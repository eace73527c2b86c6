package com.kel.io.file.testing;

import static com.kel.io.file.testing.Errno.EINVAL;
import static com.kel.io.file.testing.Errno.ENAMETOOLONG;
import static com.kel.io.file.testing.Errno.ENOENT;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.ServerSocketChannel;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Objects;
import java.util.SplittableRandom;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Many threads calling every native at once, each answer checked against an oracle (NIO and the
 * file system as they stand before the run). Threads share fixtures of every kind (files,
 * directories, links, a dangling link, a FIFO, a socket, a path of 1023 bytes and one of 1024,
 * names outside ASCII, missing names, null), on which no call changes anything, and each has a
 * file and a link name of its own that it changes and reads back.
 *
 * <p>Also the main class of a child JVM: {@code Stress DIR THREADS MILLIS CALLS} runs on fixtures
 * made before by {@link #fixtures} and prints {@code STRESS <calls> <failures> <mismatches>}, and
 * each mismatch on standard error.
 */
public final class Stress {

    /** What one run did. */
    public static final class Report {
        public final int threads;
        public final long calls;
        public final long failures;
        public final long millis;
        public final List<String> mismatches;

        Report(int threads, long calls, long failures, long millis, List<String> mismatches) {
            this.threads = threads;
            this.calls = calls;
            this.failures = failures;
            this.millis = millis;
            this.mismatches = mismatches;
        }

        @Override
        public String toString() {
            return threads + " threads x " + (calls / threads) + " calls = " + calls + " calls (" + failures
                    + " raising their expected exception) in " + millis + " ms";
        }
    }

    /** One call on a shared fixture and what it must answer. */
    private static final class Probe {
        final Call call;
        final String path;
        final Object value;      // the expected result, when failure is null
        final Failure failure;   // the expected exception, or null

        Probe(Call call, String path, Object value, Failure failure) {
            this.call = call;
            this.path = path;
            this.value = value;
            this.failure = failure;
        }

        @Override
        public String toString() {
            String shown = path == null ? "null" : path.length() > 60 ? "..." + path.substring(path.length() - 40)
                    : path;
            return call + " on " + shown;
        }
    }

    private static final String NON_ASCII = "caf\u00e9-\uD83D\uDE00-\u00fc";
    private static final String NON_ASCII_LINK = "\u0441\u0441\u044b\u043b\u043a\u0430";

    private final Path shared;
    private final List<Probe> probes = new ArrayList<>();
    private final String[] mountPoints;

    private Stress(Path dir) throws IOException {
        this.shared = dir.resolve("shared");
        this.mountPoints = UnixVentrix.getMountedFileSystems();
        buildProbes();
    }

    /** Makes the shared fixtures below dir/shared, and dir/own for the threads' own files. */
    public static void fixtures(Path dir) throws IOException {
        Path shared = Files.createDirectories(dir.resolve("shared"));
        Files.createDirectories(dir.resolve("own"));
        Fixtures.file(shared, "plain", 0640);
        Fixtures.file(shared, "setid", 07755);
        Fixtures.directory(shared, "dir", 0755);
        Fixtures.directory(shared, "sticky-dir", 01777);
        Files.createSymbolicLink(shared.resolve("link"), Path.of("plain"));
        Files.createSymbolicLink(shared.resolve("dangling"), Path.of("nowhere"));
        Fixtures.run("mkfifo", shared.resolve("fifo").toString());
        try (ServerSocketChannel server = ServerSocketChannel.open(StandardProtocolFamily.UNIX)) {
            server.bind(UnixDomainSocketAddress.of(shared.resolve("socket")));
        }
        Fixtures.file(shared, NON_ASCII, 0604);
        Files.createSymbolicLink(shared.resolve(NON_ASCII_LINK), Path.of(NON_ASCII));
        Path parent = shared;
        while (1023 - parent.toString().length() - 1 > 250) {
            parent = Files.createDirectory(parent.resolve("d".repeat(200)));
        }
        Fixtures.file(parent, "f".repeat(1023 - parent.toString().length() - 1), 0602);
        Files.writeString(shared.resolve("long-path"), parent.resolve("f".repeat(1023 - parent.toString().length() - 1))
                .toString());
    }

    /** The path of exactly 1023 bytes that {@link #fixtures} made. */
    private String longPath() throws IOException {
        return Files.readString(shared.resolve("long-path"));
    }

    private void buildProbes() throws IOException {
        List<String> existing = new ArrayList<>();
        for (String name : List.of("plain", "setid", "dir", "sticky-dir", "link", "dangling", "fifo", "socket",
                NON_ASCII, NON_ASCII_LINK, "long-path")) {
            existing.add(shared.resolve(name).toString());
        }
        String longPath = longPath();
        existing.add(longPath);
        List<String> links = List.of(shared.resolve("link").toString(), shared.resolve("dangling").toString(),
                shared.resolve(NON_ASCII_LINK).toString());
        String missing = shared.resolve("missing").toString();
        String missingBelow = shared.resolve("missing/below").toString();
        String tooLong = longPath + "x";
        List<String> unresolved = Arrays.asList(missing, missingBelow, tooLong, null);

        for (Natives.Native n : Natives.WITH_PATH) {
            switch (n.table) {
                case STATUS:
                case READ_LINK:
                case SPACE:
                    for (String path : existing) {
                        probes.add(oracle(n, path));
                    }
                    break;
                case MODE_CHANGE:
                    // A link is never changed, nor is its target: no answer and no exception.
                    for (String link : links) {
                        probes.add(new Probe(n.call, link, null, null));
                    }
                    break;
                case OWNER_CHANGE:
                    probes.add(new Probe(n.call, shared.resolve("dangling").toString(), null,
                            n.table.of(ENOENT)));
                    break;
                case CREATE_LINK:
                    // Whatever stands at the name is left as it is.
                    for (String path : existing) {
                        if (!path.equals(longPath)) {
                            probes.add(new Probe(n.call, path, null, null));
                        }
                    }
                    break;
                case DELETE:
                    break;
                default:
                    throw new AssertionError(n.table);
            }
            for (String path : unresolved) {
                if (n.table == FailureTable.CREATE_LINK && Objects.equals(path, missing)) {
                    continue;
                }
                Failure failure = path == null ? Natives.nullFailure(n.name())
                        : n.table.ofResolution(path.equals(tooLong) ? ENAMETOOLONG : ENOENT);
                probes.add(new Probe(n.call, path, failure == null ? 0L : null, failure));
            }
        }
    }

    /** What NIO says a query on path answers. */
    private Probe oracle(Natives.Native n, String path) throws IOException {
        Path p = Path.of(path);
        int mode = (Integer) Files.getAttribute(p, "unix:mode", LinkOption.NOFOLLOW_LINKS);
        boolean link = Files.isSymbolicLink(p);
        switch (n.name()) {
            case "getUserPermissions":
                return new Probe(n.call, path, (mode >> 6) & 7, null);
            case "getGroupPermissions":
                return new Probe(n.call, path, (mode >> 3) & 7, null);
            case "getWorldPermissions":
                return new Probe(n.call, path, mode & 7, null);
            case "isSetUIDBit":
                return new Probe(n.call, path, (mode & 04000) != 0 ? 1 : 0, null);
            case "isSetGIDBit":
                return new Probe(n.call, path, (mode & 02000) != 0 ? 1 : 0, null);
            case "isSetStickyBit":
                return new Probe(n.call, path, (mode & 01000) != 0 ? 1 : 0, null);
            case "isSymLink":
                return new Probe(n.call, path, link ? 1 : 0, null);
            case "getFileOwner":
                return new Probe(n.call, path, Files.getOwner(p, LinkOption.NOFOLLOW_LINKS).getName(), null);
            case "getFileGroup":
                return new Probe(n.call, path, Files.readAttributes(p, PosixFileAttributes.class,
                        LinkOption.NOFOLLOW_LINKS).group().getName(), null);
            case "getSymLinkValue":
                return link ? new Probe(n.call, path, Files.readSymbolicLink(p).toString(), null)
                        : new Probe(n.call, path, null, FailureTable.READ_LINK.of(EINVAL));
            case "getFileSystemSize":
            case "getFreeSpace":
                if (link && !Files.exists(p)) {
                    return new Probe(n.call, path, null, FailureTable.SPACE.of(ENOENT));
                }
                // Free space moves with other writers: only its bounds are known (see answers()).
                return new Probe(n.call, path, Files.getFileStore(shared).getTotalSpace(), null);
            default:
                throw new AssertionError(n);
        }
    }

    /** Runs threads for at most millis, or callsPerThread calls each, whichever ends first. */
    public static Report run(Path dir, int threads, long millis, long callsPerThread) throws Exception {
        return new Stress(dir).runThreads(dir.resolve("own"), threads, millis, callsPerThread);
    }

    private Report runThreads(Path own, int threads, long millis, long callsPerThread) throws Exception {
        AtomicLong calls = new AtomicLong();
        AtomicLong failures = new AtomicLong();
        ConcurrentLinkedQueue<String> mismatches = new ConcurrentLinkedQueue<>();
        CountDownLatch start = new CountDownLatch(1);
        long began = System.nanoTime();
        long deadline = began + millis * 1_000_000L;
        List<Thread> workers = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            int index = t;
            Thread worker = new Thread(() -> {
                try {
                    start.await();
                    new Worker(index, own).work(deadline, callsPerThread, calls, failures, mismatches);
                } catch (Throwable e) {
                    mismatches.add("thread " + index + " ended with " + e);
                }
            }, "stress-" + t);
            workers.add(worker);
            worker.start();
        }
        start.countDown();
        for (Thread worker : workers) {
            worker.join();
        }
        long took = (System.nanoTime() - began) / 1_000_000L;
        List<String> first = new ArrayList<>(mismatches);
        return new Report(threads, calls.get(), failures.get(), took,
                Collections.unmodifiableList(first.subList(0, Math.min(first.size(), 20))));
    }

    /** One thread: calls on the shared fixtures, and cycles of changes on its own file and link. */
    private final class Worker {
        final SplittableRandom random;
        final String file;
        final String link;
        long calls;
        long failures;

        Worker(int index, Path own) throws IOException {
            random = new SplittableRandom(index * 7919L + 1);
            Path mine = own.resolve("t" + index + "-" + NON_ASCII);
            Files.deleteIfExists(mine);
            file = Files.createFile(mine).toString();
            link = own.resolve("t" + index + "-link-" + NON_ASCII_LINK).toString();
        }

        void work(long deadline, long limit, AtomicLong allCalls, AtomicLong allFailures,
                ConcurrentLinkedQueue<String> mismatches) {
            while (calls < limit && System.nanoTime() < deadline && mismatches.size() < 20) {
                String mismatch = random.nextInt(4) == 0 ? ownCycle() : probe(probes.get(random.nextInt(probes.size())));
                if (mismatch != null) {
                    mismatches.add(Thread.currentThread().getName() + ": " + mismatch);
                }
            }
            allCalls.addAndGet(calls);
            allFailures.addAndGet(failures);
        }

        /** One call on a shared fixture; null when it answered as expected. */
        String probe(Probe probe) {
            Object result;
            try {
                calls++;
                result = probe.call.on(probe.path);
            } catch (Throwable e) {
                if (probe.failure != null && probe.failure.matches(e)) {
                    failures++;
                    return null;
                }
                return probe + " raised " + e + " instead of " + expected(probe);
            }
            if (probe.failure != null) {
                return probe + " answered " + result + " instead of raising " + probe.failure;
            }
            if (probe.call.method().equals("getFreeSpace")) {
                long free = (Long) result;
                return free >= 0 && free <= (Long) probe.value ? null
                        : probe + " answered " + free + ", outside 0.." + probe.value;
            }
            return Objects.equals(probe.value, result) ? null
                    : probe + " answered " + result + " instead of " + expected(probe);
        }

        String expected(Probe probe) {
            return probe.failure != null ? probe.failure.toString() : String.valueOf(probe.value);
        }

        /** A change of the thread's own file or link, read back through the library and NIO. */
        String ownCycle() {
            try {
                switch (random.nextInt(5)) {
                    case 0: {
                        int u = random.nextInt(8);
                        int g = random.nextInt(8);
                        int w = random.nextInt(8);
                        calls += 4;
                        UnixVentrix.setPermissions(file, u, g, w);
                        int[] read = {UnixVentrix.getUserPermissions(file), UnixVentrix.getGroupPermissions(file),
                            UnixVentrix.getWorldPermissions(file)};
                        int mode = (Integer) Files.getAttribute(Path.of(file), "unix:mode", LinkOption.NOFOLLOW_LINKS);
                        int expected = (u << 6) | (g << 3) | w;
                        if (read[0] != u || read[1] != g || read[2] != w || (mode & 0777) != expected) {
                            return "own file: setPermissions " + u + g + w + " read back " + Arrays.toString(read)
                                    + ", mode " + Integer.toOctalString(mode);
                        }
                        return null;
                    }
                    case 1: {
                        int bit = random.nextInt(3);
                        int flag = random.nextInt(2);
                        calls += 2;
                        int answer;
                        if (bit == 0) {
                            UnixVentrix.setUIDBit(file, flag);
                            answer = UnixVentrix.isSetUIDBit(file);
                        } else if (bit == 1) {
                            UnixVentrix.setGIDBit(file, flag);
                            answer = UnixVentrix.isSetGIDBit(file);
                        } else {
                            UnixVentrix.setStickyBit(file, flag);
                            answer = UnixVentrix.isSetStickyBit(file);
                        }
                        return answer == flag ? null : "own file: special bit " + bit + " set to " + flag
                                + " reads " + answer;
                    }
                    case 2: {
                        String text = "target-" + random.nextInt(1000) + "-" + NON_ASCII;
                        calls += 5;
                        UnixVentrix.createSymLink(link, text);
                        int isLink = UnixVentrix.isSymLink(link);
                        String value = UnixVentrix.getSymLinkValue(link);
                        String nio = Files.readSymbolicLink(Path.of(link)).toString();
                        UnixVentrix.symlinkDelete(link);
                        if (isLink != 1 || !text.equals(value) || !text.equals(nio)) {
                            return "own link: made with " + text + ", isSymLink " + isLink + ", value " + value
                                    + ", NIO " + nio;
                        }
                        try {
                            UnixVentrix.isSymLink(link);
                            return "own link: still there after symlinkDelete";
                        } catch (Throwable e) {
                            failures++;
                            Failure gone = FailureTable.STATUS.of(ENOENT);
                            return gone.matches(e) ? null : "own link: after removal raised " + e;
                        }
                    }
                    case 3: {
                        calls += 2;
                        String owner = Files.getOwner(Path.of(file), LinkOption.NOFOLLOW_LINKS).getName();
                        String id = String.valueOf(Files.getAttribute(Path.of(file), "unix:uid", LinkOption.NOFOLLOW_LINKS));
                        UnixVentrix.setFileOwner(file, id);
                        String answer = UnixVentrix.getFileOwner(file);
                        return owner.equals(answer) ? null : "own file: owner " + answer + " instead of " + owner;
                    }
                    default: {
                        calls += 2;
                        String group = Files.readAttributes(Path.of(file), PosixFileAttributes.class,
                                LinkOption.NOFOLLOW_LINKS).group().getName();
                        String id = String.valueOf(Files.getAttribute(Path.of(file), "unix:gid", LinkOption.NOFOLLOW_LINKS));
                        UnixVentrix.setFileGroup(file, id);
                        String answer = UnixVentrix.getFileGroup(file);
                        String[] mounted = UnixVentrix.getMountedFileSystems();
                        calls++;
                        if (mounted == null || !Arrays.asList(mounted).contains("/")
                                || Arrays.asList(mounted).contains(null)) {
                            return "mount list " + Arrays.toString(mounted) + " beside " + Arrays.toString(mountPoints);
                        }
                        return group.equals(answer) ? null : "own file: group " + answer + " instead of " + group;
                    }
                }
            } catch (Throwable e) {
                return "own cycle raised " + e;
            }
        }
    }

    public static void main(String[] args) throws Exception {
        Report report = run(Path.of(args[0]), Integer.parseInt(args[1]), Long.parseLong(args[2]),
                Long.parseLong(args[3]));
        for (String mismatch : report.mismatches) {
            System.err.println("MISMATCH " + mismatch);
        }
        System.out.flush();
        System.out.println("STRESS " + report.calls + " " + report.failures + " " + report.mismatches.size() + " "
                + report.millis);
        System.out.flush();
    }
}
