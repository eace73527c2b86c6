package com.kel.io.file.loader;

import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * How long loading the library takes (a measurement, not a test):
 * <ul>
 *   <li>first load: initializing {@code UnixVentrix} for the first time in a fresh JVM, from the
 *       jar's copy (written, checked and loaded) and, for comparison, from a named file;
 *   <li>warm load: the same in further class loaders of a JVM that has done it once (classes and
 *       code warm; every class loader writes and loads a copy of its own).
 * </ul>
 * <pre>
 * java -cp build/ventrix.jar:build/tests/ventrix-tests.jar com.kel.io.file.loader.LoadTimes [JVMS] [LOADERS]
 * </pre>
 */
public final class LoadTimes {

    private LoadTimes() {}

    public static void main(String[] args) throws Exception {
        if (args.length > 0 && args[0].equals("--child")) {
            child(Integer.parseInt(args[1]));
            return;
        }
        int jvms = args.length > 0 ? Integer.parseInt(args[0]) : 20;
        int loaders = args.length > 1 ? Integer.parseInt(args[1]) : 50;
        String java = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
        String classPath = System.getProperty("java.class.path");
        String library = System.getProperty("com.kel.io.file.library");

        List<Double> bundledFirst = new ArrayList<>();
        List<Double> namedFirst = new ArrayList<>();
        List<Double> warm = new ArrayList<>();
        for (int i = 0; i < jvms; i++) {
            List<Double> times = run(java, "-cp", classPath, LoadTimes.class.getName(), "--child",
                    Integer.toString(i == 0 ? loaders : 0));
            bundledFirst.add(times.get(0));
            if (i == 0) {
                warm.addAll(times.subList(1, times.size()));
            }
            if (library != null) {
                namedFirst.add(run(java, "-Dcom.kel.io.file.library=" + library, "-cp", classPath,
                        LoadTimes.class.getName(), "--child", "0").get(0));
            }
        }
        System.out.println("first load, the jar's copy (" + jvms + " fresh JVMs): " + summary(bundledFirst));
        if (library != null) {
            System.out.println("first load, -Dcom.kel.io.file.library (" + jvms + " fresh JVMs): " + summary(namedFirst));
        }
        System.out.println("warm load, the jar's copy (" + warm.size() + " further class loaders): " + summary(warm));
    }

    /** Prints the milliseconds of the first load, then of {@code extra} loads in class loaders of its own. */
    private static void child(int extra) throws Exception {
        long start = System.nanoTime();
        Class.forName("com.kel.io.file.UnixVentrix", true, LoadTimes.class.getClassLoader());
        System.out.println((System.nanoTime() - start) / 1e6);
        URL jar = jarOf("com.kel.io.file.UnixVentrix");
        List<URLClassLoader> keep = new ArrayList<>();
        for (int i = 0; i < extra; i++) {
            URLClassLoader loader = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader());
            keep.add(loader);
            long begin = System.nanoTime();
            Class.forName("com.kel.io.file.UnixVentrix", true, loader);
            System.out.println((System.nanoTime() - begin) / 1e6);
        }
    }

    private static URL jarOf(String className) throws Exception {
        return Class.forName(className, false, LoadTimes.class.getClassLoader())
                .getProtectionDomain().getCodeSource().getLocation();
    }

    private static List<Double> run(String... command) throws Exception {
        Process process = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        String output = new String(process.getInputStream().readAllBytes());
        if (process.waitFor() != 0) {
            throw new IllegalStateException(String.join(" ", command) + " failed:\n" + output);
        }
        List<Double> times = new ArrayList<>();
        for (String line : output.trim().split("\n")) {
            times.add(Double.parseDouble(line));
        }
        return times;
    }

    private static String summary(List<Double> times) {
        double[] sorted = times.stream().mapToDouble(Double::doubleValue).sorted().toArray();
        return String.format("median %.2f ms, min %.2f ms, max %.2f ms", percentile(sorted, 0.5), sorted[0],
                sorted[sorted.length - 1]);
    }

    private static double percentile(double[] sorted, double p) {
        return sorted[(int) Math.min(sorted.length - 1, Math.round(p * (sorted.length - 1)))];
    }
}
