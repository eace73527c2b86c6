package com.kel.io.file;

import com.kel.io.file.exception.UnixFailure;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * Main class of a child JVM (run as another user): one step per argument group, separated by
 * {@code ";"}, each printing one line: {@code status PATH} and {@code lstatus PATH} print
 * {@link UnixFilesTest#fields} of the status, {@code setMode PATH OCTAL [nofollow]} and
 * {@code setOwner PATH OWNER GROUP [nofollow]} ({@code -} for null) print {@code ok}; a failure
 * prints {@code THROWS class|file|errno|name|reason}. {@code listing DIR} and {@code mountsUnder DIR}
 * print the lines of {@link #actOnListing} and {@link #mountsUnder}.
 */
public final class UnixFilesProbe {

    private UnixFilesProbe() {}

    public static void main(String[] args) {
        int start = 0;
        for (int at = 0; at <= args.length; at++) {
            if (at == args.length || args[at].equals(";")) {
                String[] step = java.util.Arrays.copyOfRange(args, start, at);
                if (step.length > 0) {
                    System.out.println(run(step));
                }
                start = at + 1;
            }
        }
    }

    static String run(String[] step) {
        LinkOption[] noFollow = {LinkOption.NOFOLLOW_LINKS};
        LinkOption[] options = step[step.length - 1].equals("nofollow") ? noFollow : new LinkOption[0];
        try {
            switch (step[0]) {
                case "status": return UnixFilesTest.fields(UnixFiles.status(Path.of(step[1])));
                case "lstatus": return UnixFilesTest.fields(UnixFiles.status(Path.of(step[1]), noFollow));
                case "setMode":
                    UnixFiles.setMode(Path.of(step[1]), UnixMode.fromOctal(step[2]), options);
                    return "ok";
                case "setOwner":
                    UnixFiles.setOwner(Path.of(step[1]), orNull(step[2]), orNull(step[3]), options);
                    return "ok";
                case "listing": return String.join("\n", actOnListing(Path.of(step[1])));
                case "mountsUnder": return String.join("\n", mountsUnder(Path.of(step[1])));
                default: return "unknown step " + step[0];
            }
        } catch (Exception e) {
            return thrown(e);
        }
    }

    private static String orNull(String text) {
        return text.equals("-") ? null : text;
    }

    /** {@code THROWS class|file|errno|name|reason} of a failure of UnixFiles. */
    static String thrown(Exception e) {
        UnixFailure failure = (UnixFailure) e;
        FileSystemException nio = e instanceof FileSystemException ? (FileSystemException) e : null;
        return "THROWS " + e.getClass().getSimpleName() + "|" + (nio != null ? nio.getFile() : "") + "|"
                + failure.getErrno() + "|" + failure.getErrnoName() + "|" + (nio != null ? nio.getReason() : e.getMessage());
    }

    private static final LinkOption NOFOLLOW = LinkOption.NOFOLLOW_LINKS;

    /**
     * Acts on every entry of a real listing of dir through UnixFiles, each by the Path the listing
     * gave, and checks each result with NIO on that same Path (NIO hands the system the Path's
     * own bytes): a file gets mode 0400 + its key and, as root, owner and group 4000 + its
     * key; a directory a FIFO of mode 0600 + its key. One line per entry, in the order of the keys
     * (a file's size, a directory's file "key"), listing what differs: "KEY ok" when nothing does.
     */
    static List<String> actOnListing(Path dir) throws IOException {
        List<Path> entries = new ArrayList<>();
        try (DirectoryStream<Path> listing = Files.newDirectoryStream(dir)) {
            listing.forEach(entries::add);
        }
        entries.sort(Comparator.comparingLong(UnixFilesProbe::key));
        for (Path entry : entries) {
            int key = (int) key(entry);
            if (Files.isDirectory(entry, NOFOLLOW)) {
                UnixFiles.createFifo(entry.resolve("fifo"), UnixMode.of(0600 + key));
            } else {
                UnixFiles.setMode(entry, UnixMode.of(0400 + key));
                if (Privileges.isRoot()) {
                    UnixFiles.setOwner(entry, Long.toString(4000L + key), Long.toString(4000L + key),
                            NOFOLLOW);
                }
            }
        }
        Path outer = UnixFiles.fileSystem(dir).mountPoint();
        List<String> lines = new ArrayList<>();
        for (Path entry : entries) {
            int key = (int) key(entry);
            List<String> wrong = new ArrayList<>();
            UnixStatus status = UnixFiles.status(entry, NOFOLLOW);
            if (status.inode() != (Long) Files.getAttribute(entry, "unix:ino", NOFOLLOW)) {
                wrong.add("status of another file");
            }
            if (Files.isDirectory(entry, NOFOLLOW)) {
                Path fifo = entry.resolve("fifo");
                if ((Integer) Files.getAttribute(fifo, "unix:mode", NOFOLLOW) != (0010000 | 0600 + key)) {
                    wrong.add("no FIFO of its mode");
                }
                if (UnixFiles.status(fifo).type() != UnixFileType.FIFO) {
                    wrong.add("status of the FIFO");
                }
            } else {
                int mode = (Integer) Files.getAttribute(entry, "unix:mode", NOFOLLOW) & 07777;
                if (mode != 0400 + key || status.mode().bits() != mode) {
                    wrong.add("mode 0" + Integer.toOctalString(mode));
                }
                long uid = Integer.toUnsignedLong((Integer) Files.getAttribute(entry, "unix:uid", NOFOLLOW));
                long gid = Integer.toUnsignedLong((Integer) Files.getAttribute(entry, "unix:gid", NOFOLLOW));
                if (Privileges.isRoot() && (uid != 4000L + key || gid != uid)) {
                    wrong.add("owner " + uid + ":" + gid);
                }
                if (status.uid() != uid || status.gid() != gid || !status.ownerName().equals(Long.toString(uid))
                        && Privileges.isRoot()) {
                    wrong.add("status owner " + status.uid() + ":" + status.gid() + " " + status.ownerName());
                }
            }
            if (!UnixFiles.fileSystem(entry).mountPoint().equals(outer) || UnixFiles.isMountPoint(entry)) {
                wrong.add("another file system");
            }
            lines.add(key + " " + (wrong.isEmpty() ? "ok" : String.join(", ", wrong)));
        }
        return lines;
    }

    /** A file's size, or the size of a directory's file "key": which fixture an entry is. */
    private static long key(Path entry) {
        try {
            return Files.isDirectory(entry, NOFOLLOW) ? Files.size(entry.resolve("key")) : Files.size(entry);
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    /**
     * What the mounts of dir's entries answer, each reached through a Path UnixFiles returned:
     * "mounts: " and the files in each mount point {@code mounts()} lists under dir, then for each
     * listed entry of dir, "ENTRY'S FILES: fileSystem FILES root BOOLEAN" of its
     * {@code fileSystem} mount point ("outer" for dir's own) and {@code isMountPoint}, sorted.
     */
    static List<String> mountsUnder(Path dir) throws IOException {
        Path outer = UnixFiles.fileSystem(dir).mountPoint();
        List<String> mounted = new ArrayList<>();
        for (UnixMount mount : UnixFiles.mounts()) {
            if (dir.equals(mount.mountPoint().getParent())) {
                mounted.add(files(mount.mountPoint()));
            }
        }
        List<String> lines = new ArrayList<>();
        try (DirectoryStream<Path> listing = Files.newDirectoryStream(dir)) {
            for (Path entry : listing) {
                UnixFileSystem fs = UnixFiles.fileSystem(entry);
                lines.add(files(entry) + ": fileSystem " + (fs.mountPoint().equals(outer) ? "outer" : files(fs.mountPoint()))
                        + " root " + UnixFiles.isMountPoint(entry));
            }
        }
        lines.sort(null);
        mounted.sort(null);
        lines.add(0, "mounts: " + String.join(" ", mounted));
        return lines;
    }

    /** The names in a directory, sorted, through NIO. */
    private static String files(Path directory) throws IOException {
        try (Stream<Path> names = Files.list(directory)) {
            return names.map(name -> name.getFileName().toString()).sorted().collect(Collectors.joining(","));
        }
    }
}
