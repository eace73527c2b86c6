package com.kel.io.file.loader;


import com.kel.io.file.testing.ChildJvm;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * A child JVM for the loader tests: unlike {@link ChildJvm} it is told nothing about the library
 * unless a test says so (no {@code com.kel.io.file.library}, no {@code java.library.path}), so
 * the loader has to find it as a user's JVM would. Runs with {@code -Xcheck:jni}; a JNI warning
 * in its output fails the test.
 */
final class LoaderJvm {

    private final List<String> prefix = new ArrayList<>();
    private final List<String> options = new ArrayList<>();
    private final Map<String, String> environment = new LinkedHashMap<>();
    private final List<String> removed = new ArrayList<>(List.of("XDG_CACHE_HOME", "XDG_RUNTIME_DIR"));
    private String java = System.getenv().getOrDefault("VENTRIX_TEST_JAVA", "java");
    private boolean checkJni = true;
    private Path directory;

    private LoaderJvm() {}

    static LoaderJvm create() {
        return new LoaderJvm();
    }

    /** ventrix.jar as built: the first entry of the test class path. */
    static Path ventrixJar() {
        String classPath = System.getenv().getOrDefault("VENTRIX_TEST_CLASSPATH", System.getProperty("java.class.path"));
        for (String entry : classPath.split(File.pathSeparator)) {
            if (entry.endsWith("ventrix.jar")) {
                return Paths.get(entry).toAbsolutePath();
            }
        }
        throw new AssertionError("no ventrix.jar on " + classPath);
    }

    /** ventrix.jar and the jar of these tests (for {@link LoaderProbe}). */
    static String probeClassPath() {
        return ventrixJar() + File.pathSeparator
                + Paths.get(LoaderProbe.class.getProtectionDomain().getCodeSource().getLocation().getPath());
    }

    LoaderJvm java(String executable) {
        java = executable;
        return this;
    }

    /** Without -Xcheck:jni: for runs whose every output line is checked. */
    LoaderJvm withoutCheckJni() {
        checkJni = false;
        return this;
    }

    LoaderJvm option(String option) {
        options.add(option);
        return this;
    }

    LoaderJvm property(String name, Object value) {
        return option("-D" + name + "=" + value);
    }

    LoaderJvm env(String name, String value) {
        environment.put(name, value);
        return this;
    }

    LoaderJvm in(Path workingDirectory) {
        directory = workingDirectory;
        return this;
    }

    LoaderJvm asNobody() {
        prefix.addAll(List.of("setpriv", "--reuid=" + ChildJvm.NOBODY, "--regid=" + ChildJvm.NOBODY, "--clear-groups"));
        return this;
    }

    /** Runs under {@code command} (unshare, for one), which ends in running what follows it. */
    LoaderJvm prefixed(String... command) {
        prefix.addAll(Arrays.asList(command));
        return this;
    }

    /**
     * Runs inside a private mount namespace prepared by the shell commands {@code script}, which
     * see {@code args} as {@code $1}, {@code $2}, ...; the JVM starts only when the script succeeds.
     */
    LoaderJvm inMountNamespace(String script, String... args) {
        prefix.addAll(List.of("unshare", "-m", "sh", "-c",
                "( unset LD_PRELOAD\n" + script + "\n) && shift " + args.length + " && exec \"$@\"", "sh"));
        prefix.addAll(Arrays.asList(args));
        return this;
    }

    Result runMain(String classPath, String mainClass, String... args) {
        List<String> command = new ArrayList<>(List.of("-cp", classPath, mainClass));
        command.addAll(Arrays.asList(args));
        return run(command);
    }

    /** Runs {@code module/mainClass} with {@code modulePath} as the module path (none when empty: an image's own module). */
    Result runModule(String modulePath, String moduleAndMain, String... args) {
        List<String> command = new ArrayList<>(modulePath.isEmpty() ? List.of() : List.of("-p", modulePath));
        command.addAll(List.of("-m", moduleAndMain));
        command.addAll(Arrays.asList(args));
        return run(command);
    }

    Result runJar(Path jar, String... args) {
        List<String> command = new ArrayList<>(List.of("-jar", jar.toString()));
        command.addAll(Arrays.asList(args));
        return run(command);
    }

    private Result run(List<String> tail) {
        List<String> command = new ArrayList<>(prefix);
        command.add(java);
        if (checkJni) {
            command.add("-Xcheck:jni");
        }
        command.addAll(options);
        command.addAll(tail);
        ProcessBuilder builder = new ProcessBuilder(command);
        if (directory != null) {
            builder.directory(directory.toFile());
        }
        removed.forEach(builder.environment()::remove);
        builder.environment().putAll(environment);
        ChildJvm.Finished finished = ChildJvm.finish(builder);
        return new Result(command, finished.exitCode(), new String(finished.stdout(), StandardCharsets.UTF_8),
                new String(finished.stderr(), StandardCharsets.UTF_8));
    }

    /** How a child JVM ended and what it printed. */
    static final class Result {
        final List<String> command;
        final int exitCode;
        final String stdout;
        final String stderr;

        Result(List<String> command, int exitCode, String stdout, String stderr) {
            this.command = command;
            this.exitCode = exitCode;
            this.stdout = stdout;
            this.stderr = stderr;
        }

        /** The text after {@code "KEY "} on the first stdout line that starts so, or null. */
        String fact(String key) {
            return facts(key).stream().findFirst().orElse(null);
        }

        /** The texts after {@code "KEY "} on every stdout line that starts so. */
        List<String> facts(String key) {
            List<String> values = new ArrayList<>();
            for (String line : stdout.split("\n")) {
                if (line.startsWith(key + " ")) {
                    values.add(line.substring(key.length() + 1));
                }
            }
            return values;
        }

        @Override
        public String toString() {
            return String.join(" ", command) + "\nexit " + exitCode + "\n--- stdout\n" + stdout + "--- stderr\n"
                    + stderr;
        }
    }
}
