package com.kel.io.file.bench;

import com.kel.io.file.UnixDirectory;
import com.kel.io.file.UnixDirectoryEntry;
import com.kel.io.file.UnixFiles;
import com.kel.io.file.UnixTreeEntry;
import com.kel.io.file.UnixTreeVisitor;
import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileVisitResult;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.SimpleFileVisitor;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFileAttributes;
import java.util.Arrays;

/**
 * Listings and walks of {@link UnixFiles} beside NIO's, in one JVM, on the same trees:
 * {@code list(dir)} with each entry's type against {@code Files.newDirectoryStream(dir)} with a
 * no-follow {@code BasicFileAttributes} read per entry; {@code walk(tree)} with each entry's
 * status against {@code Files.walkFileTree(tree)} reading each entry's
 * {@code PosixFileAttributes}. The two sides of a job run one after the other in each round, and
 * a row gives the median of the rounds for each and the median of the per-round ratios. Run by
 * {@code bench/trees.sh}.
 *
 * <pre>
 *   java -cp ventrix.jar:ventrix-bench.jar com.kel.io.file.bench.TreeBench DIR TREE
 * </pre>
 */
public final class TreeBench {

    private static final int WARM_UPS = 4;
    private static final int ROUNDS = 11;
    private static long sink;

    private TreeBench() {}

    @FunctionalInterface
    private interface Job {
        long run() throws IOException;
    }

    public static void main(String[] args) throws IOException {
        Path flat = Path.of(args[0]);
        Path tree = Path.of(args[1]);
        long entries = count(flat, false);
        compare("list(dir): type and inode of each entry | newDirectoryStream + readAttributes(Basic, NOFOLLOW)",
                entries, () -> listTypes(flat), () -> nioList(flat));
        compare("list(dir): type, inode and path() of each entry | newDirectoryStream + readAttributes(Basic, NOFOLLOW)",
                entries, () -> listPaths(flat), () -> nioList(flat));
        long walked = count(tree, true);
        compare("walk(tree): status of each entry | walkFileTree + readAttributes(Posix, NOFOLLOW)", walked,
                () -> walk(tree), () -> nioWalk(tree));
        if (sink == 42) {
            System.err.println();
        }
    }

    /** The entries of a directory, or of a whole tree below it. */
    private static long count(Path dir, boolean below) throws IOException {
        long count = 0;
        try (UnixDirectory entries = UnixFiles.list(dir)) {
            for (UnixDirectoryEntry entry : entries) {
                count += 1 + (below && entry.type() == com.kel.io.file.UnixFileType.DIRECTORY ? count(entry.path(), true) : 0);
            }
        }
        return count;
    }

    private static long listTypes(Path dir) throws IOException {
        long sum = 0;
        try (UnixDirectory entries = UnixFiles.list(dir)) {
            for (UnixDirectoryEntry entry : entries) {
                sum += entry.type().ordinal() + (entry.inode() & 1) + 1;
            }
        }
        return sum;
    }

    private static long listPaths(Path dir) throws IOException {
        long sum = 0;
        try (UnixDirectory entries = UnixFiles.list(dir)) {
            for (UnixDirectoryEntry entry : entries) {
                sum += entry.type().ordinal() + (entry.inode() & 1) + entry.path().getNameCount();
            }
        }
        return sum;
    }

    private static long nioList(Path dir) throws IOException {
        long sum = 0;
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path entry : entries) {
                BasicFileAttributes attributes = Files.readAttributes(entry, BasicFileAttributes.class,
                        LinkOption.NOFOLLOW_LINKS);
                sum += (attributes.isDirectory() ? 2 : attributes.isRegularFile() ? 0 : 1)
                        + (attributes.fileKey().hashCode() & 1) + 1;
            }
        }
        return sum;
    }

    private static long walk(Path tree) throws IOException {
        long[] sum = {0};
        UnixFiles.walk(tree, new UnixTreeVisitor() {
            @Override
            public Result preVisitDirectory(UnixTreeEntry directory) {
                sum[0] += directory.status().mode().bits() + 1;
                return Result.CONTINUE;
            }

            @Override
            public Result visitFile(UnixTreeEntry file) {
                sum[0] += file.status().mode().bits() + file.status().size() + 1;
                return Result.CONTINUE;
            }
        });
        return sum[0];
    }

    private static long nioWalk(Path tree) throws IOException {
        long[] sum = {0};
        Files.walkFileTree(tree, new SimpleFileVisitor<Path>() {
            @Override
            public FileVisitResult preVisitDirectory(Path directory, BasicFileAttributes basic) throws IOException {
                PosixFileAttributes attributes = Files.readAttributes(directory, PosixFileAttributes.class,
                        LinkOption.NOFOLLOW_LINKS);
                sum[0] += attributes.permissions().size() + 1;
                return FileVisitResult.CONTINUE;
            }

            @Override
            public FileVisitResult visitFile(Path file, BasicFileAttributes basic) throws IOException {
                PosixFileAttributes attributes = Files.readAttributes(file, PosixFileAttributes.class,
                        LinkOption.NOFOLLOW_LINKS);
                sum[0] += attributes.permissions().size() + attributes.size() + 1;
                return FileVisitResult.CONTINUE;
            }
        });
        return sum[0];
    }

    private static void compare(String job, long entries, Job library, Job nio) throws IOException {
        for (int i = 0; i < WARM_UPS; i++) {
            sink += library.run() + nio.run();
        }
        double[] ours = new double[ROUNDS];
        double[] theirs = new double[ROUNDS];
        double[] ratios = new double[ROUNDS];
        for (int r = 0; r < ROUNDS; r++) {
            long start = System.nanoTime();
            sink += library.run();
            long middle = System.nanoTime();
            sink += nio.run();
            long end = System.nanoTime();
            ours[r] = (middle - start) / 1e6;
            theirs[r] = (end - middle) / 1e6;
            ratios[r] = theirs[r] / ours[r];
        }
        String[] sides = job.split(" \\| ");
        System.out.printf("| %s | %s | %,d | %.1f | %.1f | %.2f |%n", sides[0], sides[1], entries, median(ours),
                median(theirs), median(ratios));
    }

    private static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return sorted[sorted.length / 2];
    }
}
