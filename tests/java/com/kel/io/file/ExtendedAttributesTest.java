package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.exception.UnixFailure;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Extended attributes against Debian's getfattr and setfattr (and setcap, setfacl) on the real
 * file systems: the temporary directory's (user attributes there are checked first) and a tmpfs
 * in a private mount namespace.
 */
class ExtendedAttributesTest {

    private static final LinkOption NOFOLLOW = LinkOption.NOFOLLOW_LINKS;

    /** Runs a shell script with its arguments ($1, ...); its standard output. */
    static String sh(String script, Object... args) throws IOException {
        List<String> command = new ArrayList<>(List.of("sh", "-c", script, "sh"));
        for (Object arg : args) {
            command.add(arg.toString());
        }
        return Fixtures.output(command.toArray(new String[0]));
    }

    /** Every attribute of path as getfattr dumps it, name to hex value ("" for an empty one). */
    static Map<String, String> oracle(Path path, boolean noFollow) throws IOException {
        String dump = sh("getfattr --absolute-names -d -m - -e hex " + (noFollow ? "-h " : "") + "\"$1\"", path);
        Map<String, String> attributes = new TreeMap<>();
        for (String line : dump.split("\n")) {
            if (line.isEmpty() || line.startsWith("# file:")) {
                continue;
            }
            int equals = line.indexOf('=');
            attributes.put(equals < 0 ? line : line.substring(0, equals),
                    equals < 0 ? "" : line.substring(equals + 3));
        }
        return attributes;
    }

    /** The same, read through the API. */
    static Map<String, String> ours(Path path, LinkOption... options) throws IOException {
        UnixExtendedAttributes attributes = UnixFiles.extendedAttributes(path, options);
        Map<String, String> read = new TreeMap<>();
        for (String name : attributes.names()) {
            read.put(name, HexFormat.of().formatHex(attributes.get(name).orElseThrow()));
        }
        return read;
    }

    @Test
    void everyNamespaceReadsAsTheOracleReadsIt(@TempDir Path dir) throws IOException {
        Privileges.assumeRoot("trusted. and security. attributes");
        Path file = Fixtures.file(dir, "tool", 0755);
        Fixtures.file(dir, "decoy", 0644);
        sh("setfattr -n user.a -v 1 \"$1\" && setfattr -n user.empty \"$1\" && setfattr -n trusted.t -v 0x00ff \"$1\""
                + " && setcap cap_net_raw+ep \"$1\" && setfacl -m u:65534:rw \"$1\"", file);
        Map<String, String> expected = oracle(file, false);
        assertEquals(List.of("security.capability", "system.posix_acl_access", "trusted.t", "user.a", "user.empty"),
                new ArrayList<>(expected.keySet()), "the fixture has one attribute of each namespace");
        assertEquals(expected, ours(file));
        assertEquals(Map.of(), ours(dir.resolve("decoy")));
    }

    @Test
    void setAndRemoveAreWhatTheOracleSees(@TempDir Path dir) throws IOException {
        Path file = Fixtures.file(dir, "f", 0644);
        Path decoy = Fixtures.file(dir, "f2", 0644);
        UnixExtendedAttributes attributes = UnixFiles.extendedAttributes(file);
        byte[] everyByte = new byte[256];
        for (int b = 0; b < 256; b++) {
            everyByte[b] = (byte) b;
        }
        attributes.set("user.bytes", everyByte);
        attributes.set("user.empty", new byte[0]);
        attributes.set("user.text", "v1".getBytes(StandardCharsets.US_ASCII));
        attributes.set("user.text", "v2".getBytes(StandardCharsets.US_ASCII));
        assertEquals(Map.of("user.bytes", HexFormat.of().formatHex(everyByte), "user.empty", "",
                "user.text", "7632"), oracle(file, false));
        assertArrayEquals(new byte[0], attributes.get("user.empty").orElseThrow());
        attributes.remove("user.empty");
        assertEquals(List.of("user.bytes", "user.text"), List.copyOf(new TreeMap<>(oracle(file, false)).keySet()));
        assertTrue(attributes.get("user.empty").isEmpty(), "a removed attribute reads as none");
        FileSystemException missing = assertThrows(FileSystemException.class, () -> attributes.remove("user.empty"));
        assertEquals("ENODATA", ((UnixFailure) missing).getErrnoName());
        assertEquals(file.toString(), missing.getFile());
        assertEquals(Map.of(), oracle(decoy, false));
    }

    @Test
    void aLinkItselfWithNoFollowItsTargetOtherwise(@TempDir Path dir) throws IOException {
        Privileges.assumeRoot("a trusted. attribute on a link (Linux allows no user. one there)");
        Path target = Fixtures.file(dir, "target", 0644);
        Path link = Files.createSymbolicLink(dir.resolve("link"), target.getFileName());
        UnixFiles.extendedAttributes(link, NOFOLLOW).set("trusted.own", new byte[] {'l'});
        UnixFiles.extendedAttributes(link).set("user.through", new byte[] {'t'});
        assertEquals(Map.of("trusted.own", "6c"), oracle(link, true));
        assertEquals(Map.of("user.through", "74"), oracle(target, false));
        assertEquals(List.of("trusted.own"), UnixFiles.extendedAttributes(link, NOFOLLOW).names());
        assertEquals(List.of("user.through"), UnixFiles.extendedAttributes(link).names());
        AccessDeniedException refused = assertThrows(AccessDeniedException.class,
                () -> UnixFiles.extendedAttributes(link, NOFOLLOW).set("user.x", new byte[0]));
        assertEquals("EPERM", ((UnixFailure) refused).getErrnoName());
        assertEquals(link.toString(), refused.getFile());
    }

    /** A case of failure: the call, the exception's type and errno name (null: no errno). */
    private record Failing(String what, Class<? extends Exception> type, String errno, Call call) {}

    private interface Call {
        void run() throws Exception;
    }

    @Test
    void failuresAreNiosWithThePathAndErrno(@TempDir Path dir) throws IOException {
        Path file = Fixtures.file(dir, "f", 0644);
        Path missing = dir.resolve("missing");
        Path proc = Path.of("/proc/self/status");
        List<Failing> cases = List.of(
                new Failing("no such file", NoSuchFileException.class, "ENOENT",
                        () -> UnixFiles.extendedAttributes(missing).names()),
                new Failing("no such file, get", NoSuchFileException.class, "ENOENT",
                        () -> UnixFiles.extendedAttributes(missing).get("user.a")),
                new Failing("a file system that keeps none", FileSystemException.class, "EOPNOTSUPP",
                        () -> UnixFiles.extendedAttributes(proc).set("user.a", new byte[1])),
                new Failing("a name with a NUL", FileSystemException.class, "EINVAL",
                        () -> UnixFiles.extendedAttributes(file).get(new byte[] {'u', 0, 'x'})),
                new Failing("an unknown namespace", FileSystemException.class, "EOPNOTSUPP",
                        () -> UnixFiles.extendedAttributes(file).set("nonesuch.a", new byte[1])),
                new Failing("a name no charset writes", IllegalArgumentException.class, null,
                        () -> UnixFiles.extendedAttributes(file).get("user.\uD800")));
        for (Failing failing : cases) {
            Exception e = assertThrows(failing.type(), failing.call()::run, failing.what());
            if (failing.errno() != null) {
                assertEquals(failing.errno(), ((UnixFailure) e).getErrnoName(), failing.what());
                assertFalse(((FileSystemException) e).getFile().isEmpty(), failing.what());
            }
        }
    }

    @Test
    void namesAndPathsOfAnyBytesReachTheirOwnFile(@TempDir Path dir) throws IOException {
        sh("cd \"$1\" && touch \"$(printf 'x\\377')\" \"$(printf 'x\\357\\277\\275')\"", dir);
        Path odd = null;
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path entry : entries) {
                if (UnixFiles.bytesOf(entry.getFileName()).length == 2) {
                    odd = entry;
                }
            }
        }
        byte[] name = {'u', 's', 'e', 'r', '.', (byte) 0xFF};
        UnixExtendedAttributes attributes = UnixFiles.extendedAttributes(odd);
        attributes.set(name, new byte[] {'v'});
        assertEquals("757365722eff3d307837360a0a", sh("cd \"$1\" && getfattr -d -e hex \"$(printf 'x\\377')\""
                + " | tail -n +2 | od -An -tx1 | tr -d ' \\n'", dir), "user.\\377=0x76, the name's own bytes");
        assertEquals("", sh("cd \"$1\" && getfattr -d \"$(printf 'x\\357\\277\\275')\"", dir), "the decoy");
        assertEquals(1, attributes.nameBytes().size());
        assertArrayEquals(name, attributes.nameBytes().get(0));
        assertArrayEquals(new byte[] {'v'}, attributes.get(name).orElseThrow());
        if (PathBytes.charset().equals(StandardCharsets.UTF_8)) {
            FileSystemException refused = assertThrows(FileSystemException.class, attributes::names);
            assertEquals("EILSEQ", ((UnixFailure) refused).getErrnoName());
        }
        attributes.remove(name);
        assertEquals(List.of(), attributes.nameBytes());
    }

    @Test
    void longValuesAndListsOnTmpfs(@TempDir Path dir) {
        String setup = "mount -t tmpfs -o size=4m tmpfs \"$D\" && touch \"$D/f\" && i=0 && while [ $i -lt 300 ];"
                + " do setfattr -n user.a-rather-long-attribute-name-$i -v $i \"$D/f\" || exit 1; i=$((i+1)); done";
        ChildJvm.Result run = ChildJvm.create().inMountNamespace(dir, setup).runMain(MetadataProbe.class.getName(),
                "names", dir + "/f", ";", "set", dir + "/f", "user.big", "60000", ";", "get", dir + "/f", "user.big");
        String[] lines = run.stdout().split("\n");
        assertEquals(0, run.exitCode(), run::toString);
        assertEquals(300, lines[0].split(",").length, "every name of a list beyond the first buffer");
        assertTrue(lines[0].contains("user.a-rather-long-attribute-name-299"), lines[0]);
        assertEquals("ok", lines[1]);
        assertEquals("60000 " + "61".repeat(60000), lines[2], "a value beyond the first buffer");
    }

    @Test
    void anotherUserSeesAndSetsOnlyWhatTheKernelAllows(@TempDir Path dir) throws IOException {
        Privileges.assumeRoot("trusted. attributes and another user");
        Fixtures.openToAll(dir);
        Path file = Fixtures.file(dir, "roots", 0644);
        sh("setfattr -n trusted.t -v 1 \"$1\" && setfattr -n user.u -v 2 \"$1\"", file);
        ChildJvm.Result run = ChildJvm.create().asNobody().runMain(MetadataProbe.class.getName(),
                "names", file.toString(), ";", "get", file.toString(), "user.u", ";",
                "set", file.toString(), "user.v", "1", ";", "set", file.toString(), "trusted.x", "1");
        String[] lines = run.stdout().split("\n");
        assertEquals("user.u", lines[0], "trusted. attributes are root's to list");
        assertEquals("1 32", lines[1]);
        assertTrue(lines[2].startsWith("THROWS UnixAccessDeniedException|" + file + "|13|EACCES"), lines[2]);
        assertTrue(lines[3].startsWith("THROWS UnixAccessDeniedException|" + file + "|1|EPERM"), lines[3]);
        assertEquals(Map.of("trusted.t", "31", "user.u", "32"), oracle(file, false));
    }
}
