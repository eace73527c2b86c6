package com.kel.io.file.bench;

import com.kel.io.file.UnixVentrix;
import java.nio.file.FileStore;
import java.nio.file.FileSystems;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.atomic.AtomicLong;

/**
 * The mount list at scale, in the mount namespace it runs in (scripts/bench.sh makes one with
 * many tmpfs mounts): the library beside its JNI floor, one thread (medians of per-round ratios),
 * and the throughput of 8 threads against one, beside the floor's and NIO's.
 *
 * <pre>
 * java -Dcom.kel.io.file.library=libventrix.so -Dventrix.bench.floor=libventrix_floor.so \
 *      -cp ventrix.jar:ventrix-bench.jar com.kel.io.file.bench.MountScale [--quick]
 * </pre>
 *
 * <p>Prints one Markdown table row: mounts, per-call times of floor, library and NIO (µs),
 * library/floor with its interquartile range, and 8 threads / 1 thread for each.
 */
public final class MountScale {

    private MountScale() {}

    interface Call {
        long run() throws Exception;
    }

    public static void main(String[] args) throws Exception {
        boolean quick = args.length > 0 && args[0].equals("--quick");
        int rounds = quick ? 5 : 15;
        long batchNanos = quick ? 20_000_000L : 40_000_000L;
        long threadMillis = quick ? 300 : 1000;
        int repeats = quick ? 1 : 3;

        String[] library = UnixVentrix.getMountedFileSystems();
        String[] floor = Floor.getMountedFileSystems();
        if (!Arrays.equals(library, floor)) {
            throw new IllegalStateException("library and floor list different mounts: " + library.length + " against "
                    + floor.length);
        }
        Call libraryCall = () -> UnixVentrix.getMountedFileSystems().length;
        Call floorCall = () -> Floor.getMountedFileSystems().length;
        Call nioCall = () -> {
            List<String> stores = new ArrayList<>();
            for (FileStore store : FileSystems.getDefault().getFileStores()) stores.add(store.toString());
            return stores.size();
        };

        int calls = Math.max(1, (int) (batchNanos / Math.max(1, nanosPerCall(floorCall, 5))));
        for (int warm = 0; warm < 3; warm++) {
            nanosPerCall(floorCall, calls);
            nanosPerCall(libraryCall, calls);
            nanosPerCall(nioCall, calls);
        }
        double[] ratios = new double[rounds];
        double[] floorTimes = new double[rounds];
        double[] libraryTimes = new double[rounds];
        double[] nioTimes = new double[rounds];
        for (int r = 0; r < rounds; r++) {
            if (r % 2 == 0) {
                floorTimes[r] = nanosPerCall(floorCall, calls);
                libraryTimes[r] = nanosPerCall(libraryCall, calls);
            } else {
                libraryTimes[r] = nanosPerCall(libraryCall, calls);
                floorTimes[r] = nanosPerCall(floorCall, calls);
            }
            nioTimes[r] = nanosPerCall(nioCall, calls);
            ratios[r] = libraryTimes[r] / floorTimes[r];
        }
        double[] scaling = new double[3];
        Call[] variants = {floorCall, libraryCall, nioCall};
        for (int v = 0; v < variants.length; v++) {
            double[] of = new double[repeats];
            for (int i = 0; i < repeats; i++) {
                of[i] = throughput(variants[v], 8, threadMillis) / throughput(variants[v], 1, threadMillis);
            }
            scaling[v] = quantile(of, 0.5);
        }
        System.out.printf(Locale.ROOT, "| %d | %.0f | %.0f | %.0f | %.3f (%.3f–%.3f) | %.2f | %.2f | %.2f |%n",
                library.length, quantile(floorTimes, 0.5) / 1e3, quantile(libraryTimes, 0.5) / 1e3,
                quantile(nioTimes, 0.5) / 1e3, quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75),
                scaling[0], scaling[1], scaling[2]);
    }

    static long sink;

    private static double nanosPerCall(Call call, int calls) throws Exception {
        long start = System.nanoTime();
        for (int i = 0; i < calls; i++) sink += call.run();
        return (double) (System.nanoTime() - start) / calls;
    }

    /** Calls per second of threads calling at once for about millis. */
    private static double throughput(Call call, int threads, long millis) throws Exception {
        CyclicBarrier start = new CyclicBarrier(threads + 1);
        AtomicLong made = new AtomicLong();
        long[] deadline = new long[1];
        List<Thread> running = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                    long n = 0;
                    while (System.nanoTime() < deadline[0]) {
                        sink += call.run();
                        n++;
                    }
                    made.addAndGet(n);
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            });
            thread.start();
            running.add(thread);
        }
        long begin = System.nanoTime();
        deadline[0] = begin + millis * 1_000_000L;
        start.await();
        for (Thread thread : running) thread.join();
        return made.get() / ((System.nanoTime() - begin) / 1e9);
    }

    private static double quantile(double[] values, double q) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        double at = q * (sorted.length - 1);
        int low = (int) Math.floor(at);
        int high = Math.min(sorted.length - 1, low + 1);
        return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
    }
}
