package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.TreeMap;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The command run as a process on names typed as bytes, side by side with GNU coreutils 9.1 on
 * identical fixtures, in the three kinds of locale: UTF-8, C, and a multibyte codeset that is
 * not UTF-8. Each fixture holds every name of the table, so that each is the decoy of the
 * others: a name the JVM reads lossily ({@code x\377} becomes {@code x\uFFFD}) must never act
 * on the file the lossy text names ({@code x\357\277\275}). The bytes typed being known, the
 * command does with them what GNU does, whatever the locale makes of them.
 */
class TypedNamesTest {

    /** The names of every fixture, as bash's $'...' writes them, with their bytes. */
    private static final String[][] NAMES = {
        {"$'x\\377'", "78ff"},                    // no text in UTF-8 nor in C
        {"$'x\\357\\277\\275'", "78efbfbd"},     // x and U+FFFD in UTF-8: what the JVM makes of x\377
        {"$'\\303\\251'", "c3a9"},                // é in UTF-8, two other characters in GB18030
        {"$'\\376\\121'", "fe51"},                // a GB18030 character whose table differs between glibc and the JDK
        {"$'\\225\\062\\220\\061'", "95329031"},  // a four-byte GB18030 character
        {"plain", "706c61696e"},
    };

    private static final String[] LOCALES = {"C.UTF-8", "C", "zh_CN.GB18030"};

    @TempDir Path dir;

    static Stream<Arguments> namesInLocales() {
        List<Arguments> cases = new ArrayList<>();
        for (String locale : LOCALES) {
            for (String[] name : NAMES) {
                for (String command : new String[] {"rm", "rm -f", "chmod 700", "chown 65534", "ln -sf plain"}) {
                    cases.add(Arguments.of(locale, command, name[0]));
                }
            }
        }
        return cases.stream();
    }

    /**
     * Runs script in bash in locale, in directory, and answers status, out and err; in the
     * script, {@code ventrix} is the command as a process of the test's JVM, library and class
     * path, with -Xcheck:jni.
     */
    static Gnu.Run bash(String locale, Path directory, String script) {
        String function = "ventrix() { \"$VENTRIX_JAVA\" -Xcheck:jni -Dcom.kel.io.file.library=\"$VENTRIX_LIBRARY\""
                + " -cp \"$VENTRIX_CLASSPATH\" " + Ventrix.class.getName() + " \"$@\"; }\n";
        ProcessBuilder builder = new ProcessBuilder("bash", "-c", function + "cd \"$1\" && " + script, "bash",
                directory.toString());
        builder.environment().put("LC_ALL", locale);
        builder.environment().put("VENTRIX_JAVA", System.getenv().getOrDefault("VENTRIX_TEST_JAVA", "java"));
        builder.environment().put("VENTRIX_LIBRARY", ChildJvm.library());
        builder.environment().put("VENTRIX_CLASSPATH",
                System.getenv().getOrDefault("VENTRIX_TEST_CLASSPATH", System.getProperty("java.class.path")));
        ChildJvm.Finished finished = ChildJvm.finish(builder);
        return new Gnu.Run(finished.exitCode(), new String(finished.stdout(), StandardCharsets.ISO_8859_1),
                new String(finished.stderr(), StandardCharsets.ISO_8859_1));
    }

    /**
     * Runs script as {@link #bash} does, in a private mount namespace of its own ({@code unshare -m}),
     * where the mounts it makes vanish with it; {@code ventrix} is there too.
     */
    static Gnu.Run bashInMountNamespace(String locale, Path directory, String script) {
        return bash(locale, directory, "export -f ventrix; unshare -m bash -c "
                + com.kel.io.file.testing.Fixtures.shellQuoted(script));
    }

    /** A fixture directory holding a file of every name, mode 600, with "data" in it. */
    private Path fixture(String label) throws IOException {
        Path fixture = Files.createDirectory(dir.resolve(label));
        StringBuilder script = new StringBuilder();
        for (String[] name : NAMES) {
            script.append("printf data > ").append(name[0]).append(" && chmod 600 ").append(name[0]).append(" && ");
        }
        assertEquals(0, bash("C", fixture, script + "true").status);
        return fixture;
    }

    /** Every entry of a directory: its name's bytes in hex, its kind, mode and owner. */
    static TreeMap<String, String> listing(Path directory) throws IOException {
        Gnu.Run list = bash("C", directory, "for f in * .[!.]*; do [ -e \"$f\" ] || [ -L \"$f\" ] || continue; "
                + "printf '%s' \"$f\" | od -An -tx1 | tr -d ' \\n'; stat -c ' %F %a %u' -- \"$f\"; done");
        TreeMap<String, String> entries = new TreeMap<>();
        for (String line : list.out.split("\n")) {
            if (!line.isEmpty()) {
                entries.put(line.substring(0, line.indexOf(' ')), line.substring(line.indexOf(' ') + 1));
            }
        }
        return entries;
    }

    @ParameterizedTest(name = "{0}: {1} {2}")
    @MethodSource("namesInLocales")
    void anOperandActsOnTheFileTyped(String locale, String command, String name) throws IOException {
        if (command.startsWith("chown")) {
            Privileges.assumeRoot("chown to another user");
        }
        Path ours = fixture("ours");
        Path gnu = fixture("gnu");
        Gnu.Run ourRun = bash(locale, ours, "ventrix " + command + " " + name);
        Gnu.Run gnuRun = bash(locale, gnu, command + " " + name);
        assertTrue(!ourRun.err.contains("cannot name"), ourRun::toString);
        assertEquals(listing(gnu), listing(ours), () -> "ours " + ourRun + "\nGNU " + gnuRun);
        assertEquals(gnuRun.status, ourRun.status, () -> "ours " + ourRun + "\nGNU " + gnuRun);
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"C.UTF-8", "C", "zh_CN.GB18030"})
    void aNameNoTextCanCrossIntoIsActedOnAsTyped(String locale) throws IOException {
        Path fixture = fixture("typed");
        Gnu.Run run = bash(locale, fixture, "ventrix rm -f $'x\\377' plain");
        assertEquals(0, run.status, run::toString);
        assertEquals("", run.err);
        TreeMap<String, String> left = listing(fixture);
        assertTrue(!left.containsKey("78ff") && left.containsKey("78efbfbd") && !left.containsKey("706c61696e"),
                left::toString);
    }

    /** A tree t/sub holding every name, for the walks. */
    private Path tree(String label) throws IOException {
        Path top = Files.createDirectory(dir.resolve(label));
        Path sub = Files.createDirectories(top.resolve("t").resolve("sub"));
        StringBuilder script = new StringBuilder();
        for (String[] name : NAMES) {
            script.append("printf data > ").append(name[0]).append(" && chmod 600 ").append(name[0]).append(" && ");
        }
        assertEquals(0, bash("C", sub, script + "true").status);
        return top;
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"C.UTF-8", "C", "zh_CN.GB18030"})
    void aWalkChangesEveryNameExactlyOnceAsGnuDoes(String locale) throws IOException {
        Path ours = tree("ours");
        Path gnu = tree("gnu");
        Gnu.Run ourRun = bash(locale, ours, "ventrix chmod -Rv 751 t");
        Gnu.Run gnuRun = bash(locale, gnu, "chmod -Rv 751 t");
        assertEquals(0, ourRun.status, ourRun::toString);
        assertEquals(gnuRun.status, ourRun.status);
        assertEquals(listing(gnu.resolve("t/sub")), listing(ours.resolve("t/sub")));
        for (String[] name : NAMES) {
            assertEquals("regular file 751 0", listing(ours.resolve("t/sub")).get(name[1]), name[0]);
        }
        // One line for each file met: t, t/sub, and each name once.
        assertEquals(2 + NAMES.length, ourRun.out.split("\n").length, ourRun::toString);
        assertEquals(gnuRun.out.split("\n").length, ourRun.out.split("\n").length, () -> ourRun + "\n" + gnuRun);
        if (Privileges.isRoot()) {
            Gnu.Run chown = bash(locale, ours, "ventrix chown -R 65534:65534 t");
            assertEquals(0, chown.status, chown::toString);
            for (String[] name : NAMES) {
                assertTrue(listing(ours.resolve("t/sub")).get(name[1]).endsWith(" 65534"), name[0]);
            }
        }
    }

    @org.junit.jupiter.api.Test
    void quotingIsGnus() {
        String[][] cases = {
            {"plain", "'plain'"}, {"a b", "'a b'"}, {"it's", "\"it's\""}, {"a'b$c", "'a'\\''b$c'"},
            {"t\tab", "'t'$'\\t''ab'"}, {"n\nl", "'n'$'\\n''l'"}, {"", "''"}, {"$x", "'$x'"},
        };
        for (String[] c : cases) {
            assertEquals(c[1], Names.quote(c[0].getBytes(StandardCharsets.UTF_8)), c[0]);
        }
        assertEquals("'x'$'\\377\\376''y'", Names.quote(HexFormat.of().parseHex("78fffe79")));
        assertEquals("''$'\\377'", Names.quote(new byte[] {(byte) 0xff}));
    }
}
