package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.net.URI;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystem;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.ProviderMismatchException;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** A Path's bytes and a Path for bytes, against the names a real directory listing gives. */
class PathBytesTest {

    /** Names as the shell's printf writes them, and their bytes; several read alike as text. */
    private static final Map<String, byte[]> NAMES = Map.of(
            "x\\377", new byte[] {'x', (byte) 0xFF},
            "x\\357\\277\\275", new byte[] {'x', (byte) 0xEF, (byte) 0xBF, (byte) 0xBD},
            "x\\200\\200", new byte[] {'x', (byte) 0x80, (byte) 0x80},
            "caf\\303\\251", "café".getBytes(StandardCharsets.UTF_8),
            "plain", "plain".getBytes(StandardCharsets.UTF_8));

    @Test
    void everyListedNameKeepsItsBytesBothWays(@TempDir Path dir) throws IOException {
        for (String printf : NAMES.keySet()) {
            Fixtures.run("sh", "-c", "printf '" + printf + "' | xargs -0 -I{} touch \"$1/{}\"", "sh", dir.toString());
        }
        Map<String, Path> listed = new HashMap<>();
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path entry : entries) {
                byte[] name = UnixFiles.bytesOf(entry.getFileName());
                String key = NAMES.entrySet().stream().filter(e -> java.util.Arrays.equals(e.getValue(), name))
                        .map(Map.Entry::getKey).findFirst().orElseThrow(() -> new AssertionError("unexpected name"));
                listed.put(key, entry);
            }
        }
        assertEquals(NAMES.keySet(), listed.keySet(), "each name listed once, by its own bytes");
        byte[] dirBytes = UnixFiles.bytesOf(dir);
        for (Map.Entry<String, byte[]> name : NAMES.entrySet()) {
            Path entry = listed.get(name.getKey());
            Path relative = UnixFiles.pathOf(name.getValue());
            assertFalse(relative.isAbsolute(), name.getKey());
            assertEquals(entry.getFileName(), relative, name.getKey() + ": the same name");
            assertEquals(entry, dir.resolve(relative), name.getKey());
            byte[] full = new byte[dirBytes.length + 1 + name.getValue().length];
            System.arraycopy(dirBytes, 0, full, 0, dirBytes.length);
            full[dirBytes.length] = '/';
            System.arraycopy(name.getValue(), 0, full, dirBytes.length + 1, name.getValue().length);
            assertArrayEquals(full, UnixFiles.bytesOf(entry), name.getKey());
            assertEquals(entry, UnixFiles.pathOf(full), name.getKey());
            assertTrue(Files.exists(UnixFiles.pathOf(full)), name.getKey() + ": NIO reaches it");
        }
    }

    @Test
    void aDirectoryKeepsNoSlashAndTheEmptyPathIsTheWorkingDirectory(@TempDir Path dir) throws IOException {
        Path odd = Files.createDirectory(UnixFiles.pathOf(UnixFiles.bytesOf(dir.resolve("d")))).resolve("sub");
        Files.createDirectory(odd);
        assertEquals(dir + "/d/sub", new String(UnixFiles.bytesOf(odd), StandardCharsets.UTF_8));
        assertArrayEquals(new byte[] {'.'}, UnixFiles.bytesOf(Path.of("")));
        assertArrayEquals("/".getBytes(StandardCharsets.UTF_8), UnixFiles.bytesOf(Path.of("/")));
    }

    @Test
    void bytesAreKeptAsTheJdkKeepsAPath(@TempDir Path dir) throws IOException {
        // Slashes twice or at the end read as the system reads them; no Path holds them.
        assertEquals(Path.of("a/b"), UnixFiles.pathOf("a//b/".getBytes(StandardCharsets.UTF_8)));
        assertEquals(Path.of("/"), UnixFiles.pathOf("//".getBytes(StandardCharsets.UTF_8)));
        byte[] odd = {'d', (byte) 0xFF, '/', '/', 'x', (byte) 0xFF, '/'};
        byte[] kept = {'d', (byte) 0xFF, '/', 'x', (byte) 0xFF};
        assertArrayEquals(kept, UnixFiles.bytesOf(UnixFiles.pathOf(odd)));
        Path relative = UnixFiles.pathOf(kept);
        assertEquals(List.of(false, 2), List.of(relative.isAbsolute(), relative.getNameCount()));
        assertArrayEquals(new byte[] {'x', (byte) 0xFF}, UnixFiles.bytesOf(relative.getFileName()));
        // A text that really holds U+FFFD names its own bytes.
        assertArrayEquals(new byte[] {'x', (byte) 0xEF, (byte) 0xBF, (byte) 0xBD}, UnixFiles.bytesOf(Path.of("x\uFFFD")));
        // A relative Path of undecodable bytes reaches, from the working directory, what the absolute one does.
        Fixtures.run("sh", "-c", "mkdir \"$1/$(printf 'd\\377')\" && : > \"$1/$(printf 'd\\377/x\\377')\"", "sh", dir.toString());
        Path absolute = dir.resolve(relative);
        assertTrue(Files.exists(absolute), "NIO reaches it");
        assertEquals(absolute.toAbsolutePath(), UnixFiles.pathOf(UnixFiles.bytesOf(absolute)));
    }

    @Test
    void refusesWhatNoPathOfThisFileSystemIs(@TempDir Path dir) throws IOException {
        assertThrows(InvalidPathException.class, () -> UnixFiles.pathOf(new byte[] {'a', 0, 'b'}));
        Path zip = dir.resolve("a.zip");
        try (FileSystem zipped = FileSystems.newFileSystem(URI.create("jar:" + zip.toUri()), Map.of("create", "true"))) {
            Path inside = zipped.getPath("/x");
            assertThrows(ProviderMismatchException.class, () -> UnixFiles.bytesOf(inside));
        }
    }
}
