package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** {@code ventrix mkfifo} side by side with GNU mkfifo, under several umasks. */
class MkfifoCommandTest {

    /** The options of each case; the FIFO's name follows them. */
    private static final List<List<String>> CASES = List.of(
            List.of(),
            List.of("-m", "600"),
            List.of("-m0640"),
            List.of("--mode=a=rw"),
            List.of("-m", "u=rwx,g=r"),
            List.of("-m", "+x"),
            List.of("-m", "go-w"),
            List.of("-m", "0"));

    @TempDir Path dir;

    /** Main class of a child JVM: runs the ventrix command once per ";"-separated argument list. */
    public static final class Runs {
        private Runs() {}

        public static void main(String[] args) {
            List<String> command = new ArrayList<>();
            for (String arg : args) {
                if (arg.equals(";")) {
                    run(command);
                } else {
                    command.add(arg);
                }
            }
            run(command);
        }

        private static void run(List<String> command) {
            PrintStream out = System.out;
            out.println("STATUS " + Ventrix.run(command.toArray(new String[0]), out, System.err));
            command.clear();
        }
    }

    @ParameterizedTest(name = "umask {0}")
    @ValueSource(strings = {"000", "022", "077"})
    void makesTheFifosGnuMkfifoMakes(String umask) throws Exception {
        Path gnu = Files.createDirectory(dir.resolve("gnu"));
        Path ours = Files.createDirectory(dir.resolve("ventrix"));
        List<String> arguments = new ArrayList<>();
        List<Executable> checks = new ArrayList<>();
        for (int i = 0; i < CASES.size(); i++) {
            List<String> options = CASES.get(i);
            List<String> command = new ArrayList<>(List.of("sh", "-c", "umask $0 && exec \"$@\"", umask, "mkfifo"));
            command.addAll(options);
            command.add(gnu.resolve("fifo-" + i).toString());
            Gnu.Run run = Gnu.run(command.toArray(new String[0]));
            checks.add(() -> assertEquals(0, run.status, run::toString));
            if (!arguments.isEmpty()) {
                arguments.add(";");
            }
            arguments.add("mkfifo");
            arguments.addAll(options);
            arguments.add(ours.resolve("fifo-" + i).toString());
        }
        String output = runVentrix(umask, arguments);
        checks.add(() -> assertEquals("STATUS 0\n".repeat(CASES.size()), output));
        for (int i = 0; i < CASES.size(); i++) {
            Path theirs = gnu.resolve("fifo-" + i);
            Path mine = ours.resolve("fifo-" + i);
            List<String> options = CASES.get(i);
            checks.add(() -> {
                assertTrue(Files.readAttributes(mine, java.nio.file.attribute.PosixFileAttributes.class,
                        LinkOption.NOFOLLOW_LINKS).isOther(), mine + " is a FIFO");
                assertEquals(Integer.toOctalString(Gnu.mode(theirs)), Integer.toOctalString(Gnu.mode(mine)),
                        options.toString());
            });
        }
        assertAll(checks);
    }

    @Test
    void refusesAnExistingNameAndModesBeyondThePermissionBits() throws Exception {
        Path existing = Files.writeString(dir.resolve("existing"), "kept");
        Path fresh = dir.resolve("fresh");
        CommandRun refused = new CommandRun("mkfifo", existing.toString(), fresh.toString());
        CommandRun special = new CommandRun("mkfifo", "-m", "4755", dir.resolve("special").toString());
        CommandRun invalid = new CommandRun("mkfifo", "-m", "u+q", dir.resolve("invalid").toString());
        CommandRun missing = new CommandRun("mkfifo", "-m");
        assertAll(
                () -> assertEquals(1, refused.status, refused::toString),
                () -> assertTrue(refused.err.startsWith("ventrix: '" + existing + "': File exists"), refused::toString),
                () -> assertEquals("kept", Files.readString(existing)),
                () -> assertTrue(Files.exists(fresh, LinkOption.NOFOLLOW_LINKS), "the next name is still made"),
                () -> assertEquals(1, special.status, special::toString),
                () -> assertTrue(special.err.contains("mode must specify only file permission bits"), special::toString),
                () -> assertEquals(1, invalid.status, invalid::toString),
                () -> assertTrue(invalid.err.contains("invalid mode 'u+q'"), invalid::toString),
                () -> assertEquals(1, missing.status, missing::toString),
                () -> assertEquals(List.of("existing", "fresh"), Arrays.asList(dir.toFile().list()).stream().sorted()
                        .collect(java.util.stream.Collectors.toList())));
    }

    /** Runs the ventrix command lists in one child JVM under the umask; what it printed. */
    private static String runVentrix(String umask, List<String> arguments) {
        List<String> command = new ArrayList<>(List.of("sh", "-c", "umask $0 && exec \"$@\"", umask,
                System.getenv().getOrDefault("VENTRIX_TEST_JAVA", "java"), "-Xcheck:jni",
                "-Dcom.kel.io.file.library=" + ChildJvm.library(), "-cp",
                System.getenv().getOrDefault("VENTRIX_TEST_CLASSPATH", System.getProperty("java.class.path")),
                Runs.class.getName()));
        command.addAll(arguments);
        ChildJvm.Finished finished = ChildJvm.finish(new ProcessBuilder(command));
        assertEquals(0, finished.exitCode(), () -> new String(finished.stderr(), StandardCharsets.UTF_8));
        return new String(finished.stdout(), StandardCharsets.UTF_8);
    }
}
