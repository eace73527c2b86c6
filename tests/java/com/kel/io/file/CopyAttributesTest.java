package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.exception.UnixIncompleteCopyException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The copy of a file's metadata against {@code cp -a} as the oracle: the copy {@code cp -a} makes
 * and the target given the source's metadata show the same status (but the change time) and the
 * same extended attributes, ACLs and capabilities, to getfattr and stat, as root and as another
 * user. {@code cp -a} keeps no inode flags: for those e2fsprogs' lsattr is the oracle, on ext4
 * and tmpfs mounted in a private mount namespace.
 */
class CopyAttributesTest {

    /** Times the fixtures get; the access time lies ahead, so that no read of the source moves it. */
    private static final String TIMES = "touch -h -a -d '2031-02-03 04:05:06.123456789' \"$S\""
            + " && touch -h -m -d '2002-03-04 05:06:07.987654321' \"$S\"";

    /**
     * What a file's metadata shows: type and mode, owner, group, access and modification times to
     * the nanosecond, and every extended attribute in every namespace, of path itself.
     */
    static String facts(Path path) throws IOException {
        return ExtendedAttributesTest.sh("stat -c '%f %u %g %x %y' \"$1\" && getfattr --absolute-names -h -d -m - -e hex \"$1\""
                + " | sed '/^# file/d'", path);
    }

    /**
     * A case: the shell commands that make the source $S, those that make the bare target $T, the
     * oracle's options, and whether the copy is of a link itself.
     */
    private record Case(String what, String source, String target, String cp, boolean noFollow) {}

    private static final List<Case> CASES = List.of(
            new Case("set-user-ID executable with a capability, an ACL and attributes in every namespace",
                    "touch \"$S\" && chown 1234:2345 \"$S\" && setcap cap_net_raw+ep \"$S\" && setfacl -m u:65534:rw \"$S\""
                            + " && chmod 4755 \"$S\" && setfattr -n user.a -v 1 \"$S\" && setfattr -n trusted.t -v 0x00ff \"$S\"",
                    "touch \"$T\"", "-a", false),
            new Case("set-group-ID sticky directory with a default ACL",
                    "mkdir \"$S\" && chown 1234:2345 \"$S\" && chmod 3775 \"$S\" && setfacl -d -m u:65534:rwx \"$S\""
                            + " && setfattr -n user.d -v x \"$S\"",
                    "mkdir \"$T\"", "-a", false),
            new Case("symbolic link, its own owner, attributes and times",
                    "ln -s nowhere \"$S\" && chown -h 1234:2345 \"$S\" && setfattr -h -n trusted.l -v 1 \"$S\"",
                    "ln -s elsewhere \"$T\"", "-a", true),
            new Case("FIFO with an ACL and a trusted. attribute",
                    "mkfifo \"$S\" && chown 1234:2345 \"$S\" && setfacl -m g:65534:r \"$S\" && chmod 1640 \"$S\""
                            + " && setfattr -n trusted.f -v 2 \"$S\"",
                    "mkfifo \"$T\"", "-a", false),
            new Case("a link followed at both ends",
                    "touch \"$S.real\" && ln -s \"$S.real\" \"$S\" && chown 1234:2345 \"$S.real\" && chmod 2750 \"$S.real\""
                            + " && setfattr -n user.r -v 1 \"$S.real\" && S=\"$S.real\"",
                    "touch \"$T.real\" && ln -s \"$T.real\" \"$T\"", "-aL", false),
            new Case("an existing target with an ACL the source lacks, and its own attribute",
                    "touch \"$S\" && chmod 640 \"$S\" && setfattr -n user.s -v 1 \"$S\"",
                    "touch \"$T\" && setfacl -m u:65534:rwx \"$T\" && setfattr -n user.s -v old \"$T\"", "-a", false));

    @Test
    void asRootEveryPartIsCopiedAsCpKeepsIt(@TempDir Path dir) throws IOException {
        Privileges.assumeRoot("files of other owners, trusted. attributes, capabilities");
        for (Case c : CASES) {
            Path base = Files.createDirectory(dir.resolve("case" + CASES.indexOf(c)));
            Path source = base.resolve("source");
            Path target = base.resolve("target");
            Path oracle = base.resolve("oracle");
            Fixtures.file(base, "decoy", 0644);
            ExtendedAttributesTest.sh("S=$1; T=$2; " + c.source() + " && " + TIMES + " && " + c.target(), source, target);
            String decoy = facts(base.resolve("decoy"));
            LinkOption[] options = c.noFollow() ? new LinkOption[] {LinkOption.NOFOLLOW_LINKS} : new LinkOption[0];
            UnixCopyReport report = UnixFiles.copyAttributes(source, target, options);
            // cp reads the source after the copy above: a read moves no time the copy could see.
            ExtendedAttributesTest.sh("cp " + c.cp() + " \"$1\" \"$2\"", source, oracle);
            assertEquals(List.of(), report.failures(), c.what());
            Path copied = c.noFollow() ? target : target.toRealPath();
            Path made = c.noFollow() || c.cp().equals("-a") ? oracle : oracle.toRealPath();
            assertEquals(facts(made), facts(copied), c.what());
            assertEquals(decoy, facts(base.resolve("decoy")), c.what() + ": the decoy");
        }
    }

    @Test
    void anotherUserGetsWhatTheKernelLetsThemAndTheRestIsReported(@TempDir Path dir) throws IOException {
        Privileges.assumeRoot("another user");
        Fixtures.openToAll(dir);
        Path source = dir.resolve("source");
        Path target = dir.resolve("target");
        Path oracle = dir.resolve("oracle");
        ExtendedAttributesTest.sh("S=$1; touch \"$S\" && setcap cap_net_raw+ep \"$S\" && setfacl -m u:65534:rw \"$S\""
                + " && chmod 4755 \"$S\" && setfattr -n user.a -v 1 \"$S\" && " + TIMES
                + " && setpriv --reuid=65534 --regid=65534 --clear-groups touch \"$2\"", source, target);
        ChildJvm.Result run = ChildJvm.create().asNobody().runMain(MetadataProbe.class.getName(),
                "copy", source.toString(), target.toString());
        ExtendedAttributesTest.sh("setpriv --reuid=65534 --regid=65534 --clear-groups cp -a \"$1\" \"$2\"", source, oracle);
        assertEquals("OWNER||EPERM;GROUP||EPERM;MODE||EPERM;EXTENDED_ATTRIBUTE|security.capability|EPERM\n",
                run.stdout(), run::toString);
        assertEquals(facts(oracle).replace(oracle.toString(), "X"), facts(target).replace(target.toString(), "X"),
                "no set-user-ID bit without the owner, no capability, the rest as cp -a keeps it");
    }

    /**
     * Runs {@link InodeFlagsProbe}'s steps in a private mount namespace where {@code $D/e} is an
     * ext4 file system and {@code $D/t} a tmpfs, both holding {@code plain} (no-dump, no-atime),
     * {@code locked} (immutable, no-dump), {@code synced} (synchronous writes, which tmpfs does
     * not keep), {@code bare} (none), directory {@code dir} (no-dump), link {@code link} and
     * FIFO {@code fifo}, each given the fixtures' times, and the targets {@code to-*} of each
     * kind, owned by 65534, beside a decoy. $D is replaced in the steps.
     */
    private List<String> flagProbe(Path dir, boolean asNobody, String... steps) throws IOException {
        Privileges.assumeRoot("mounts in a private mount namespace");
        Path mountPoint = Files.createDirectories(dir.resolve("mnt"));
        Fixtures.openToAll(dir);
        String make = " && touch plain locked synced bare decoy to-plain to-locked to-synced to-bare"
                + " && mkdir dir to-dir && ln -s plain link && ln -s bare to-link && mkfifo fifo to-fifo"
                + " && chown -h 65534:65534 to-* && for S in plain locked synced bare dir link fifo; do " + TIMES + "; done"
                + " && chattr +dA plain && chattr +d dir && chattr +d decoy";
        ChildJvm child = ChildJvm.create().inMountNamespace(mountPoint,
                "mkdir \"$D/e\" \"$D/t\" && I=\"$D/../image\" && truncate -s 32M \"$I\" && mkfs.ext4 -q -F \"$I\""
                        + " && mount -o loop \"$I\" \"$D/e\" && mount -t tmpfs -o size=4m tmpfs \"$D/t\""
                        + " && for F in e t; do cd \"$D/$F\" && chmod 755 ." + make
                        + " && if [ $F = e ]; then chattr +S synced; fi && chattr +id locked || exit 1; done");
        if (asNobody) {
            child.asNobody();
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
        List<String> lines = List.of(result.stdout().split("\n"));
        assertEquals(steps.length, lines.size(), result::toString);
        return lines.stream().map(line -> line.replace(mountPoint.toString(), "$D")).toList();
    }

    @Test
    void inodeFlagsAreCopiedLastAsLsattrSeesThem(@TempDir Path dir) throws IOException {
        List<String> lines = flagProbe(dir, false,
                "copy $D/e/plain $D/e/to-plain", "copy $D/e/plain $D/t/to-plain",
                "copy $D/e/locked $D/t/to-locked", "copy $D/t/locked $D/e/to-locked",
                "copy $D/t/dir $D/e/to-dir", "copy $D/e/bare $D/t/to-bare",
                "copy $D/e/synced $D/t/to-synced", "copy $D/e/synced $D/e/to-synced",
                "copy $D/e/link $D/e/to-link nofollow", "copy $D/e/link $D/e/to-link", "copy $D/t/fifo $D/t/to-fifo",
                "lsattr -d $D/e/bare $D/e/to-plain $D/t/to-plain $D/t/to-locked $D/e/to-locked $D/e/to-dir $D/t/to-bare"
                        + " $D/t/to-synced $D/e/to-synced $D/e/decoy $D/t/decoy",
                "write $D/t/to-locked");
        // The times are set before the immutable flag: a locked target refuses them after it.
        // Extents are ext4's own, never copied to tmpfs; tmpfs keeps no synchronous-write flag.
        // Links followed, plain's flags reach bare, which to-link leads to.
        assertEquals(List.of("complete", "complete", "complete", "complete", "complete", "complete",
                "INODE_FLAGS||EOPNOTSUPP", "complete", "complete", "complete", "complete",
                "LSATTR 0 ------dA------e------- $D/e/bare"
                        + "|------dA------e------- $D/e/to-plain"
                        + "|------dA-------------- $D/t/to-plain"
                        + "|----i-d--------------- $D/t/to-locked"
                        + "|----i-d-------e------- $D/e/to-locked"
                        + "|------d-------e------- $D/e/to-dir"
                        + "|---------------------- $D/t/to-bare"
                        + "|---------------------- $D/t/to-synced"
                        + "|--S-----------e------- $D/e/to-synced"
                        + "|------d-------e------- $D/e/decoy"
                        + "|------d--------------- $D/t/decoy",
                "THROWS FileSystemException - Operation not permitted"), lines);
    }

    @Test
    void anotherUserGetsTheFlagsAnOwnerMaySetAndTheImmutableOneIsReported(@TempDir Path dir) throws IOException {
        List<String> lines = flagProbe(dir, true,
                "copy $D/e/locked $D/e/to-locked", "copy $D/t/plain $D/t/to-plain",
                "lsattr -d $D/e/to-locked $D/t/to-plain $D/e/decoy");
        assertEquals(List.of("OWNER||EPERM;GROUP||EPERM;INODE_FLAGS||EPERM", "OWNER||EPERM;GROUP||EPERM",
                "LSATTR 0 ------d-------e------- $D/e/to-locked"
                        + "|------dA-------------- $D/t/to-plain"
                        + "|------d-------e------- $D/e/decoy"), lines);
    }

    @Test
    void allOrNothingRaisesEveryFailure(@TempDir Path dir) throws IOException {
        Path source = Fixtures.file(dir, "source", 0644);
        ExtendedAttributesTest.sh("setfattr -n user.a -v 1 \"$1\" && setfattr -n user.b -v 2 \"$1\" && mkfifo \"$2\"",
                source, dir.resolve("fifo"));
        UnixCopyReport report = UnixFiles.copyAttributes(source, dir.resolve("fifo"));
        assertEquals(List.of(UnixCopiedAttribute.EXTENDED_ATTRIBUTE, UnixCopiedAttribute.EXTENDED_ATTRIBUTE),
                report.failures().stream().map(UnixCopyFailure::attribute).toList(), "a FIFO takes no user. attribute");
        assertTrue(report.failures().stream().allMatch(f -> f.errnoName().equals("EPERM")), report.toString());
        UnixIncompleteCopyException all = assertThrows(UnixIncompleteCopyException.class, report::throwIfIncomplete);
        assertEquals(report.failures(), all.failures());
        assertEquals(source.toString(), all.getFile());
        assertEquals(dir.resolve("fifo").toString(), all.getOtherFile());
        assertTrue(all.getReason().contains("extended attribute user.a: EPERM (Operation not permitted)"), all.getReason());
        assertTrue(all.getReason().contains("user.b"), all.getReason());
        assertEquals("644", Integer.toOctalString(Fixtures.mode(dir.resolve("fifo"))), "the other parts copied");
    }

    @Test
    void pathsAndNamesOfAnyBytesReachTheirOwnFiles(@TempDir Path dir) throws IOException {
        ExtendedAttributesTest.sh("cd \"$1\" && for n in s t; do touch \"$(printf \"$n\\377\")\" \"$(printf \"$n\\357\\277\\275\")\"; done"
                + " && setfattr -n \"$(printf 'user.\\377')\" -v v \"$(printf 's\\377')\" && chmod 600 \"$(printf 's\\377')\"", dir);
        Path source = null;
        Path target = null;
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path entry : entries) {
                byte[] name = UnixFiles.bytesOf(entry.getFileName());
                if (name.length == 2) {
                    source = name[0] == 's' ? entry : source;
                    target = name[0] == 't' ? entry : target;
                }
            }
        }
        assertEquals(List.of(), UnixFiles.copyAttributes(source, target).failures());
        String odd = "cd \"$1\" && stat -c %a \"$(printf \"$2\")\" && getfattr -d -e hex \"$(printf \"$2\")\" | tail -n +2 | od -An -tx1";
        assertEquals(ExtendedAttributesTest.sh(odd, dir, "s\\377"), ExtendedAttributesTest.sh(odd, dir, "t\\377"));
        assertEquals("644\n", ExtendedAttributesTest.sh(odd, dir, "t\\357\\277\\275"), "the decoy keeps its own");
    }
}
