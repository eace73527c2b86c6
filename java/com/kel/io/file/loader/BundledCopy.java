package com.kel.io.file.loader;

import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.ByteBuffer;
import java.nio.channels.SeekableByteChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.nio.file.attribute.UserPrincipal;
import java.security.CodeSource;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.time.Duration;
import java.time.Instant;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.Map;
import java.util.Set;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.zip.CRC32;

/**
 * The copy of the library that the jar carries, kept by each user at
 * {@code BASE/ventrix-UID/SHA256/libventrix.so} for the dynamic loader to map: {@code ventrix-UID}
 * is the user's own directory, {@code SHA256} the checksum the jar states for the copy, so every
 * JVM of the user that runs the same build reuses one file. The path down to {@code BASE} passes
 * {@link #unsafePath}'s rule and the two directories below it are the user's alone, so the path
 * handed to the JVM names at the load what it named at the checks. A file there that is not
 * exactly the jar's copy is replaced, never loaded; nothing is ever removed but the loader's own
 * unfinished writes, so no other process's liveness is judged.
 */
final class BundledCopy {

    /** Copies for further class loaders of one JVM (the JVM lets one class loader hold a file). */
    static final int SLOTS = 64;

    private static final String PARTIAL_PREFIX = ".libventrix-";
    private static final String PARTIAL_SUFFIX = ".partial";
    /** An unfinished write older than this was left by a JVM that died while writing it. */
    private static final Duration ABANDONED = Duration.ofMinutes(10);
    private static final int S_IFMT = 0170000;
    private static final int S_IFDIR = 0040000;
    private static final int S_ISVTX = 01000;
    private static final int GROUP_OR_OTHER_WRITE = 0022;
    private static final FileAttribute<Set<PosixFilePermission>> OWNER_ONLY =
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------"));
    private static final FileAttribute<Set<PosixFilePermission>> OWNER_ONLY_FILE =
            PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rw-------"));

    /** Where the copy comes from: the jar's resource path, or the file copied. */
    final String resource;
    private final String checksum;
    /** The jar that holds the copy, read only when the copy has to be written; else null. */
    private final Path jar;
    private final long length;
    private final long crc;
    private byte[] content;

    private BundledCopy(String resource, String checksum, Path jar, long length, long crc, byte[] content) {
        this.resource = resource;
        this.checksum = checksum;
        this.jar = jar;
        this.length = length;
        this.crc = crc;
        this.content = content;
    }

    private static BundledCopy inMemory(String resource, String checksum, byte[] content) {
        return new BundledCopy(resource, checksum, null, content.length, crc32(content), content);
    }

    /**
     * The copy for {@code platform} that the class loader of {@code anchor} sees, with the
     * checksum the jar states for it. From a jar, its length and CRC-32 are the ones the jar's
     * central directory records, so a copy already in place is checked without the jar's copy
     * being read (only a copy to write needs it).
     *
     * @throws IOException when the jar carries no copy for the platform, or no valid checksum
     */
    static BundledCopy find(Class<?> anchor, String platform) throws IOException {
        String path = "com/kel/io/file/native/" + platform + "/" + Platform.libraryFileName();
        Path jar = jarOf(anchor);
        if (jar == null) {
            byte[] content = readResource(anchor, path);
            if (content != null) {
                return inMemory(path, checksum(path, readResource(anchor, path + ".sha256")), content);
            }
        } else {
            try (JarFile file = new JarFile(jar.toFile(), false)) {
                JarEntry entry = file.getJarEntry(path);
                if (entry != null) {
                    return new BundledCopy(path, checksum(path, read(file, file.getJarEntry(path + ".sha256"))), jar,
                            entry.getSize(), entry.getCrc(), null);
                }
            }
        }
        throw new IOException("the jar carries no " + path);
    }

    /** The 64 hex digits that {@code sum}, the text of a {@code .sha256} resource, begins with: a safe name. */
    private static String checksum(String path, byte[] sum) throws IOException {
        String digest = sum == null ? "" : new String(sum, StandardCharsets.US_ASCII).split(" ", 2)[0].strip();
        try {
            if (HexFormat.of().parseHex(digest).length == 32) {
                return digest;
            }
        } catch (IllegalArgumentException e) {
            // Not hex: refused below.
        }
        throw new IOException("the jar carries no valid checksum " + path + ".sha256");
    }

    /** A copy of the library file {@code file}, for a class loader that cannot load the file itself. */
    static BundledCopy ofFile(Path file) throws IOException {
        byte[] content = Files.readAllBytes(file);
        try {
            return inMemory(file.toString(), HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256")
                    .digest(content)), content);
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("every JVM has SHA-256", e);
        }
    }

    /** The copy's bytes, read from the jar the first time they are needed and checked against its record. */
    private byte[] content() throws IOException {
        if (content == null) {
            byte[] read;
            try (JarFile file = new JarFile(jar.toFile(), false)) {
                read = read(file, file.getJarEntry(resource));
            }
            if (read == null || read.length != length || crc32(read) != crc) {
                throw new IOException("the jar's " + resource + " is not what its directory records");
            }
            content = read;
        }
        return content;
    }

    private static byte[] read(JarFile file, JarEntry entry) throws IOException {
        if (entry == null) {
            return null;
        }
        try (InputStream in = file.getInputStream(entry)) {
            return in.readAllBytes();
        }
    }

    /**
     * The copy's file under {@code base} for the {@code slot}-th class loader of this JVM (1 for
     * the first), written there unless a file with exactly this content is there already.
     *
     * @throws IOException when {@code base} is unsafe or unusable, or the file there cannot be
     *         made to hold this content
     */
    Path placeUnder(Path base, int slot) throws IOException {
        Identity me = Identity.current();
        if (me == null) {
            throw new IOException("the user's id is unknown here, so no directory of the user's can be told apart");
        }
        Path real = base.toRealPath();
        String unsafe = unsafePath(real, me.principal());
        if (unsafe != null) {
            throw new IOException(unsafe);
        }
        // The path down to BASE passed the rule and each name below is checked to be ours, in
        // order, its last name never followed: from here on nobody else can change what it names.
        Path versioned = ownDirectory(ownDirectory(real.resolve("ventrix-" + me.uid()), me).resolve(checksum), me);
        Path file = versioned.resolve(fileName(slot));
        if (differsFrom(file, me, false) != null) {
            write(versioned, file);
            String differs = differsFrom(file, me, true);
            if (differs != null) {
                throw new IOException("the copy written to " + file + " " + differs);
            }
        }
        return file;
    }

    /** The file name for the {@code slot}-th class loader: libventrix.so, libventrix-2.so, ... */
    static String fileName(int slot) {
        String name = Platform.libraryFileName();
        int dot = name.indexOf('.');
        return slot == 1 ? name : name.substring(0, dot) + "-" + slot + name.substring(dot);
    }

    /**
     * Why the path {@code directory} (a real path) could be changed by another user between a
     * check and a load, or null: every directory from {@code /} down to it must be root's or
     * ours and writable by nobody else, or sticky (so that only its owner, root and the owner
     * of an entry can rename that entry) where the entry after it on the way is root's or ours;
     * {@code directory} itself is checked so for the entry the copy goes into, which is ours.
     * Checked from the top: once a directory passes, nobody else can replace what it holds.
     */
    static String unsafePath(Path directory, UserPrincipal me) throws IOException {
        Path at = directory.getRoot();
        for (int i = -1; i < directory.getNameCount(); i++) {
            if (i >= 0) {
                at = at.resolve(directory.getName(i));
            }
            Map<String, Object> attributes = Files.readAttributes(at, "unix:mode,uid,owner", LinkOption.NOFOLLOW_LINKS);
            int mode = (Integer) attributes.get("mode");
            int uid = (Integer) attributes.get("uid");
            if ((mode & S_IFMT) != S_IFDIR) {
                return at + " is not a directory";
            }
            if (uid != 0 && !attributes.get("owner").equals(me)) {
                return at + " belongs to another user (uid " + uid + ")";
            }
            if ((mode & GROUP_OR_OTHER_WRITE) != 0 && (mode & S_ISVTX) == 0) {
                return at + " is writable by others and not sticky";
            }
        }
        return null;
    }

    /**
     * {@code directory}, made owner-only when missing, once it is checked (its last name not
     * followed) to be a real directory of ours with mode exactly {@code rwx------}: one made
     * beforehand with another mode, or under a umask that takes the owner's bits, is refused.
     */
    private static Path ownDirectory(Path directory, Identity me) throws IOException {
        PosixFileAttributes attributes;
        try {
            attributes = Files.readAttributes(directory, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        } catch (NoSuchFileException missing) {
            try {
                Files.createDirectory(directory, OWNER_ONLY);
            } catch (FileAlreadyExistsException e) {
                // Made meanwhile, by another JVM or someone else: the checks tell.
            }
            attributes = Files.readAttributes(directory, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
        }
        if (!attributes.isDirectory()) {
            throw new IOException(directory + " is not a directory");
        }
        if (!attributes.owner().equals(me.principal())) {
            throw new IOException(directory + " belongs to " + attributes.owner().getName() + ", not to us");
        }
        if (!attributes.permissions().equals(OWNER_ONLY.value())) {
            throw new IOException(directory + " has mode " + PosixFilePermissions.toString(attributes.permissions())
                    + ", not rwx------");
        }
        return directory;
    }

    /**
     * Null when {@code file}, opened without following a link, is a regular file of ours that
     * nobody else may write, holding this copy's bytes; else what is wrong with it. Every copy
     * must have the length and CRC-32 of the jar's record of its copy, and one just written must
     * equal the jar's copy byte for byte: the directories above it admit nobody but the user, so
     * what can be wrong with a copy found in place is a torn or damaged file, which CRC-32 tells
     * without the jar's copy being read.
     */
    private String differsFrom(Path file, Identity me, boolean justWritten) {
        try (SeekableByteChannel channel = Files.newByteChannel(file, StandardOpenOption.READ, LinkOption.NOFOLLOW_LINKS)) {
            PosixFileAttributes attributes = Files.readAttributes(file, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
            Set<PosixFilePermission> permissions = attributes.permissions();
            if (!attributes.isRegularFile() || !attributes.owner().equals(me.principal())
                    || permissions.contains(PosixFilePermission.GROUP_WRITE)
                    || permissions.contains(PosixFilePermission.OTHERS_WRITE)) {
                return "is not a file of ours that only we may write";
            }
            if (channel.size() != length) {
                return "has " + channel.size() + " bytes, the jar's copy " + length;
            }
            boolean same;
            if (justWritten) {
                ByteBuffer whole = ByteBuffer.allocate((int) length);
                while (whole.hasRemaining() && channel.read(whole) >= 0) {
                    // Until the whole file is in.
                }
                same = Arrays.equals(whole.array(), content());
            } else {
                CRC32 read = new CRC32();
                for (ByteBuffer piece = ByteBuffer.allocate(64 << 10); channel.read(piece.clear()) >= 0; ) {
                    read.update(piece.flip());
                }
                same = read.getValue() == crc;
            }
            return same ? null : "differs from the jar's copy";
        } catch (NoSuchFileException e) {
            return "does not exist";
        } catch (IOException e) {
            // ELOOP: a link stands there. Replaced like any other wrong file.
            return "cannot be read: " + e.getMessage();
        }
    }

    private static long crc32(byte[] bytes) {
        CRC32 crc = new CRC32();
        crc.update(bytes);
        return crc.getValue();
    }

    /**
     * Writes the copy under a new name in {@code directory} and renames it to {@code file}:
     * another JVM of ours reading {@code file} meanwhile sees the old file or the new one, whole.
     * The new name need not be hard to guess (the directory admits nobody else), only new, which
     * creating it exclusively guarantees.
     */
    private void write(Path directory, Path file) throws IOException {
        removeAbandonedWrites(directory);
        Path partial = null;
        for (int attempt = 0; partial == null; attempt++) {
            try {
                partial = Files.createFile(directory.resolve(PARTIAL_PREFIX + Long.toHexString(System.nanoTime()) + "-"
                        + attempt + PARTIAL_SUFFIX), OWNER_ONLY_FILE);
            } catch (FileAlreadyExistsException e) {
                if (attempt == 100) {
                    throw e;
                }
            }
        }
        try {
            try (SeekableByteChannel out = Files.newByteChannel(partial, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
                for (ByteBuffer bytes = ByteBuffer.wrap(content()); bytes.hasRemaining(); ) {
                    out.write(bytes);
                }
            }
            Files.setPosixFilePermissions(partial, PosixFilePermissions.fromString("r-x------"));
            // rename(2) within one directory, which never gives the EXDEV that ATOMIC_MOVE refuses.
            Files.move(partial, file, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
        } finally {
            Files.deleteIfExists(partial);
        }
    }

    /**
     * Removes the unfinished writes that a JVM which died while writing left in {@code directory},
     * a directory of ours: only files of the loader's own naming, old enough that no live JVM is
     * still writing them, removed by name (a link is removed, never followed).
     */
    private static void removeAbandonedWrites(Path directory) {
        Instant before = Instant.now().minus(ABANDONED);
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(directory)) {
            for (Path entry : entries) {
                String name = entry.getFileName().toString();
                if (name.startsWith(PARTIAL_PREFIX) && name.endsWith(PARTIAL_SUFFIX)
                        && Files.getLastModifiedTime(entry, LinkOption.NOFOLLOW_LINKS).toInstant().isBefore(before)) {
                    Files.deleteIfExists(entry);
                }
            }
        } catch (IOException | DirectoryIteratorException e) {
            // Tidying is a courtesy; the write goes on.
        }
    }

    /** The user's cache directory for the copy, {@code $XDG_CACHE_HOME/ventrix} else {@code ~/.cache/ventrix}, made. */
    static Path userCacheDirectory() throws IOException {
        String xdg = System.getenv("XDG_CACHE_HOME");
        String home = System.getProperty("user.home", "");
        Path cache;
        if (xdg != null && Paths.get(xdg).isAbsolute()) {
            cache = Paths.get(xdg);
        } else if (home.isEmpty() || home.equals("?")) {
            throw new IOException("no home directory (user.home) and no XDG_CACHE_HOME");
        } else {
            cache = Paths.get(home, ".cache");
        }
        return Files.createDirectories(cache.resolve("ventrix"), OWNER_ONLY);
    }

    /** The resource {@code path} as the class loader of {@code anchor} sees it, null when there is none. */
    private static byte[] readResource(Class<?> anchor, String path) throws IOException {
        ClassLoader loader = anchor.getClassLoader();
        try (InputStream in = loader == null ? ClassLoader.getSystemResourceAsStream(path)
                : loader.getResourceAsStream(path)) {
            return in == null ? null : in.readAllBytes();
        }
    }

    /**
     * The jar file {@code anchor} was loaded from, or null (a directory, a run-time image, ...):
     * the copy is read from that very file, not through a URL and its connection.
     */
    private static Path jarOf(Class<?> anchor) {
        try {
            CodeSource source = anchor.getProtectionDomain().getCodeSource();
            URL location = source == null ? null : source.getLocation();
            if (location == null || !location.getProtocol().equals("file") || !location.getPath().endsWith(".jar")) {
                return null;
            }
            return Paths.get(location.toURI());
        } catch (URISyntaxException | IllegalArgumentException | SecurityException e) {
            return null;
        }
    }

    /**
     * This process's user: the label of its directory (the numeric id on Linux) and the principal
     * the file system reports as the owner of what it makes.
     */
    private record Identity(String uid, UserPrincipal principal) {

        /**
         * Linux gives {@code /proc/self} to the process's effective user. Elsewhere the JDK's
         * {@code user.name} is the name of the process's user, looked up by its id when the JVM
         * started; null when neither tells.
         */
        static Identity current() {
            try {
                Map<String, Object> attributes = Files.readAttributes(Paths.get("/proc/self"), "unix:uid,owner");
                return new Identity(attributes.get("uid").toString(), (UserPrincipal) attributes.get("owner"));
            } catch (IOException | UnsupportedOperationException | IllegalArgumentException | SecurityException e) {
                // Not Linux.
            }
            String name = System.getProperty("user.name", "");
            try {
                return name.isEmpty() || name.equals("?") || name.contains("/") ? null : new Identity(name,
                        FileSystems.getDefault().getUserPrincipalLookupService().lookupPrincipalByName(name));
            } catch (IOException | UnsupportedOperationException e) {
                return null;
            }
        }
    }
}
