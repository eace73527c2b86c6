package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.FileTree;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.net.StandardProtocolFamily;
import java.net.UnixDomainSocketAddress;
import java.nio.channels.ServerSocketChannel;
import java.nio.file.DirectoryNotEmptyException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.HexFormat;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * {@link UnixFiles#list} and {@link UnixFiles#walk} on the real file system: every kind of file
 * with its type and inode as {@code ls -i} and NIO tell them, names that are no text handed back
 * to every method, the visitor's changes, trees deeper than any descriptor limit, and a second
 * user swapping a directory of the walk for another directory or a link.
 */
class UnixDirectoriesTest {

    private static final LinkOption NOFOLLOW = LinkOption.NOFOLLOW_LINKS;

    @TempDir Path dir;

    /** The types and inodes of list, by name. */
    private static Map<String, UnixDirectoryEntry> listed(Path directory) throws IOException {
        Map<String, UnixDirectoryEntry> entries = new TreeMap<>();
        try (UnixDirectory listing = UnixFiles.list(directory)) {
            for (UnixDirectoryEntry entry : listing) {
                entries.put(HexFormat.of().formatHex(entry.nameBytes()), entry);
            }
        }
        return entries;
    }

    private static String hex(String ascii) {
        return HexFormat.of().formatHex(ascii.getBytes(java.nio.charset.StandardCharsets.US_ASCII));
    }

    /** Runs a bash script in dir, failing when it fails. */
    private static void bash(Path in, String script) throws IOException {
        Fixtures.run("bash", "-c", "cd " + Fixtures.shellQuoted(in) + " && " + script);
    }

    /** Runs a shell script as user 65534. */
    private static void asNobody(String script) throws IOException {
        Fixtures.run("setpriv", "--reuid=" + ChildJvm.NOBODY, "--regid=" + ChildJvm.NOBODY, "--clear-groups",
                "sh", "-c", script);
    }

    @Test
    void listTellsEachKindOfFileWithItsInodeAsLsAndNioDo() throws IOException {
        Path listedDir = Files.createDirectory(dir.resolve("kinds"));
        Fixtures.file(listedDir, "file", 0644);
        Files.createDirectory(listedDir.resolve("sub"));
        Files.createSymbolicLink(listedDir.resolve("link"), Path.of("sub"));
        Files.createSymbolicLink(listedDir.resolve("dangling"), Path.of("nowhere"));
        Fixtures.run("mkfifo", listedDir.resolve("fifo").toString());
        try (ServerSocketChannel socket = ServerSocketChannel.open(StandardProtocolFamily.UNIX)) {
            socket.bind(UnixDomainSocketAddress.of(listedDir.resolve("socket")));
        }
        if (Privileges.isRoot()) {
            Fixtures.run("mknod", listedDir.resolve("null").toString(), "c", "1", "3");
        }
        Map<String, Long> lsInodes = new HashMap<>();
        for (String line : Fixtures.output("ls", "-1ai", listedDir.toString()).split("\n")) {
            String[] words = line.trim().split(" ", 2);
            lsInodes.put(words[1], Long.parseLong(words[0]));
        }

        Map<String, UnixDirectoryEntry> entries = listed(listedDir);
        Set<String> expected = new HashSet<>(lsInodes.keySet());
        expected.removeAll(Set.of(".", ".."));
        assertEquals(expected, entries.values().stream().map(e -> e.name().toString()).collect(Collectors.toSet()),
                "every entry but . and ..");
        for (UnixDirectoryEntry entry : entries.values()) {
            Path path = entry.path();
            String name = entry.name().toString();
            assertEquals(listedDir.resolve(name), path);
            assertEquals(lsInodes.get(name), entry.inode(), name + ": ls -i");
            assertEquals(Files.getAttribute(path, "unix:ino", NOFOLLOW), entry.inode(), name + ": NIO's inode");
            int mode = (Integer) Files.getAttribute(path, "unix:mode", NOFOLLOW);
            assertEquals(UnixFileType.ofMode(mode), entry.type(), name);
            BasicFileAttributes nio = Files.readAttributes(path, BasicFileAttributes.class, NOFOLLOW);
            assertEquals(nio.isDirectory(), entry.type() == UnixFileType.DIRECTORY, name);
            assertEquals(nio.isSymbolicLink(), entry.type() == UnixFileType.SYMBOLIC_LINK, name);
            assertEquals(nio.isRegularFile(), entry.type() == UnixFileType.REGULAR_FILE, name);
        }
        assertEquals(UnixFileType.SYMBOLIC_LINK, entries.get(hex("link")).type(), "a link to a directory is a link");
        assertEquals(UnixFileType.SOCKET, entries.get(hex("socket")).type());
        assertEquals(UnixFileType.FIFO, entries.get(hex("fifo")).type());
        if (Privileges.isRoot()) {
            assertEquals(UnixFileType.CHARACTER_DEVICE, entries.get(hex("null")).type());
        }
    }

    @Test
    void listFailsAsNioDoesAndFollowsOnlyALinkGivenToIt() throws IOException {
        Path file = Fixtures.file(dir, "file", 0644);
        Path sub = Files.createDirectory(dir.resolve("sub"));
        Fixtures.file(sub, "inside", 0644);
        Path toSub = Files.createSymbolicLink(dir.resolve("to-sub"), sub);
        Path toFile = Files.createSymbolicLink(dir.resolve("to-file"), file);

        NotDirectoryException notDirectory = assertThrows(NotDirectoryException.class, () -> UnixFiles.list(file));
        assertEquals(file.toString(), notDirectory.getFile());
        assertThrows(NotDirectoryException.class, () -> UnixFiles.list(toFile));
        NoSuchFileException none = assertThrows(NoSuchFileException.class, () -> UnixFiles.list(dir.resolve("nope")));
        assertEquals(dir.resolve("nope").toString(), none.getFile());
        assertEquals(Set.of(hex("inside")), listed(toSub).keySet(), "a link given to list is followed");
        assertEquals(toSub.resolve("inside"), listed(toSub).get(hex("inside")).path());

        Fixtures.file(sub, "second", 0644);
        UnixDirectory listing = UnixFiles.list(sub);
        Iterator<UnixDirectoryEntry> entries = listing.iterator();
        assertTrue(entries.hasNext());
        entries.next();
        assertThrows(IllegalStateException.class, listing::iterator, "one iterator per directory");
        listing.close();
        assertFalse(entries.hasNext(), "a closed directory lists nothing more");
        listing.close();
        if (!Privileges.isRoot()) {
            return;
        }
        Path closed = Fixtures.directory(dir, "closed", 0700);
        Fixtures.file(closed, "secret", 0600);
        Fixtures.openToAll(dir);
        ChildJvm.Result asNobody = ChildJvm.create().asNobody().runMain(Probe.class.getName(), closed.toString());
        assertTrue(asNobody.stdout().contains("AccessDeniedException"), asNobody + "");
    }

    /**
     * A visitor that writes none of the methods ends the walk with the failure that kept a
     * directory unread, as NIO's SimpleFileVisitor does, rather than returning as if the walk
     * were whole.
     */
    @Test
    void aDefaultVisitorEndsTheWalkWithTheFailureThatLeftADirectoryUnread() throws IOException {
        Privileges.assumeRoot("a directory user 65534 may not open");
        Path tree = Fixtures.directory(dir, "tree", 0755);
        Fixtures.file(Fixtures.directory(tree, "closed", 0700), "secret", 0600);
        Fixtures.openToAll(dir);
        ChildJvm.Result asNobody = ChildJvm.create().asNobody().runMain(DefaultWalk.class.getName(), tree.toString());
        assertTrue(asNobody.stdout().contains("AccessDeniedException"), asNobody + "");
        assertFalse(asNobody.stdout().contains("walked whole"), asNobody + "");
    }

    /** Walks a tree with a visitor of nothing but defaults and prints how it ended. */
    public static final class DefaultWalk {
        private DefaultWalk() {}

        public static void main(String[] args) {
            try {
                UnixFiles.walk(Path.of(args[0]), new UnixTreeVisitor() {});
                System.out.println("walked whole");
            } catch (IOException e) {
                System.out.println(e.getClass().getName() + ": " + e.getMessage());
            }
        }
    }

    /** Lists a directory and prints what it raised: for the child JVM of another user. */
    public static final class Probe {
        private Probe() {}

        public static void main(String[] args) {
            try (UnixDirectory listing = UnixFiles.list(Path.of(args[0]))) {
                listing.iterator().hasNext();
                System.out.println("listed");
            } catch (IOException e) {
                System.out.println(e.getClass().getSuperclass().getName());
            }
        }
    }

    @Test
    void aDirectoryOfManyLongNamesIsListedWholeAcrossBatches() throws IOException {
        Path many = Files.createDirectory(dir.resolve("many"));
        Set<String> made = new HashSet<>();
        for (int i = 0; i < 3000; i++) {
            String name = String.format("%05d", i) + "n".repeat(i % 3 == 0 ? 250 : i % 40);
            Files.createFile(many.resolve(name));
            made.add(name);
        }
        Set<String> seen = new HashSet<>();
        try (UnixDirectory listing = UnixFiles.list(many)) {
            for (UnixDirectoryEntry entry : listing) {
                assertTrue(seen.add(entry.name().toString()), "listed once: " + entry.name());
                assertEquals(UnixFileType.REGULAR_FILE, entry.type());
            }
        }
        assertEquals(made, seen);
    }

    @Test
    void namesThatAreNoTextReachTheirOwnFileThroughListAndWalk() throws IOException {
        // The suite runs under C.UTF-8: x\377 reads as "x\uFFFD", whose own bytes name the decoy beside it.
        Path names = Files.createDirectory(dir.resolve("names"));
        bash(names, "printf own > $'x\\377' && printf decoy > $'x\\357\\277\\275' && chmod 600 $'x\\377' $'x\\357\\277\\275'"
                + " && mkdir $'d\\377' && printf inner > $'d\\377/f'");
        Map<String, UnixDirectoryEntry> entries = listed(names);
        assertEquals(Set.of("78ff", "78efbfbd", "64ff"), entries.keySet());
        UnixDirectoryEntry odd = entries.get("78ff");
        assertArrayEquals(new byte[] {'x', (byte) 0xFF}, odd.nameBytes());
        assertArrayEquals(new byte[] {'x', (byte) 0xFF}, UnixFiles.bytesOf(odd.path().getFileName()));
        assertEquals("own", Files.readString(odd.path()), "NIO reaches the entry itself");
        assertEquals("own", Files.readString(names.resolve(odd.name())));
        assertEquals(odd.inode(), UnixFiles.status(odd.path()).inode(), "UnixFiles reaches it too");
        assertEquals(UnixFileType.DIRECTORY, entries.get("64ff").type());
        assertEquals(Set.of(hex("f")), listed(entries.get("64ff").path()).keySet(), "a listed Path lists again");

        List<String> walked = new ArrayList<>();
        UnixFiles.walk(names, new UnixTreeVisitor() {
            @Override
            public Result visitFile(UnixTreeEntry file) throws IOException {
                walked.add(HexFormat.of().formatHex(UnixFiles.bytesOf(file.path().getFileName())));
                assertEquals(file.status().inode(), UnixFiles.status(file.path(), NOFOLLOW).inode(), file.toString());
                assertEquals(Files.getAttribute(file.path(), "unix:ino"), file.status().inode(), file.toString());
                if (file.nameBytes()[0] == 'x' && file.nameBytes().length == 2) {
                    file.setMode(UnixMode.of(0640));
                }
                return Result.CONTINUE;
            }
        });
        walked.sort(null);
        assertEquals(List.of("66", "78efbfbd", "78ff"), walked);
        assertEquals(0640, (Integer) Files.getAttribute(odd.path(), "unix:mode") & 07777, "the walk's change reached x\\377");
        assertEquals(0600, (Integer) Files.getAttribute(names.resolve(UnixFiles.pathOf(
                new byte[] {'x', (byte) 0xEF, (byte) 0xBF, (byte) 0xBD})), "unix:mode") & 07777, "not its decoy");
    }

    /** A visitor that writes down every call, "pre d", "file d/f", "post d", "failed d". */
    private static class Journal implements UnixTreeVisitor {
        final List<String> calls = new ArrayList<>();
        private final Path start;

        Journal(Path start) {
            this.start = start;
        }

        String name(Path path) {
            return path.equals(start) ? "." : start.relativize(path).toString();
        }

        @Override
        public Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
            calls.add("pre " + name(directory.path()));
            return Result.CONTINUE;
        }

        @Override
        public Result visitFile(UnixTreeEntry file) throws IOException {
            calls.add("file " + name(file.path()));
            return Result.CONTINUE;
        }

        @Override
        public Result postVisitDirectory(UnixTreeEntry directory, IOException failure) throws IOException {
            calls.add("post " + name(directory.path()) + (failure == null ? "" : " " + failure.getClass().getSimpleName()));
            return Result.CONTINUE;
        }

        @Override
        public Result visitFailed(Path file, IOException failure) {
            calls.add("failed " + name(file) + " " + failure.getClass().getSimpleName());
            return Result.CONTINUE;
        }
    }

    @Test
    void theVisitorSeesDirectoriesBeforeAndAfterTheirEntriesAndChoosesWhereToGo() throws IOException {
        Path tree = Files.createDirectory(dir.resolve("tree"));
        Path outside = Files.createDirectory(dir.resolve("outside"));
        Fixtures.file(outside, "bait", 0600);
        Path a = Files.createDirectory(tree.resolve("a"));
        Fixtures.file(a, "f", 0644);
        Files.createDirectory(a.resolve("empty"));
        Path skipped = Files.createDirectory(tree.resolve("skipped"));
        Fixtures.file(skipped, "unseen", 0644);
        Files.createSymbolicLink(tree.resolve("out"), outside);
        FileTree before = FileTree.of(outside);

        Journal journal = new Journal(tree) {
            @Override
            public Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
                super.preVisitDirectory(directory);
                assertEquals(UnixFileType.DIRECTORY, directory.status().type());
                return directory.name().toString().equals("skipped") ? Result.SKIP : Result.CONTINUE;
            }
        };
        UnixFiles.walk(tree, journal);
        Set<String> calls = new HashSet<>(journal.calls);
        assertEquals(Set.of("pre .", "pre a", "file a/f", "pre a/empty", "post a/empty", "post a", "pre skipped",
                "file out", "post ."), calls, "a link is visited itself, never entered; SKIP leaves a directory unentered");
        assertEquals("pre .", journal.calls.get(0));
        assertEquals("post .", journal.calls.get(journal.calls.size() - 1));
        assertTrue(journal.calls.indexOf("post a") > journal.calls.indexOf("file a/f"));
        assertTrue(journal.calls.indexOf("post a") > journal.calls.indexOf("post a/empty"));

        List<String> stopped = new ArrayList<>();
        UnixFiles.walk(tree, new UnixTreeVisitor() {
            @Override
            public Result visitFile(UnixTreeEntry file) {
                stopped.add(file.name().toString());
                return Result.STOP;
            }
        });
        assertEquals(1, stopped.size(), "STOP ends the walk at once");

        // The start: a link to a directory is followed unless NOFOLLOW_LINKS says it is the one file.
        Path toTree = Files.createSymbolicLink(dir.resolve("to-tree"), tree);
        Journal followed = new Journal(toTree);
        UnixFiles.walk(toTree, followed);
        assertTrue(followed.calls.contains("file a/f"), followed.calls.toString());
        Journal itself = new Journal(toTree);
        UnixFiles.walk(toTree, itself, NOFOLLOW);
        assertEquals(List.of("file ."), itself.calls);
        Journal missing = new Journal(dir.resolve("nope"));
        UnixFiles.walk(dir.resolve("nope"), missing);
        assertEquals(List.of("failed . UnixNoSuchFileException"), missing.calls);
        assertThrows(NoSuchFileException.class, () -> UnixFiles.walk(dir.resolve("nope"), new UnixTreeVisitor() {}),
                "by default a failure ends the walk");
        assertEquals("", before.changesSince());
    }

    @Test
    void theVisitorsChangesActOnTheEntryItselfNeverThroughALink() throws IOException {
        Path tree = Files.createDirectory(dir.resolve("tree"));
        Path outside = Files.createDirectory(dir.resolve("outside"));
        Path target = Fixtures.file(outside, "target", 0600);
        Path sub = Fixtures.directory(tree, "sub", 0755);
        Fixtures.file(sub, "f", 0644);
        Fixtures.file(tree, "g", 0644);
        Files.createSymbolicLink(sub.resolve("link"), target);
        Files.createSymbolicLink(tree.resolve("dirlink"), outside);
        FileTree before = FileTree.of(outside);
        List<String> linkFailures = new ArrayList<>();

        UnixFiles.walk(tree, new UnixTreeVisitor() {
            @Override
            public Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
                directory.setMode(UnixMode.of(0750));
                return Result.CONTINUE;
            }

            @Override
            public Result visitFile(UnixTreeEntry file) throws IOException {
                if (file.status().type() == UnixFileType.SYMBOLIC_LINK) {
                    FileSystemException refused = assertThrows(FileSystemException.class,
                            () -> file.setMode(UnixMode.of(0777)));
                    linkFailures.add(refused.getFile());
                    if (Privileges.isRoot()) {
                        file.setOwner(ChildJvm.NOBODY, UnixTreeEntry.KEEP);
                    }
                } else {
                    file.setMode(UnixMode.of(0604));
                    if (Privileges.isRoot()) {
                        file.setOwner(String.valueOf(ChildJvm.NOBODY), String.valueOf(ChildJvm.NOBODY));
                    }
                }
                return Result.CONTINUE;
            }
        });
        assertEquals(Set.of(sub.resolve("link").toString(), tree.resolve("dirlink").toString()), new HashSet<>(linkFailures));
        assertEquals(0750, Fixtures.mode(tree));
        assertEquals(0750, Fixtures.mode(sub));
        assertEquals(0604, Fixtures.mode(sub.resolve("f")));
        assertEquals(0604, Fixtures.mode(tree.resolve("g")));
        if (Privileges.isRoot()) {
            assertEquals(ChildJvm.NOBODY, Files.getAttribute(sub.resolve("f"), "unix:uid"));
            assertEquals(ChildJvm.NOBODY, Files.getAttribute(sub.resolve("f"), "unix:gid"));
            assertEquals(ChildJvm.NOBODY, Files.getAttribute(sub.resolve("link"), "unix:uid", NOFOLLOW), "the link itself");
        }
        assertEquals("", before.changesSince(), "no link's target changed");

        // An entry acts only during its visit: a descriptor closed since may be another directory's.
        UnixTreeEntry[] kept = new UnixTreeEntry[1];
        UnixFiles.walk(tree, new UnixTreeVisitor() {
            @Override
            public Result visitFile(UnixTreeEntry file) {
                kept[0] = file;
                return Result.STOP;
            }
        });
        assertThrows(IllegalStateException.class, () -> kept[0].setMode(UnixMode.of(0777)));

        // Removing the whole tree, a directory once its entries are gone: the link's target stays.
        UnixFiles.walk(tree, new UnixTreeVisitor() {
            @Override
            public Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
                if (directory.depth() == 0) {
                    assertThrows(DirectoryNotEmptyException.class, directory::delete);
                }
                return Result.CONTINUE;
            }

            @Override
            public Result visitFile(UnixTreeEntry file) throws IOException {
                file.delete();
                return Result.CONTINUE;
            }

            @Override
            public Result postVisitDirectory(UnixTreeEntry directory, IOException failure) throws IOException {
                directory.delete();
                return Result.CONTINUE;
            }
        });
        assertFalse(Files.exists(tree, NOFOLLOW));
        assertTrue(Files.exists(target));
        assertEquals("", before.changesSince());
    }

    /** A chain of depth directories named d below root, each holding a file f; the deepest. */
    private static Path chain(Path root, int depth) throws IOException {
        Fixtures.run("python3", "-c", "import os\n"
                + "fd = os.open(" + pythonQuoted(root) + ", os.O_RDONLY)\n"
                + "for i in range(" + depth + "):\n"
                + "    os.mkdir('d', dir_fd=fd)\n"
                + "    os.close(os.open('f', os.O_CREAT | os.O_WRONLY, 0o644, dir_fd=fd))\n"
                + "    n = os.open('d', os.O_RDONLY, dir_fd=fd); os.close(fd); fd = n\n");
        return root;
    }

    /** Removes a tree of any depth, which JUnit's own clean-up cannot: by a walk that deletes. */
    private static void remove(Path tree) throws IOException {
        UnixFiles.walk(tree, new UnixTreeVisitor() {
            @Override
            public Result visitFile(UnixTreeEntry file) throws IOException {
                file.delete();
                return Result.CONTINUE;
            }

            @Override
            public Result postVisitDirectory(UnixTreeEntry directory, IOException failure) throws IOException {
                directory.delete();
                return Result.CONTINUE;
            }
        }, NOFOLLOW);
    }

    private static String pythonQuoted(Path path) {
        return "'" + path.toString().replace("\\", "\\\\").replace("'", "\\'") + "'";
    }

    private static int openDescriptors() throws IOException {
        try (Stream<Path> open = Files.list(Path.of("/proc/self/fd"))) {
            return (int) open.count();
        }
    }

    @Test
    void aTreeDeeperThanAnyDescriptorLimitIsWalkedWholeWithinTheBudget() throws IOException {
        // 4,000 levels: a path the kernel could not even take (PATH_MAX), and far more directories
        // than a process may hold open.
        Path deep = chain(Files.createDirectory(dir.resolve("deep")), 4000);
        try {
            walkDeep(deep);
        } finally {
            if (Files.exists(deep, NOFOLLOW)) {
                remove(deep);
            }
        }
    }

    private static void walkDeep(Path deep) throws IOException {
        int before = openDescriptors();
        int[] most = {0};
        int[] counts = new int[2];
        UnixFiles.walk(deep, new UnixTreeVisitor() {
            @Override
            public Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
                counts[0]++;
                if (directory.depth() % 500 == 0) {
                    most[0] = Math.max(most[0], openDescriptors());
                }
                return Result.CONTINUE;
            }

            @Override
            public Result visitFile(UnixTreeEntry file) throws IOException {
                counts[1]++;
                file.setMode(UnixMode.of(0600));
                return Result.CONTINUE;
            }
        });
        assertEquals(4001, counts[0], "every directory");
        assertEquals(4000, counts[1], "every file");
        // The budget, plus the listing of /proc/self/fd itself.
        assertTrue(most[0] - before <= TreeWalker.OPEN_BUDGET + 1, "open descriptors " + before + " -> " + most[0]);
        assertTrue(openDescriptors() <= before, "every directory closed");
        assertEquals("4000", Fixtures.output("sh", "-c", "find " + Fixtures.shellQuoted(deep) + " -type f -perm 0600 | wc -l").trim());
        remove(deep);
        assertFalse(Files.exists(deep, NOFOLLOW), "removed by a walk as deep");
    }

    /**
     * The changes of this round (a walk's mode change and removal, extended attributes, a metadata
     * copy) reach a listed name that is no text in the locale's codeset by its bytes, in a child
     * JVM of each codeset, and no decoy beside it: the names its text would encode to in UTF-8,
     * GB18030, BIG5 (where U+FFFD is unmappable) and ISO-8859-1.
     */
    @ParameterizedTest(name = "LC_ALL={0}")
    @ValueSource(strings = {"C", "en_US.ISO-8859-1", "zh_CN.GB18030", "zh_TW.BIG5"})
    void everyChangeReachesAListedNameByItsBytesInEveryCodeset(String locale) throws IOException {
        Path tree = Files.createDirectory(dir.resolve("tree"));
        String[] decoys = {"\\357\\277\\275", "\\204\\061\\244\\067", "?", "\\303\\277"};
        StringBuilder script = new StringBuilder("cd \"$1\" && printf 'copied' > source && chmod 0604 source"
                + " && setfattr -n user.copied -v yes source");
        for (String stem : new String[] {"x", "y"}) {
            script.append(" && touch \"$(printf '").append(stem).append("\\377')\"");
            for (String decoy : decoys) {
                script.append(" && touch \"$(printf '").append(stem).append(decoy).append("')\"");
            }
        }
        script.append(" && chmod 0644 x* y*");
        Fixtures.run("sh", "-c", script.toString(), "sh", tree.toString());
        ChildJvm.Result child = ChildJvm.create().locale(locale).runMain(ChangesOfAListing.class.getName(), tree.toString());
        assertEquals(0, child.exitCode(), child::stderr);
        assertEquals("copied, attribute set, mode set, removed", child.stdout().trim(), child::stderr);
        StringBuilder check = new StringBuilder("cd \"$1\" && x=\"$(printf 'x\\377')\""
                + " && stat -c %a \"$x\" && getfattr --only-values -n user.copied \"$x\" && echo"
                + " && getfattr --only-values -n user.set \"$x\" && echo"
                + " && { [ -e \"$(printf 'y\\377')\" ] && echo y-left || echo y-gone; }");
        for (String stem : new String[] {"x", "y"}) {
            for (String decoy : decoys) {
                check.append(" && d=\"$(printf '").append(stem).append(decoy).append("')\" && stat -c %a \"$d\"")
                        .append(" && { getfattr -n user.set \"$d\" >/dev/null 2>&1 && echo decoy-changed || true; }");
            }
        }
        List<String> expected = new ArrayList<>(List.of("600", "yes", "v", "y-gone"));
        for (int i = 0; i < 2 * decoys.length; i++) {
            expected.add("644");
        }
        assertEquals(expected, List.of(Fixtures.output("sh", "-c", check.toString(), "sh", tree.toString()).split("\n")),
                locale);
    }

    /** For the test above, in the child JVM: the changes, each on the listed entry of name x\377 (or y\377). */
    public static final class ChangesOfAListing {
        private ChangesOfAListing() {}

        public static void main(String[] args) throws IOException {
            Path tree = Path.of(args[0]);
            Path x = null;
            try (UnixDirectory entries = UnixFiles.list(tree)) {
                for (UnixDirectoryEntry entry : entries) {
                    if (java.util.Arrays.equals(entry.nameBytes(), new byte[] {'x', (byte) 0xFF})) {
                        x = entry.path();
                    }
                }
            }
            if (x == null) {
                throw new AssertionError("x\\377 not listed");
            }
            UnixFiles.copyAttributes(tree.resolve("source"), x).throwIfIncomplete();
            UnixFiles.extendedAttributes(x).set("user.set", new byte[] {'v'});
            UnixFiles.walk(tree, new UnixTreeVisitor() {
                @Override
                public Result visitFile(UnixTreeEntry file) throws IOException {
                    byte[] name = file.nameBytes();
                    if (name.length == 2 && name[1] == (byte) 0xFF) {
                        if (name[0] == 'x') {
                            file.setMode(UnixMode.of(0600));
                        } else if (name[0] == 'y') {
                            file.delete();
                        }
                    }
                    return Result.CONTINUE;
                }
            });
            System.out.println("copied, attribute set, mode set, removed");
        }
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"fchmodat2", "a kernel without fchmodat2"})
    void aWalkWithTwoDescriptorsLeftClosesAndReturnsThroughDotDot(String kernel) throws Exception {
        // A child JVM takes every descriptor its limit allows but two, then walks a tree deeper than
        // that: it runs short at each level (EMFILE) and must return through ".." every time. Without
        // fchmodat2 a mode change needs a descriptor of its own, which the walk frees for it.
        Path tree = chain(Files.createDirectory(dir.resolve("tree")), 60);
        String java = System.getenv("VENTRIX_TEST_JAVA");
        org.junit.jupiter.api.Assumptions.assumeTrue(java != null, "no child JVM settings (VENTRIX_TEST_JAVA)");
        // The JVM's own threads must take no descriptor while the walk runs at the limit: without
        // these two switches its compiler threads read the cgroup's memory files from time to time
        // (seen under strace: a walk one descriptor short, now and then).
        ProcessBuilder builder = new ProcessBuilder("bash", "-c", "ulimit -n 256 && exec \"$@\"", "bash", java,
                "-XX:-UseContainerSupport", "-XX:-UseDynamicNumberOfCompilerThreads",
                "-Xcheck:jni", "-Dcom.kel.io.file.library=" + System.getenv("VENTRIX_TEST_LIBRARY"),
                "-cp", System.getenv("VENTRIX_TEST_CLASSPATH"), ShortOfDescriptors.class.getName(), tree.toString());
        if (!kernel.equals("fchmodat2")) {
            String interposer = System.getenv("VENTRIX_TEST_INTERRUPTING");
            org.junit.jupiter.api.Assumptions.assumeTrue(interposer != null, "no interposer (VENTRIX_TEST_INTERRUPTING)");
            String preload = System.getenv("LD_PRELOAD");
            builder.environment().put("LD_PRELOAD", preload == null || preload.isEmpty() ? interposer : preload + ":" + interposer);
            builder.environment().put("VENTRIX_EINTR_NO_FCHMODAT2", "all");
        }
        ChildJvm.Finished finished = ChildJvm.finish(builder);
        String output = new String(finished.stdout()) + new String(finished.stderr());
        assertEquals(0, finished.exitCode(), output);
        assertTrue(output.contains("walked 61 directories and 60 files, 2 descriptors left"), output);
        assertEquals("60", Fixtures.output("sh", "-c", "find " + Fixtures.shellQuoted(tree) + " -type f -perm 0600 | wc -l").trim());
    }

    /** Walks a tree with all descriptors but two in use: for the child JVM with a small limit. */
    public static final class ShortOfDescriptors {
        private ShortOfDescriptors() {}

        public static void main(String[] args) throws IOException {
            Path tree = Path.of(args[0]);
            int[] counts = new int[2];
            UnixTreeVisitor visitor = new UnixTreeVisitor() {
                @Override
                public Result preVisitDirectory(UnixTreeEntry directory) {
                    counts[0]++;
                    return Result.CONTINUE;
                }

                @Override
                public Result visitFile(UnixTreeEntry file) throws IOException {
                    counts[1]++;
                    file.setMode(UnixMode.of(0600));
                    return Result.CONTINUE;
                }
            };
            UnixFiles.walk(tree, visitor);
            List<java.nio.channels.FileChannel> held = new ArrayList<>();
            try {
                for (;;) {
                    held.add(java.nio.channels.FileChannel.open(Path.of("/dev/null")));
                }
            } catch (IOException full) {
                // every descriptor the limit allows is open now
            }
            for (int i = 0; i < 2; i++) {
                held.remove(held.size() - 1).close();
            }
            counts[0] = 0;
            counts[1] = 0;
            UnixFiles.walk(tree, visitor);
            for (java.nio.channels.FileChannel channel : held) {
                channel.close();
            }
            System.out.println("walked " + counts[0] + " directories and " + counts[1] + " files, 2 descriptors left");
        }
    }

    @Test
    void theCommandsWalksOfDeepTreesSucceedUnderASmallDescriptorLimitAsGnusDo() throws IOException {
        String launcher = System.getenv("VENTRIX_LAUNCHER");
        org.junit.jupiter.api.Assumptions.assumeTrue(launcher != null, "no ventrix launcher (VENTRIX_LAUNCHER)");
        Path ours = chain(Files.createDirectory(dir.resolve("ours")), 200);
        Path gnus = chain(Files.createDirectory(dir.resolve("gnus")), 200);
        String limited = "ulimit -n 64 && ";
        Fixtures.run("bash", "-c", limited + Fixtures.shellQuoted(launcher) + " chmod -R 0700 " + Fixtures.shellQuoted(ours));
        Fixtures.run("bash", "-c", limited + "chmod -R 0700 " + Fixtures.shellQuoted(gnus));
        String count = "find %s -perm 0700 | wc -l";
        assertEquals("401", Fixtures.output("sh", "-c", String.format(count, Fixtures.shellQuoted(ours))).trim());
        assertEquals("401", Fixtures.output("sh", "-c", String.format(count, Fixtures.shellQuoted(gnus))).trim());
        if (Privileges.isRoot()) {
            Fixtures.run("bash", "-c", limited + Fixtures.shellQuoted(launcher) + " chown -R 65534:65534 " + Fixtures.shellQuoted(ours));
            assertEquals("401", Fixtures.output("sh", "-c", "find " + Fixtures.shellQuoted(ours)
                    + " -user 65534 -group 65534 | wc -l").trim());
        }
        // 4,000 levels without a limit beyond the usual one.
        Path deep = chain(Files.createDirectory(dir.resolve("deep")), 4000);
        try {
            Fixtures.run(launcher, "chmod", "-R", "0750", deep.toString());
            assertEquals("8001", Fixtures.output("sh", "-c", "find " + Fixtures.shellQuoted(deep) + " -perm 0750 | wc -l").trim());
            if (Privileges.isRoot()) {
                Fixtures.run(launcher, "chgrp", "-R", "65534", deep.toString());
                Fixtures.run(launcher, "chown", "-R", "65534", deep.toString());
                assertEquals("8001", Fixtures.output("sh", "-c", "find " + Fixtures.shellQuoted(deep)
                        + " -user 65534 -group 65534 | wc -l").trim());
            }
        } finally {
            remove(deep);
        }
    }

    /**
     * A tree of user 65534's, with a directory of 65534's beside it holding root's files: the
     * swap's material, and what must stay as it is.
     */
    private Path[] swapFixture() throws IOException {
        Privileges.assumeRoot("a walk by root while user 65534 swaps a directory of its tree");
        Fixtures.chmod(dir, 0755);
        Path tree = Files.createDirectory(dir.resolve("tree"));
        Path sub = Files.createDirectory(tree.resolve("sub"));
        Fixtures.file(sub, "own", 0644);
        Fixtures.file(tree, "z-last", 0644);
        Path elsewhere = Files.createDirectory(dir.resolve("elsewhere"));
        Path victim = Files.createDirectory(elsewhere.resolve("victim"));
        for (int i = 0; i < 5; i++) {
            Fixtures.file(victim, "secret" + i, 0600);
        }
        Fixtures.run("chown", "-R", ChildJvm.NOBODY + ":" + ChildJvm.NOBODY, tree.toString(), elsewhere.toString());
        return new Path[] {tree, sub, elsewhere, victim};
    }

    /**
     * Walks tree as root giving every file mode 0777 and owner 0, while the visitor has user
     * 65534 run swap once, between the walk's status read of sub and its descent into it.
     */
    private static List<String> walkSwapping(Path tree, String swap) throws IOException {
        List<String> failures = new ArrayList<>();
        UnixFiles.walk(tree, new UnixTreeVisitor() {
            @Override
            public Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
                directory.setMode(UnixMode.of(0777));
                if (directory.name().toString().equals("sub")) {
                    asNobody(swap);
                }
                return Result.CONTINUE;
            }

            @Override
            public Result visitFile(UnixTreeEntry file) throws IOException {
                file.setMode(UnixMode.of(0777));
                file.setOwner(0, 0);
                return Result.CONTINUE;
            }

            @Override
            public Result postVisitDirectory(UnixTreeEntry directory, IOException failure) throws IOException {
                directory.setOwner(0, 0);
                return Result.CONTINUE;
            }

            @Override
            public Result visitFailed(Path file, IOException failure) {
                failures.add(tree.relativize(file) + ": " + failure.getMessage());
                return Result.CONTINUE;
            }
        });
        return failures;
    }

    /** The mode, owner, group and change time of each file in victim, by name. */
    private static Map<String, List<Object>> secrets(Path victim) throws IOException {
        Map<String, List<Object>> facts = new TreeMap<>();
        try (Stream<Path> files = Files.list(victim)) {
            for (Path file : (Iterable<Path>) files::iterator) {
                facts.put(file.getFileName().toString(), List.of(Files.getAttribute(file, "unix:mode"),
                        Files.getAttribute(file, "unix:uid"), Files.getAttribute(file, "unix:gid"),
                        Files.getAttribute(file, "unix:ctime")));
            }
        }
        assertEquals(5, facts.size());
        return facts;
    }

    @Test
    void aDirectorySwappedForAnotherDirectoryOfTheFileSystemIsNotEntered() throws IOException {
        Path[] fixture = swapFixture();
        Path tree = fixture[0];
        Path elsewhere = fixture[2];
        Path victim = fixture[3];
        Map<String, List<Object>> before = secrets(victim);
        String swap = "mv " + Fixtures.shellQuoted(tree.resolve("sub")) + " " + Fixtures.shellQuoted(elsewhere.resolve("parked"))
                + " && mv " + Fixtures.shellQuoted(victim) + " " + Fixtures.shellQuoted(tree.resolve("sub"));

        List<String> failures = walkSwapping(tree, swap);

        // Put back where it came from, the victim is as it was: not one of its files changed.
        Fixtures.run("mv", tree.resolve("sub").toString(), victim.toString());
        Fixtures.run("mv", elsewhere.resolve("parked").toString(), tree.resolve("sub").toString());
        assertEquals(before, secrets(victim), "no file of the other directory changed");
        assertEquals(1, failures.size(), failures.toString());
        assertTrue(failures.get(0).startsWith("sub: ") && failures.get(0).contains("replaced by another directory"),
                failures.toString());
        assertEquals(0777, Fixtures.mode(tree.resolve("z-last")), "the walk went on past the swapped directory");
        assertEquals(0, Files.getAttribute(tree.resolve("z-last"), "unix:uid"));
    }

    @Test
    void aDirectorySwappedForALinkIsNotEntered() throws IOException {
        Path[] fixture = swapFixture();
        Path tree = fixture[0];
        Path elsewhere = fixture[2];
        Path victim = fixture[3];
        FileTree before = FileTree.of(victim);
        String swap = "mv " + Fixtures.shellQuoted(tree.resolve("sub")) + " " + Fixtures.shellQuoted(elsewhere.resolve("parked"))
                + " && ln -s " + Fixtures.shellQuoted(victim) + " " + Fixtures.shellQuoted(tree.resolve("sub"));

        List<String> failures = walkSwapping(tree, swap);

        assertEquals("", before.changesSince());
        assertEquals(1, failures.size(), failures.toString());
        assertTrue(failures.get(0).contains("replaced by another kind of file"), failures.toString());
        assertEquals(0777, Fixtures.mode(tree.resolve("z-last")));
    }

    @Test
    void aClosedDirectoryMovedOutOfTheTreeEndsTheWalkBeforeItActsThere() throws IOException {
        // Deeper than the budget, so the top directories are closed when the walk is at the bottom;
        // moving one of them elsewhere makes the way back through ".." lead to another directory.
        Path tree = chain(Files.createDirectory(dir.resolve("tree")), TreeWalker.OPEN_BUDGET + 10);
        Path outside = Files.createDirectory(dir.resolve("outside"));
        Path bait = Fixtures.file(outside, "f", 0600);
        Path moved = tree.resolve("d/d");
        Object baitChanged = Files.getAttribute(bait, "unix:ctime");
        int bottom = TreeWalker.OPEN_BUDGET + 10;
        FileSystemException ended = assertThrows(FileSystemException.class, () -> UnixFiles.walk(tree, new UnixTreeVisitor() {
            @Override
            public Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
                if (directory.depth() == bottom) {
                    Files.move(moved, outside.resolve("d"));
                }
                return Result.CONTINUE;
            }

            @Override
            public Result postVisitDirectory(UnixTreeEntry directory, IOException failure) throws IOException {
                directory.setMode(UnixMode.of(0700));
                return Result.CONTINUE;
            }

            @Override
            public Result visitFile(UnixTreeEntry file) throws IOException {
                if (file.depth() <= 2) {
                    file.setMode(UnixMode.of(0700));
                }
                return Result.CONTINUE;
            }
        }));
        assertTrue(ended.getMessage().contains("moved during the walk"), ended.getMessage());
        // What moved out went on being walked only while it was the tree the walk had entered;
        // the directory it moved into, and its files, are as they were.
        assertEquals(0600, Fixtures.mode(bait));
        assertEquals(baitChanged, Files.getAttribute(bait, "unix:ctime"));
        assertEquals(0755, Fixtures.mode(tree.resolve("d")), "the directory the walk could not return to is left alone");
    }
}
