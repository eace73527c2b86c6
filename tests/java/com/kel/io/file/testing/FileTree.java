package com.kel.io.file.testing;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.TreeMap;
import java.util.stream.Stream;

/**
 * What a directory tree holds, taken without following any link: for every entry its type,
 * mode (special bits included), owner and group ids, change time, and its link text or a digest
 * of its contents. Two snapshots are equal when nothing in the tree changed, not even the change
 * time of an entry that a call set to what it already was.
 */
public final class FileTree {

    private final Path root;
    private final Map<String, String> entries;

    private FileTree(Path root, Map<String, String> entries) {
        this.root = root;
        this.entries = entries;
    }

    /** A snapshot of root and everything below it. */
    public static FileTree of(Path root) {
        Map<String, String> entries = new TreeMap<>();
        try (Stream<Path> walk = Files.walk(root)) {
            for (Path path : (Iterable<Path>) walk::iterator) {
                entries.put(root.relativize(path).toString(), describe(path));
            }
        } catch (IOException e) {
            throw new AssertionError("cannot take a snapshot of " + root, e);
        }
        return new FileTree(root, entries);
    }

    /** The relative names of the entries, the root itself being "". */
    public List<String> names() {
        return new ArrayList<>(entries.keySet());
    }

    /** What changed from this snapshot to the tree as it is now; empty when nothing did. */
    public String changesSince() {
        return difference(of(root));
    }

    /** What differs between this snapshot and a later one, one line per entry. */
    public String difference(FileTree later) {
        StringBuilder out = new StringBuilder();
        Map<String, String> all = new TreeMap<>(entries);
        all.putAll(later.entries);
        for (String name : all.keySet()) {
            String before = entries.get(name);
            String after = later.entries.get(name);
            if (!Objects.equals(before, after)) {
                out.append("  ").append(name.isEmpty() ? "." : name).append(": ")
                        .append(before == null ? "(absent)" : before).append(" -> ")
                        .append(after == null ? "(absent)" : after).append('\n');
            }
        }
        return out.toString();
    }

    private static String describe(Path path) throws IOException {
        Map<String, Object> unix = Files.readAttributes(path, "unix:mode,uid,gid,ctime", LinkOption.NOFOLLOW_LINKS);
        int mode = (Integer) unix.get("mode");
        String what;
        if (Files.isSymbolicLink(path)) {
            what = "link -> " + Files.readSymbolicLink(path);
        } else if (Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS)) {
            what = "directory";
        } else if (Files.isRegularFile(path, LinkOption.NOFOLLOW_LINKS)) {
            what = "file " + digest(path);
        } else {
            what = "special " + Integer.toOctalString(mode & 0170000);
        }
        return String.format("%s mode %04o owner %s:%s changed %s", what, mode & 07777, unix.get("uid"),
                unix.get("gid"), unix.get("ctime"));
    }

    private static String digest(Path file) throws IOException {
        try (InputStream in = Files.newInputStream(file, LinkOption.NOFOLLOW_LINKS)) {
            MessageDigest sha = MessageDigest.getInstance("SHA-256");
            byte[] chunk = new byte[8192];
            for (int n; (n = in.read(chunk)) > 0; ) {
                sha.update(chunk, 0, n);
            }
            StringBuilder hex = new StringBuilder();
            for (byte b : sha.digest()) {
                hex.append(String.format("%02x", b & 0xFF));
            }
            return hex.substring(0, 16);
        } catch (NoSuchAlgorithmException e) {
            throw new AssertionError(e);
        }
    }
}
