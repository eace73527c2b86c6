package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * {@link UnixFiles}' inode flags on a fresh ext4 image on a loop device and on a tmpfs, each
 * mounted in a private mount namespace, with e2fsprogs' lsattr and chattr as the oracle: flags
 * read and changed as they see them, immutable and append-only files really refused a write,
 * as root and as user 65534, links and special files refused, bits no flag names kept, and
 * names that are no text reached by their bytes, a decoy beside.
 */
class InodeFlagsTest {

    @TempDir Path dir;

    /**
     * Runs the probe's steps in a private namespace where $D is the file system, holding
     * {@code f} (no-dump, set by chattr), {@code g}, {@code decoy}, {@code mine} (65534's),
     * {@code secret} (mode 600), directory {@code d}, links {@code l} (to f) and
     * {@code dangling}, FIFO {@code p}; on ext4 also {@code unknown}, whose flags hold bit
     * 0x400000, which no flag names.
     */
    private List<String> probe(String fileSystem, boolean asNobody, String locale, String... steps) throws Exception {
        Privileges.assumeRoot("mounts in a private mount namespace");
        Path mountPoint = Files.createDirectories(dir.resolve("mnt"));
        Fixtures.openToAll(dir);
        String mount = fileSystem.equals("ext4")
                ? "I=\"$D/../image\"; : > \"$I.empty\" && truncate -s 32M \"$I\" && mkfs.ext4 -q -F \"$I\""
                        + " && debugfs -w -R \"write $I.empty unknown\" \"$I\" >/dev/null 2>&1"
                        + " && debugfs -w -R 'set_inode_field unknown flags 0x480000' \"$I\" >/dev/null 2>&1"
                        + " && mount -o loop \"$I\" \"$D\""
                : "mount -t tmpfs -o size=4m tmpfs \"$D\"";
        ChildJvm child = ChildJvm.create().inMountNamespace(mountPoint, mount + " && cd \"$D\" && chmod 755 ."
                + " && touch f g decoy mine secret \"$(printf 'x\\377')\" \"$(printf 'x\\357\\277\\275')\" && mkdir d"
                + " && ln -s f l && ln -s missing dangling && mkfifo p && chown 65534:65534 mine && chmod 600 secret"
                + " && chattr +d f");
        if (asNobody) {
            child.asNobody();
        }
        if (locale != null) {
            child.locale(locale);
        }
        List<String> args = new ArrayList<>();
        for (String step : steps) {
            if (!args.isEmpty()) {
                args.add(";");
            }
            for (String word : step.split(" ")) {
                args.add(word.replace("$D", mountPoint.toString()));
            }
        }
        ChildJvm.Result result = child.runMain(InodeFlagsProbe.class.getName(), args.toArray(new String[0]));
        assertEquals(0, result.exitCode(), result::toString);
        List<String> lines = Arrays.asList(result.stdout().split("\n"));
        assertEquals(steps.length, lines.size(), result::toString);
        return lines;
    }

    /** The lines expected, "*" ending one where what follows may differ; every step checked. */
    private static void expect(List<String> lines, String... expected) {
        List<Executable> checks = new ArrayList<>();
        for (int i = 0; i < expected.length; i++) {
            String want = expected[i];
            String got = lines.get(i);
            int step = i + 1;
            checks.add(want.endsWith("*")
                    ? () -> assertTrue(got.startsWith(want.substring(0, want.length() - 1)), "step " + step + ": " + got + " is not " + want)
                    : () -> assertEquals(want, got, "step " + step));
        }
        assertAll(checks);
    }

    private static String extents(String fileSystem) {
        return fileSystem.equals("ext4") ? "e" : "-";
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"ext4", "tmpfs"})
    void readAndChangedAsTheOracleSeesThemAndEnforced(String fs) throws Exception {
        String e = extents(fs);
        boolean ext4 = fs.equals("ext4");
        List<String> lines = probe(fs, false, null,
                "read $D/f",
                "change $D/g NO_ATIME,NO_DUMP -",
                "lsattr -d $D/g",
                "set $D/g IMMUTABLE" + (ext4 ? ",EXTENTS" : ""),
                "lsattr -d $D/g",
                "write $D/g", "append $D/g", "delete $D/g",
                "change $D/g APPEND_ONLY IMMUTABLE",
                "write $D/g", "append $D/g",
                "change $D/g - APPEND_ONLY",
                "write $D/g",
                "read $D/decoy",
                "lsattr -d $D/f $D/g $D/decoy");
        expect(lines,
                "FLAGS [NO_DUMP" + (ext4 ? ", EXTENTS] 80040" : "] 40"),
                "FLAGS [NO_DUMP, NO_ATIME" + (ext4 ? ", EXTENTS] 800c0" : "] c0"),
                "LSATTR 0 ------dA------" + e + "------- " + dir.resolve("mnt/g"),
                "FLAGS [IMMUTABLE" + (ext4 ? ", EXTENTS] 80010" : "] 10"),
                "LSATTR 0 ----i---------" + e + "------- " + dir.resolve("mnt/g"),
                "THROWS FileSystemException - Operation not permitted",
                "THROWS FileSystemException - Operation not permitted",
                "THROWS FileSystemException - Operation not permitted",
                "FLAGS [APPEND_ONLY" + (ext4 ? ", EXTENTS] 80020" : "] 20"),
                "THROWS FileSystemException - Operation not permitted",
                "OK",
                "FLAGS [" + (ext4 ? "EXTENTS] 80000" : "] 0"),
                "OK",
                "FLAGS [" + (ext4 ? "EXTENTS] 80000" : "] 0"),
                "LSATTR 0 ------d-------" + e + "------- " + dir.resolve("mnt/f") + "|--------------" + e + "------- "
                        + dir.resolve("mnt/g") + "|--------------" + e + "------- " + dir.resolve("mnt/decoy"));
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"ext4", "tmpfs"})
    void aLinkOrASpecialFileIsRefusedAndNothingChanges(String fs) throws Exception {
        String link = "THROWS UnixFileSystemException ELOOP is a symbolic link, whose inode flags are never read or changed through it*";
        String special = "THROWS UnixFileSystemException ENOTTY is neither a regular file nor a directory*";
        List<String> lines = probe(fs, false, null,
                "read $D/l", "change $D/l IMMUTABLE -", "set $D/l -", "read $D/dangling",
                "read $D/p", "change $D/p NO_DUMP -",
                "read $D/missing", "read $D/l/x",
                "lsattr -d $D/f");
        expect(lines, link, link, link, link, special, special,
                "THROWS UnixNoSuchFileException ENOENT No such file or directory",
                "THROWS UnixFileSystemException ENOTDIR Not a directory",
                "LSATTR 0 ------d-------" + extents(fs) + "------- " + dir.resolve("mnt/f"));
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"ext4", "tmpfs"})
    void userNobodyMayChangeOnlyTheFlagsAnOwnerMay(String fs) throws Exception {
        String e = fs.equals("ext4") ? ", EXTENTS" : "";
        List<String> lines = probe(fs, true, null,
                "change $D/mine IMMUTABLE -", "change $D/mine APPEND_ONLY -",
                "change $D/mine NO_DUMP -",
                "change $D/f NO_ATIME -", "set $D/f -",
                "read $D/secret",
                "lsattr -d $D/mine $D/f");
        String eperm = "THROWS UnixAccessDeniedException EPERM Operation not permitted";
        expect(lines, eperm, eperm, "FLAGS [NO_DUMP" + e + "]*", eperm, eperm,
                "THROWS UnixAccessDeniedException EACCES Permission denied",
                "LSATTR 0 ------d-------" + extents(fs) + "------- " + dir.resolve("mnt/mine") + "|------d-------"
                        + extents(fs) + "------- " + dir.resolve("mnt/f"));
    }

    /** What each file system keeps: tmpfs refuses the flags it does not have, as chattr finds. */
    @ParameterizedTest(name = "{0} +{1}")
    @CsvSource(delimiter = '|', value = {
        "ext4 | SYNC | FLAGS [NO_DUMP, SYNC, EXTENTS] 80048",
        "ext4 | NO_TAIL_MERGE | FLAGS [NO_DUMP, NO_TAIL_MERGE, EXTENTS] 88040",
        "ext4 | NO_COPY_ON_WRITE | THROWS UnixFileSystemException EOPNOTSUPP Operation not supported",
        "tmpfs | SYNC | THROWS UnixFileSystemException EOPNOTSUPP Operation not supported",
        "tmpfs | NO_ATIME | FLAGS [NO_DUMP, NO_ATIME] c0",
        "tmpfs | COMPRESSED | THROWS UnixFileSystemException EOPNOTSUPP Operation not supported",
    })
    void aFlagTheFileSystemDoesNotKeepIsRefused(String fs, String flag, String outcome) throws Exception {
        List<String> lines = probe(fs, false, null, "change $D/f " + flag + " -", "read $D/f");
        expect(lines, outcome, outcome.startsWith("FLAGS") ? outcome : fs.equals("ext4") ? "FLAGS [NO_DUMP, EXTENTS] 80040" : "FLAGS [NO_DUMP] 40");
    }

    @Test
    void bitsNoFlagNamesAreKeptThroughEveryChange() throws Exception {
        List<String> lines = probe("ext4", false, null,
                "read $D/unknown", "change $D/unknown NO_DUMP -", "set $D/unknown IMMUTABLE", "set $D/unknown -",
                "lsattr -d $D/unknown");
        expect(lines, "FLAGS [EXTENTS] 480000", "FLAGS [NO_DUMP, EXTENTS] 480040", "FLAGS [IMMUTABLE] 400010",
                "FLAGS [] 400000", "LSATTR 0 ---------------------- " + dir.resolve("mnt/unknown"));
    }

    /** A Path from a listing reaches the file of its bytes, never the decoy of its text's bytes. */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"C.UTF-8", "C"})
    void aNameThatIsNoTextIsReachedByItsBytes(String locale) throws Exception {
        List<String> lines = probe("tmpfs", false, locale,
                "listed $D 78ff change NO_DUMP -", "listed $D 78ff read", "listed $D 78efbfbd read",
                "lsattr $D");
        String base = dir.resolve("mnt").toString();
        expect(lines, "FLAGS [NO_DUMP] 40", "FLAGS [NO_DUMP] 40", "FLAGS [] 0", "LSATTR 0 *");
        String listing = lines.get(3);
        assertAll(
                () -> assertTrue(listing.contains("|------d--------------- " + base + "/x\\xff|"), listing),
                () -> assertTrue(listing.contains("|---------------------- " + base + "/x\\xef\\xbf\\xbd|"), listing));
    }

    @Test
    void flagsThePlatformHasAreTheOnlyOnesTaken() throws Exception {
        Path file = Files.createFile(dir.resolve("file"));
        UnixInodeFlag missing = Arrays.stream(UnixInodeFlag.values()).filter(flag -> !flag.isSupported()).findFirst().orElseThrow();
        assertAll(
                () -> assertThrows(UnsupportedOperationException.class, () -> UnixFiles.setInodeFlags(file, Set.of(missing))),
                () -> assertThrows(IllegalArgumentException.class,
                        () -> UnixFiles.changeInodeFlags(file, Set.of(UnixInodeFlag.NO_DUMP), Set.of(UnixInodeFlag.NO_DUMP))),
                () -> assertTrue(UnixInodeFlag.supported().contains(UnixInodeFlag.IMMUTABLE)),
                () -> assertEquals(0, new UnixInodeFlags(UnixFiles.rawInodeFlags(file).bits()).unknownBits() & UnixInodeFlag.IMMUTABLE.bit()));
    }
}
