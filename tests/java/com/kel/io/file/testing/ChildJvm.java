package com.kel.io.file.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Assumptions;

/**
 * A second JVM, started with {@code -Xcheck:jni} against the library under test: for calls that
 * need another user, another locale, another JDK, other environment variables, a private mount namespace or
 * another class path than the test JVM has. A JNI warning in its output fails the test.
 */
public final class ChildJvm {

    /** The unprivileged user and group that tests of EACCES and EPERM run as. */
    public static final int NOBODY = 65534;

    private static final Pattern JNI_WARNING =
            Pattern.compile("WARNING in native method|FATAL ERROR in native method|WARNING: JNI");

    private final List<String> prefix = new ArrayList<>();
    private final Map<String, String> environment = new LinkedHashMap<>();
    private final List<String> removed = new ArrayList<>();
    private final List<String> options = new ArrayList<>();
    private String classPath = System.getenv().getOrDefault("VENTRIX_TEST_CLASSPATH",
            System.getProperty("java.class.path"));
    private String java = System.getenv().getOrDefault("VENTRIX_TEST_JAVA", "java");

    private ChildJvm() {}

    public static ChildJvm create() {
        return new ChildJvm();
    }

    /** The path of the library under test. */
    public static String library() {
        return System.getProperty("com.kel.io.file.library");
    }

    public ChildJvm env(String name, String value) {
        environment.put(name, value);
        return this;
    }

    public ChildJvm withoutEnv(String name) {
        removed.add(name);
        return this;
    }

    /** An option for the child's java command, before its main class. */
    public ChildJvm jvmOption(String option) {
        options.add(option);
        return this;
    }

    public ChildJvm locale(String locale) {
        return env("LC_ALL", locale);
    }

    /** Runs the child on the JDK whose home this is, rather than the suite's own. */
    public ChildJvm jdk(Path home) {
        java = home.resolve("bin/java").toString();
        return this;
    }

    /**
     * The home of the newest JDK under {@code /usr/lib/jvm} of at least this feature version,
     * by the {@code JAVA_VERSION} of its {@code release} file; empty where there is none.
     */
    public static Optional<Path> newestJdk(int minimum) {
        Path root = Path.of("/usr/lib/jvm");
        if (!Files.isDirectory(root)) {
            return Optional.empty();
        }
        Path best = null;
        int bestVersion = 0;
        try (var homes = Files.list(root)) {
            for (Path home : (Iterable<Path>) homes::iterator) {
                Path release = home.resolve("release");
                if (Files.isSymbolicLink(home) || !Files.isRegularFile(release)
                        || !Files.isExecutable(home.resolve("bin/java"))) {
                    continue;
                }
                Matcher version = Pattern.compile("(?m)^JAVA_VERSION=\"(\\d+)").matcher(Files.readString(release));
                if (version.find()) {
                    int feature = Integer.parseInt(version.group(1));
                    if (feature >= minimum && feature > bestVersion) {
                        best = home;
                        bestVersion = feature;
                    }
                }
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return Optional.ofNullable(best);
    }

    public ChildJvm classPath(String path) {
        classPath = path;
        return this;
    }

    /** Runs as user and group 65534 with no supplementary groups. */
    public ChildJvm asNobody() {
        requireTool("setpriv");
        Privileges.assumeRoot("running as user " + NOBODY);
        prefix.addAll(List.of("setpriv", "--reuid=" + NOBODY, "--regid=" + NOBODY, "--clear-groups"));
        return this;
    }

    /**
     * Runs inside a private mount namespace in which {@code directory} is a small tmpfs, filled by
     * the shell commands {@code setup} (the directory is {@code $D} there) and then remounted
     * read-only.
     */
    public ChildJvm inReadOnlyTmpfs(Path directory, String setup) {
        requireTool("unshare");
        Privileges.assumeRoot("a read-only tmpfs in a private mount namespace");
        prefix.addAll(List.of("unshare", "-m", "sh", "-c",
                "D=$1; shift; mount -t tmpfs -o size=4m tmpfs \"$D\" && { " + setup
                        + "\n} && mount -o remount,ro \"$D\" && exec \"$@\"",
                "sh", directory.toString()));
        return this;
    }

    /**
     * Runs inside a private mount namespace prepared by the shell commands {@code script} (for
     * example bind mounts over files of {@code /etc}, or a file system mounted for this child
     * alone), which see {@code args} as {@code $1}, {@code $2}, ...; the JVM starts only when the
     * script succeeds. Mounts made there are gone when the child ends. Combines with
     * {@link #asNobody()}, which then applies to the JVM only. The script runs without
     * {@code LD_PRELOAD}: a sanitizer runtime preloaded for the JVM is not for tools.
     */
    public ChildJvm inMountNamespace(String script, String... args) {
        requireTool("unshare");
        Privileges.assumeRoot("a private mount namespace");
        prefix.addAll(List.of("unshare", "-m", "sh", "-c",
                "( unset LD_PRELOAD\n" + script + "\n) && shift " + args.length + " && exec \"$@\"", "sh"));
        prefix.addAll(Arrays.asList(args));
        return this;
    }

    /** {@link #inMountNamespace(String, String...)} with {@code directory} as {@code $D} in setup. */
    public ChildJvm inMountNamespace(Path directory, String setup) {
        return inMountNamespace("D=$1\n" + setup, directory.toString());
    }

    /** Skips the calling test where a Linux tool it needs is missing (as on macOS). */
    private static void requireTool(String tool) {
        boolean found = Arrays.stream(System.getenv().getOrDefault("PATH", "").split(":"))
                .anyMatch(directory -> !directory.isEmpty() && Files.isExecutable(Path.of(directory, tool)));
        Assumptions.assumeTrue(found, tool + " is not on this system (a Linux tool): skipped");
    }

    /** Runs {@link Probe} with the given steps. */
    public Result probe(String... steps) {
        return runMain(Probe.class.getName(), steps);
    }

    public Result runMain(String mainClass, String... args) {
        List<String> command = new ArrayList<>(prefix);
        command.add(java);
        command.add("-Xcheck:jni");
        command.addAll(options);
        command.add("-Dcom.kel.io.file.library=" + library());
        command.add("-cp");
        command.add(classPath);
        command.add(mainClass);
        command.addAll(Arrays.asList(args));
        ProcessBuilder builder = new ProcessBuilder(command);
        removed.forEach(builder.environment()::remove);
        builder.environment().putAll(environment);
        Finished finished = finish(builder);
        return new Result(finished.exitCode(), finished.stdout(), finished.stderr());
    }

    /** A child process that ran to its end: its exit code and what it wrote to each stream. */
    public record Finished(int exitCode, byte[] stdout, byte[] stderr) {}

    /**
     * Runs builder's command to its end, two minutes at most, with nothing on its standard input
     * and both output streams read; a JNI warning in either fails the test.
     */
    public static Finished finish(ProcessBuilder builder) {
        List<String> command = builder.command();
        try {
            Process process = builder.start();
            process.getOutputStream().close();
            byte[][] streams = new byte[2][];
            Thread errReader = new Thread(() -> {
                try {
                    streams[1] = process.getErrorStream().readAllBytes();
                } catch (IOException e) {
                    streams[1] = e.toString().getBytes(StandardCharsets.UTF_8);
                }
            });
            errReader.start();
            streams[0] = process.getInputStream().readAllBytes();
            if (!process.waitFor(120, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                throw new AssertionError("child JVM timed out: " + command);
            }
            errReader.join();
            String output = new String(streams[0], StandardCharsets.UTF_8) + new String(streams[1], StandardCharsets.UTF_8);
            assertFalse(JNI_WARNING.matcher(output).find(),
                    () -> "JNI warning in child JVM " + command + ":\n" + output);
            return new Finished(process.exitValue(), streams[0], streams[1]);
        } catch (IOException e) {
            throw new AssertionError("cannot start " + command, e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new AssertionError(e);
        }
    }

    /** What a child JVM printed and how it ended. */
    public static final class Result {
        private final int exitCode;
        private final byte[] stdoutBytes;
        private final byte[] stderrBytes;

        Result(int exitCode, byte[] stdout, byte[] stderr) {
            this.exitCode = exitCode;
            this.stdoutBytes = stdout;
            this.stderrBytes = stderr;
        }

        public int exitCode() {
            return exitCode;
        }

        /** Standard output as bytes: trace lines carry native text as the system has it. */
        public byte[] stdoutBytes() {
            return stdoutBytes.clone();
        }

        public String stdout() {
            return new String(stdoutBytes, StandardCharsets.ISO_8859_1);
        }

        public String stderr() {
            return new String(stderrBytes, StandardCharsets.ISO_8859_1);
        }

        /** The outcome lines of a {@link Probe} run, one per step, in order. */
        public List<Outcome> outcomes() {
            assertEquals(0, exitCode, () -> "child JVM failed:\n" + this);
            List<Outcome> outcomes = new ArrayList<>();
            for (String line : stdout().split("\n")) {
                if (line.startsWith("RESULT ") || line.startsWith("THROWS ")) {
                    outcomes.add(Outcome.parse(line));
                } else if (line.startsWith("ELEMENT ")) {
                    outcomes.get(outcomes.size() - 1).elements.add(Probe.decode(line.substring(8)));
                }
            }
            return outcomes;
        }

        /** The outcome of a run of one step. */
        public Outcome outcome() {
            List<Outcome> all = outcomes();
            assertEquals(1, all.size(), () -> "expected one outcome:\n" + this);
            return all.get(0);
        }

        @Override
        public String toString() {
            return "exit " + exitCode + "\n--- stdout\n" + stdout() + "--- stderr\n" + stderr();
        }
    }

    /** One call's result, or the exception it raised. */
    public static final class Outcome {
        public final String value;
        public final String exceptionClass;
        public final int errno;
        public final String message;
        public final List<String> elements = new ArrayList<>();

        private Outcome(String value, String exceptionClass, int errno, String message) {
            this.value = value;
            this.exceptionClass = exceptionClass;
            this.errno = errno;
            this.message = message;
        }

        static Outcome parse(String line) {
            if (line.startsWith("RESULT ")) {
                return new Outcome(Probe.decode(line.substring(7)), null, 0, null);
            }
            String[] parts = line.split(" ", 4);
            return new Outcome(null, parts[1], Integer.parseInt(parts[2]), Probe.decode(parts[3]));
        }

        public boolean threw() {
            return exceptionClass != null;
        }

        @Override
        public String toString() {
            return threw() ? "threw " + exceptionClass + " errno " + errno + ": " + message : "returned " + value;
        }
    }
}
