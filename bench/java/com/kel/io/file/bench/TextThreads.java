package com.kel.io.file.bench;

import static java.nio.file.LinkOption.NOFOLLOW_LINKS;

import com.kel.io.file.UnixVentrix;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFileAttributes;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.LongAdder;

/**
 * How the group query on a path of non-ASCII characters scales with threads in the locale the JVM
 * runs in: calls per second of 1 and of N threads, the library beside its JNI floor and NIO, each
 * the median of a few rounds. Prints one line per variant.
 *
 * <pre>
 * LC_ALL=zh_CN.GB18030 java -Dcom.kel.io.file.library=libventrix.so -Dventrix.bench.floor=libventrix_floor.so \
 *      -cp ventrix.jar:ventrix-bench.jar com.kel.io.file.bench.TextThreads [THREADS] [MILLIS] [CHAR]
 * </pre>
 */
public final class TextThreads {

    private TextThreads() {}

    @FunctionalInterface
    private interface Call {
        long run() throws Exception;
    }

    public static void main(String[] args) throws Exception {
        int threads = args.length > 0 ? Integer.parseInt(args[0]) : 8;
        long millis = args.length > 1 ? Long.parseLong(args[1]) : 500;
        String character = args.length > 2 ? args[2] : "\u4e2d";
        Path dir = Files.createTempDirectory("ventrix-text-threads");
        Path path = dir;
        while (path.toString().length() < 250) {
            path = Files.createDirectory(path.resolve(character.repeat(60)));
        }
        Path file = Files.createFile(path.resolve(character.repeat(60)));
        String name = file.toString();
        List<String[]> lines = new ArrayList<>();
        lines.add(new String[] {"variant", "1 thread (calls/s)", threads + " threads (calls/s)", "scaling"});
        measure(lines, "library", threads, millis, () -> UnixVentrix.getGroupPermissions(name));
        measure(lines, "JNI floor (kept iconv)", threads, millis, () -> Floor.getGroupPermissionsOfText(name));
        measure(lines, "NIO", threads, millis,
                () -> Files.readAttributes(file, PosixFileAttributes.class, NOFOLLOW_LINKS).permissions().size());
        // The character by its code point: the report goes into a UTF-8 document, whatever the
        // locale's codeset writes on standard output.
        System.out.printf("%s, %d characters of U+%04X, %d bytes in the locale's codeset%n",
                System.getProperty("sun.jnu.encoding"), name.length(), character.codePointAt(0),
                name.getBytes(System.getProperty("sun.jnu.encoding")).length);
        for (String[] line : lines) {
            System.out.printf("%-24s %20s %20s %8s%n", (Object[]) line);
        }
    }

    private static void measure(List<String[]> lines, String variant, int threads, long millis, Call call)
            throws Exception {
        run(1, millis, call);  // warm-up
        run(threads, millis, call);
        double one = median(1, millis, call);
        double many = median(threads, millis, call);
        lines.add(new String[] {variant, String.format("%.0f", one), String.format("%.0f", many),
            String.format("%.2f", many / one)});
    }

    private static double median(int threads, long millis, Call call) throws Exception {
        double[] rates = new double[3];
        for (int i = 0; i < rates.length; i++) {
            rates[i] = run(threads, millis, call);
        }
        java.util.Arrays.sort(rates);
        return rates[1];
    }

    /** Calls per second of threads threads calling for millis milliseconds. */
    private static double run(int threads, long millis, Call call) throws Exception {
        LongAdder calls = new LongAdder();
        CountDownLatch start = new CountDownLatch(1);
        List<Thread> workers = new ArrayList<>();
        long[] sink = new long[threads];
        for (int t = 0; t < threads; t++) {
            int index = t;
            Thread worker = new Thread(() -> {
                try {
                    start.await();
                    long end = System.nanoTime() + millis * 1_000_000L;
                    long done = 0;
                    while (System.nanoTime() < end) {
                        for (int i = 0; i < 100; i++) {
                            sink[index] += call.run();
                        }
                        done += 100;
                    }
                    calls.add(done);
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            });
            worker.start();
            workers.add(worker);
        }
        long began = System.nanoTime();
        start.countDown();
        for (Thread worker : workers) {
            worker.join();
        }
        return calls.sum() / ((System.nanoTime() - began) / 1e9);
    }
}
