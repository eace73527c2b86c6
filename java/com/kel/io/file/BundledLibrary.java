package com.kel.io.file;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.FileTime;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.time.Duration;
import java.time.Instant;
import java.util.Map;
import java.util.Optional;
import java.util.Set;

/**
 * The copy of the library that the jar carries, and the private directories it is written to
 * before the dynamic loader can map it.
 *
 * <p>Each load writes into a directory of its own, made with a random name and entered by its
 * owner only, so no other user can plant or swap a file there; the copy's checksum is compared
 * with the jar's after writing, and the directory is removed when the JVM exits. A JVM that
 * crashed leaves its directory behind; the next load removes those of its user whose JVM is gone.
 */
final class BundledLibrary {

    /** Where the jar keeps the libraries, relative to this package. */
    static final String RESOURCE_DIRECTORY = "native";

    private static final String DIRECTORY_PREFIX = "ventrix-";
    private static final String OWNER_FILE = "owner";
    /** A directory without its owner file is left alone this long: its JVM may still be writing it. */
    private static final Duration UNCLAIMED_GRACE = Duration.ofHours(1);

    private static final int S_IFMT = 0170000;
    private static final int S_IFDIR = 0040000;
    private static final int S_ISVTX = 01000;
    private static final int GROUP_OR_OTHER_WRITE = 0022;
    private static final int GROUP_OR_OTHER_ANY = 0077;
    private static final FileAttribute<Set<PosixFilePermission>> OWNER_ONLY_DIRECTORY =
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------"));
    private static final FileAttribute<Set<PosixFilePermission>> OWNER_ONLY_FILE =
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rw-------"));

    private final String resource;
    private final byte[] content;
    private final String checksum;

    private BundledLibrary(String resource, byte[] content, String checksum) {
        this.resource = resource;
        this.content = content;
        this.checksum = checksum;
    }

    /** The jar's resource path of the library for {@code platform}. */
    static String resourcePath(String platform) {
        return "com/kel/io/file/" + RESOURCE_DIRECTORY + "/" + platform + "/" + Platform.libraryFileName();
    }

    /**
     * The copy for {@code platform} that the class loader of {@code anchor} sees, with its
     * checksum.
     *
     * @throws IOException when the jar carries no copy for the platform, or no valid checksum
     */
    static BundledLibrary find(Class<?> anchor, String platform) throws IOException {
        String path = resourcePath(platform);
        byte[] content = readResource(anchor, path);
        if (content == null) {
            throw new IOException("the jar carries no " + path);
        }
        byte[] sum = readResource(anchor, path + ".sha256");
        String text = sum == null ? "" : new String(sum, StandardCharsets.US_ASCII).trim();
        // The hex digest, then optionally whitespace and the file's name.
        int end = 0;
        while (end < text.length() && !Character.isWhitespace(text.charAt(end))) {
            end++;
        }
        String checksum = text.substring(0, end);
        if (!isMadeOf(checksum, "0123456789abcdef") || checksum.length() != 64) {
            throw new IOException("the jar carries no valid checksum " + path + ".sha256");
        }
        return new BundledLibrary(path, content, checksum);
    }

    /** A copy of the library file {@code file}, checked against the file's own checksum. */
    static BundledLibrary ofFile(Path file) throws IOException {
        byte[] content = Files.readAllBytes(file);
        return new BundledLibrary(file.toString(), content, sha256(content));
    }

    /** Where the copy comes from: the jar's resource path, or the file copied. */
    String resource() {
        return resource;
    }

    /**
     * Writes this copy into a fresh owner-only directory under {@code base}, checks it, and
     * answers the file, which is removed when the JVM exits.
     *
     * @throws IOException when {@code base} is unsafe or unusable, or the written copy differs
     */
    Path extractInto(Path base) throws IOException {
        Path real = base.toRealPath();
        if (MountTable.isNoexec(real)) {
            throw new IOException(real + " is on a file system mounted noexec");
        }
        Path directory = Files.createTempDirectory(real, DIRECTORY_PREFIX, OWNER_ONLY_DIRECTORY);
        // Removed in the reverse order of registration: the files first, then the directory.
        directory.toFile().deleteOnExit();
        try {
            // Our uid is that of the directory just made.
            int uid = (Integer) Files.getAttribute(directory, "unix:uid", LinkOption.NOFOLLOW_LINKS);
            String unsafe = unsafeBase(real, uid);
            if (unsafe != null) {
                throw new IOException(unsafe);
            }
            Path owner = directory.resolve(OWNER_FILE);
            owner.toFile().deleteOnExit();
            Files.write(Files.createFile(owner, OWNER_ONLY_FILE), ownerRecord().getBytes(StandardCharsets.US_ASCII));
            removeStale(real, directory, uid);

            Path library = directory.resolve(Platform.libraryFileName());
            library.toFile().deleteOnExit();
            Files.write(Files.createFile(library, OWNER_ONLY_FILE), content, StandardOpenOption.WRITE);
            Files.setPosixFilePermissions(library, PosixFilePermissions.fromString("r-x------"));
            String written = sha256(Files.readAllBytes(library));
            if (!written.equals(checksum)) {
                throw new IOException("the copy written to " + library + " has checksum " + written
                        + ", the jar's is " + checksum);
            }
            return library;
        } catch (IOException | RuntimeException e) {
            removeQuietly(directory);
            throw e;
        }
    }

    /** Removes the directory of a copy that was written but could not be loaded. */
    static void discard(Path library) {
        removeQuietly(library.getParent());
    }

    /**
     * Why {@code directory} cannot hold private directories safely, or null: others who can
     * rename its entries could swap ours between the checksum and the load.
     */
    private static String unsafeBase(Path directory, int currentUid) throws IOException {
        Map<String, Object> attributes = Files.readAttributes(directory, "unix:mode,uid");
        int mode = (Integer) attributes.get("mode");
        int uid = (Integer) attributes.get("uid");
        if ((mode & S_IFMT) != S_IFDIR) {
            return directory + " is not a directory";
        }
        if (uid != 0 && uid != currentUid) {
            return directory + " belongs to another user (uid " + uid + ")";
        }
        if ((mode & GROUP_OR_OTHER_WRITE) != 0 && (mode & S_ISVTX) == 0) {
            return directory + " is writable by others and not sticky";
        }
        return null;
    }

    /** "PID START" of this JVM, START telling this process from a later one given the same pid. */
    private static String ownerRecord() {
        long pid = currentPid();
        String start = processStart(pid);
        return pid + " " + (start == null ? "-" : start) + "\n";
    }

    /**
     * When process {@code pid} started, in a form that only needs comparing: on Linux the start
     * field of {@code /proc/PID/stat} (cheap to read, and the same for every reader), elsewhere
     * the start instant the JDK reports. Null when no such process runs, or the time is unknown.
     */
    private static String processStart(long pid) {
        Path stat = Paths.get("/proc", Long.toString(pid), "stat");
        if (Files.isDirectory(Paths.get("/proc/self"))) {
            try {
                String text = new String(Files.readAllBytes(stat), StandardCharsets.US_ASCII);
                // The command name in parentheses may hold anything; the fields after it do not.
                String[] fields = text.substring(text.lastIndexOf(')') + 2).split(" ");
                return fields.length > 19 ? "stat:" + fields[19] : null;
            } catch (IOException | RuntimeException e) {
                return null;
            }
        }
        Optional<ProcessHandle> process = ProcessHandle.of(pid);
        if (process.isEmpty()) {
            return null;
        }
        Optional<Instant> started = process.get().info().startInstant();
        return started.isPresent() ? "ms:" + started.get().toEpochMilli() : null;
    }

    /** This JVM's pid; on Linux read from /proc, which costs less than starting ProcessHandle. */
    private static long currentPid() {
        try {
            return Long.parseLong(Files.readSymbolicLink(Paths.get("/proc/self")).toString());
        } catch (IOException | RuntimeException e) {
            return ProcessHandle.current().pid();
        }
    }

    private static boolean isRunning(long pid) {
        if (Files.isDirectory(Paths.get("/proc/self"))) {
            return Files.exists(Paths.get("/proc", Long.toString(pid)));
        }
        return ProcessHandle.of(pid).isPresent();
    }

    /**
     * Removes the directories under {@code base} left by JVMs of this user that are gone. Only our
     * own kind is touched: a real directory of our name pattern, owned by {@code uid} and entered
     * by its owner only, whose owner file names a process that no longer runs.
     */
    private static void removeStale(Path base, Path ours, int uid) {
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(base)) {
            for (Path entry : entries) {
                String name = entry.getFileName().toString();
                if (!entry.equals(ours) && name.startsWith(DIRECTORY_PREFIX) && name.length() > DIRECTORY_PREFIX.length()
                        && isMadeOf(name.substring(DIRECTORY_PREFIX.length()), "0123456789")) {
                    try {
                        if (isStale(entry, uid)) {
                            removeQuietly(entry);
                        }
                    } catch (IOException | RuntimeException e) {
                        // Someone else's business, or already gone: never a reason to fail a load.
                    }
                }
            }
        } catch (IOException | DirectoryIteratorException e) {
            // Cleaning up is a courtesy; the load goes on.
        }
    }

    private static boolean isStale(Path directory, int uid) throws IOException {
        Map<String, Object> attributes =
                Files.readAttributes(directory, "unix:mode,uid,lastModifiedTime", LinkOption.NOFOLLOW_LINKS);
        int mode = (Integer) attributes.get("mode");
        if ((mode & S_IFMT) != S_IFDIR || (mode & GROUP_OR_OTHER_ANY) != 0 || (Integer) attributes.get("uid") != uid) {
            return false;
        }
        Path owner = directory.resolve(OWNER_FILE);
        if (!Files.isRegularFile(owner, LinkOption.NOFOLLOW_LINKS)) {
            Instant modified = ((FileTime) attributes.get("lastModifiedTime")).toInstant();
            return modified.plus(UNCLAIMED_GRACE).isBefore(Instant.now());
        }
        String[] record = new String(Files.readAllBytes(owner), StandardCharsets.US_ASCII).trim().split(" ");
        long pid;
        try {
            pid = Long.parseLong(record[0]);
        } catch (NumberFormatException e) {
            return false;
        }
        if (!isRunning(pid)) {
            return true;
        }
        // The pid may have been reused since: a different start is another process.
        String start = processStart(pid);
        return record.length >= 2 && !record[1].equals("-") && start != null && !start.equals(record[1]);
    }

    /** Whether every character of {@code text} is one of {@code allowed}; no regex is compiled at load. */
    private static boolean isMadeOf(String text, String allowed) {
        for (int i = 0; i < text.length(); i++) {
            if (allowed.indexOf(text.charAt(i)) < 0) {
                return false;
            }
        }
        return true;
    }

    /** Removes {@code directory} and the files in it (links themselves, never their targets). */
    private static void removeQuietly(Path directory) {
        try {
            try (DirectoryStream<Path> entries = Files.newDirectoryStream(directory)) {
                for (Path entry : entries) {
                    Files.deleteIfExists(entry);
                }
            }
            Files.deleteIfExists(directory);
        } catch (IOException | DirectoryIteratorException e) {
            // What is left is removed by a later load once this JVM is gone.
        }
    }

    /** The user's cache directory for the library: {@code $XDG_CACHE_HOME/ventrix}, else {@code ~/.cache/ventrix}. */
    static Path userCacheDirectory() throws IOException {
        String xdg = System.getenv("XDG_CACHE_HOME");
        Path cache;
        if (xdg != null && Paths.get(xdg).isAbsolute()) {
            cache = Paths.get(xdg);
        } else {
            String home = System.getProperty("user.home");
            if (home == null || home.isEmpty() || home.equals("?")) {
                throw new IOException("no home directory (user.home) and no XDG_CACHE_HOME");
            }
            cache = Paths.get(home, ".cache");
        }
        Path directory = cache.resolve("ventrix");
        Files.createDirectories(directory, OWNER_ONLY_DIRECTORY);
        return directory;
    }

    static String sha256(byte[] bytes) {
        try {
            byte[] digest = MessageDigest.getInstance("SHA-256").digest(bytes);
            StringBuilder hex = new StringBuilder(64);
            for (byte b : digest) {
                hex.append(Character.forDigit((b >> 4) & 0xf, 16)).append(Character.forDigit(b & 0xf, 16));
            }
            return hex.toString();
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("every JVM has SHA-256", e);
        }
    }

    private static byte[] readResource(Class<?> anchor, String path) throws IOException {
        try (InputStream in = anchor.getClassLoader() == null
                ? ClassLoader.getSystemResourceAsStream(path)
                : anchor.getClassLoader().getResourceAsStream(path)) {
            return in == null ? null : in.readAllBytes();
        }
    }
}
