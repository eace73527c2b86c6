package com.kel.io.file.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFileAttributes;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;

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

    static boolean isRoot() {
        return "root".equals(System.getProperty("user.name"));
    }
}
