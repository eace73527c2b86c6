package com.kel.io.file.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kel.io.file.testing.ChildJvm;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.jar.JarFile;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;

/** Directories for the loader's child JVMs, made as a system would have them. */
final class Places {

    private Places() {}

    /** A directory like /tmp: owned by root, writable by all, sticky. */
    static Path sharedTemporary(Path parent, String name) throws IOException {
        Path directory = Files.createDirectories(parent.resolve(name));
        run("chmod", "1777", directory.toString());
        return directory;
    }

    /** Lets user 65534 pass through {@code directory} (the JUnit temporary directory is 0700). */
    static Path traversable(Path directory) throws IOException {
        run("chmod", "755", directory.toString());
        return directory;
    }

    static void run(String... command) throws IOException {
        try {
            Process process = new ProcessBuilder(command).inheritIO().start();
            assertEquals(0, process.waitFor(), () -> String.join(" ", command));
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IOException(e);
        }
    }

    /** The names in {@code directory}, sorted. */
    static List<String> entries(Path directory) throws IOException {
        try (Stream<Path> list = Files.list(directory)) {
            return list.map(p -> p.getFileName().toString()).sorted().collect(Collectors.toList());
        }
    }

    /** "OWNER GROUP" of {@code file}, by name, as {@code ventrix stat} shows them. */
    static String owners(Path file) throws IOException {
        return Files.getOwner(file, LinkOption.NOFOLLOW_LINKS).getName() + " "
                + Files.readAttributes(file, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS).group().getName();
    }

    /** The user id of this JVM, which names its directory of copies. */
    static int uid() throws IOException {
        return (Integer) Files.getAttribute(Paths.get("/proc/self"), "unix:uid");
    }

    /** The checksum the jar under test states for its copy of this platform's library. */
    static String bundledChecksum() throws IOException {
        String platform = Platform.current();
        try (JarFile jar = new JarFile(LoaderJvm.ventrixJar().toFile())) {
            ZipEntry entry = jar.getEntry("com/kel/io/file/native/" + platform + "/libventrix.so.sha256");
            try (InputStream in = jar.getInputStream(entry)) {
                return new String(in.readAllBytes(), StandardCharsets.US_ASCII).split(" ")[0];
            }
        }
    }

    /** Starts {@code command} as the other one of root and user 65534 than the victim. */
    static Process asOtherUserThan(boolean victimIsRoot, String... command) throws IOException {
        List<String> line = new ArrayList<>();
        if (victimIsRoot) {
            line.addAll(List.of("setpriv", "--reuid=" + ChildJvm.NOBODY, "--regid=" + ChildJvm.NOBODY, "--clear-groups"));
        }
        line.addAll(Arrays.asList(command));
        return new ProcessBuilder(line).inheritIO().start();
    }

    /** Runs {@code command} to its end as the other one of root and user 65534. */
    static void runAsOtherUserThan(boolean victimIsRoot, String... command) throws IOException {
        Process process = asOtherUserThan(victimIsRoot, command);
        try {
            assertEquals(0, process.waitFor(), () -> String.join(" ", command));
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IOException(e);
        }
    }

    static boolean isRoot() {
        return "root".equals(System.getProperty("user.name"));
    }
}
