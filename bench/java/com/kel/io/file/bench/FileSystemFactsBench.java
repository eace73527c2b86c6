package com.kel.io.file.bench;

import com.kel.io.file.UnixFileSystem;
import com.kel.io.file.UnixFiles;
import com.kel.io.file.UnixMount;
import java.nio.file.FileStore;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * The file-system facts of {@link UnixFiles} beside the JDK's way to the same figures, in one
 * JVM: {@code fileSystem(p)} against {@code Files.getFileStore(p)} and the attribute calls for
 * the figures NIO has (sizes, block size, read-only, name, type: NIO has no inodes, flags or
 * mount point); {@code mounts()} against iterating {@code getFileStores()} for each store's name,
 * type and read-only flag. Prints one markdown row per job: nanoseconds per call (the median of
 * the rounds) and the NIO/library ratio. Run by {@code bench/filesystems.sh}.
 *
 * <pre>
 *   java -cp ventrix.jar:ventrix-bench.jar com.kel.io.file.bench.FileSystemFactsBench PATH LABEL
 * </pre>
 */
public final class FileSystemFactsBench {

    private static final int ROUNDS = 9;
    private static final long ROUND_NANOS = 300_000_000L;
    private static long sink;

    private FileSystemFactsBench() {}

    @FunctionalInterface
    private interface Job {
        long run() throws Exception;
    }

    public static void main(String[] args) throws Exception {
        Path path = Path.of(args[0]);
        String label = args.length > 1 ? args[1] : "";
        int mounts = UnixFiles.mounts().size();
        double library = median(() -> {
            UnixFileSystem fs = UnixFiles.fileSystem(path);
            return fs.totalBytes() + fs.availableBytes() + fs.freeBytes() + fs.blockSize() + fs.flags().size()
                    + fs.type().length() + fs.source().length();
        });
        double nio = median(() -> {
            FileStore store = Files.getFileStore(path);
            return store.getTotalSpace() + store.getUsableSpace() + store.getUnallocatedSpace() + store.getBlockSize()
                    + (store.isReadOnly() ? 1 : 0) + store.type().length() + store.name().length();
        });
        row("fileSystem(p) vs Files.getFileStore(p) + 5 attribute calls", label, mounts, library, nio);
        double table = median(() -> {
            long sum = 0;
            for (UnixMount mount : UnixFiles.mounts()) {
                sum += mount.type().length() + mount.source().length() + mount.flags().size();
            }
            return sum;
        });
        double stores = median(() -> {
            long sum = 0;
            for (FileStore store : FileSystems.getDefault().getFileStores()) {
                sum += store.type().length() + store.name().length() + (store.isReadOnly() ? 1 : 0);
            }
            return sum;
        });
        row("mounts() vs getFileStores() (name, type, isReadOnly)", label, mounts, table, stores);
        if (sink == 42) {
            System.err.println();
        }
    }

    private static void row(String job, String label, int mounts, double library, double nio) {
        System.out.printf("| %s | %s | %d | %,.0f | %,.0f | %.1f | %,.1f |%n", job, label, mounts, library, nio,
                nio / library, library / mounts);
    }

    /** Nanoseconds per call: a warm-up, then the median of ROUNDS rounds of at least ROUND_NANOS. */
    private static double median(Job job) throws Exception {
        for (long end = System.nanoTime() + 2 * ROUND_NANOS; System.nanoTime() < end; ) {
            sink += job.run();
        }
        double[] rounds = new double[ROUNDS];
        for (int r = 0; r < ROUNDS; r++) {
            long calls = 0;
            long start = System.nanoTime();
            long now;
            do {
                for (int i = 0; i < 16; i++) {
                    sink += job.run();
                }
                calls += 16;
                now = System.nanoTime();
            } while (now - start < ROUND_NANOS);
            rounds[r] = (double) (now - start) / calls;
        }
        Arrays.sort(rounds);
        return rounds[ROUNDS / 2];
    }
}
