package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.UnixVentrix;
import com.kel.io.file.testing.ChildJvm;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class DfCommandTest {

    @TempDir Path dir;


    @Test
    void humanReadableFiguresRoundUpInPowersOf1024() {
        Object[][] cases = {
            {0L, "0"}, {1L, "1"}, {1023L, "1023"}, {1024L, "1.0K"}, {1025L, "1.1K"}, {1536L, "1.5K"},
            {10239L, "10K"}, {10240L, "10K"}, {10241L, "11K"}, {1048575L, "1.0M"}, {1048576L, "1.0M"},
            {(1L << 30) * 252, "252G"}, {(1L << 30) * 1023 + 1, "1.0T"}, {Long.MAX_VALUE, "8.0E"},
        };
        for (Object[] c : cases) {
            assertEquals(c[1], DfCommand.humanReadable((Long) c[0]), String.valueOf(c[0]));
        }
    }

    @Test
    void usePercentRoundsUpAndIsADashWithoutSize() {
        assertEquals("0%", DfCommand.usePercent(0, 100));
        assertEquals("13%", DfCommand.usePercent(1 << 20, 8 << 20));
        assertEquals("1%", DfCommand.usePercent(1, Long.MAX_VALUE));
        assertEquals("100%", DfCommand.usePercent(Long.MAX_VALUE, Long.MAX_VALUE));
        assertEquals("-", DfCommand.usePercent(0, 0));
    }

    @Test
    void withoutPathsListsEveryMountedFileSystemInTheTablesOrder() throws Exception {
        CommandRun run = new CommandRun("df");
        assertEquals(0, run.status, run.err);
        String[] lines = run.out.split("\n");
        int mountColumn = lines[0].indexOf("Mounted on");
        assertTrue(lines[0].matches(" *Size +Used +Free Use% Mounted on"), lines[0]);
        List<String> shown = new ArrayList<>();
        for (String line : Arrays.asList(lines).subList(1, lines.length)) {
            assertTrue(line.substring(0, mountColumn).matches(" *\\d+ +\\d+ +\\d+ +(\\d+%|-) "), line);
            shown.add(line.substring(mountColumn));
        }
        assertEquals(Arrays.asList(UnixVentrix.getMountedFileSystems()), shown);
    }

    /** Runs the command in a child with a private 8 MiB tmpfs at dir/mnt holding one MiB. */
    private ChildJvm.Result dfInPrivateFileSystem(Path mountPoint, String... args) {
        String[] command = new String[args.length + 1];
        command[0] = "df";
        System.arraycopy(args, 0, command, 1, args.length);
        return ChildJvm.create()
                .inMountNamespace(mountPoint, "mount -t tmpfs -o size=8m tmpfs \"$D\" && "
                        + "head -c 1048576 /dev/zero > \"$D/data\"")
                .runMain(Ventrix.class.getName(), command);
    }

    @Test
    void showsTheFileSystemHoldingEachPath() throws Exception {
        Path mountPoint = Files.createDirectory(dir.resolve("mnt"));
        ChildJvm.Result bytes = dfInPrivateFileSystem(mountPoint, mountPoint.resolve("data").toString());
        assertEquals(0, bytes.exitCode(), bytes::toString);
        assertEquals("   Size    Used    Free Use% Mounted on\n"
                + "8388608 1048576 7340032  13% " + mountPoint + "\n", bytes.stdout());

        ChildJvm.Result human = dfInPrivateFileSystem(mountPoint, "-h", mountPoint.toString(), "/");
        assertEquals(0, human.exitCode(), human::toString);
        String[] lines = human.stdout().split("\n");
        assertEquals(3, lines.length, human::toString);
        assertEquals("8.0M 1.0M 7.0M  13% " + mountPoint, lines[1].trim());
        assertTrue(lines[2].endsWith("% /"), lines[2]);
    }

    @Test
    void reportsAPathItCannotQueryAndGoesOn() {
        String missing = dir.resolve("missing").toString();
        // After "--" (or the first path) every argument is a path.
        CommandRun run = new CommandRun("df", "--", "-h", missing, dir.toString());
        assertEquals(1, run.status);
        assertEquals(2, run.out.split("\n").length, run.out);
        assertEquals("ventrix df: -h: [ERRNO: 002] MSG: The path does not exist on the system or the path was too "
                + "long. : The file referenced by this object does not appear to reside on disk.\n"
                + "ventrix df: " + missing + ": [ERRNO: 002] MSG: The path does not exist on the system or the "
                + "path was too long. : The file referenced by this object does not appear to reside on disk.\n",
                run.err);
    }

    @Test
    void refusesAnUnknownOption() {
        CommandRun run = new CommandRun("df", "-x", dir.toString());
        assertEquals(2, run.status);
        assertEquals("", run.out);
        assertEquals("ventrix df: unknown option '-x'\nusage: ventrix df [-h] [PATH...]\n", run.err);
    }
}
