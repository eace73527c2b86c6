package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Every subcommand hands the system the bytes typed, side by side with GNU coreutils 9.1 on twin
 * fixtures, under C.UTF-8, C and zh_CN.GB18030: a trailing slash keeps its meaning (a directory,
 * or nothing), UTF-8 names work under C, a link's text is resolved and printed as its bytes, a
 * taken name is reported, and a format's bytes go out as they are (under zh_CN, where coreutils
 * translates its words, the exit status and the files are compared). Each fixture holds a decoy
 * beside each name the JVM could read lossily: {@code x\357\277\275} (U+FFFD's bytes) beside
 * {@code x\377}. Where the bytes typed are known, every subcommand acts on exactly them, in any
 * locale; where they cannot be learnt, an operand that may have lost bytes is refused.
 */
class BytesOperandsTest {

    /**
     * The fixture, made by bash in the C locale: a file, a directory and a link to it, a dangling
     * link, UTF-8 names, a link {@code l} to {@code x\377/y} where only the decoy directory
     * {@code x\357\277\275} has a {@code y} (a link to /etc), and {@code t} modified half a
     * second before the epoch.
     */
    private static final String FIXTURE = "touch file && mkdir d && ln -s d ld && ln -s nowhere dang"
            + " && touch $'f\\303\\251' && mkdir $'d\\303\\251' && mkdir $'x\\377' $'x\\357\\277\\275'"
            + " && ln -s /etc $'x\\357\\277\\275/y' && ln -s $'x\\377/y' l && touch $'p\\357\\277\\275'"
            + " && touch -d @-0.5 t";

    /** The commands run in each fixture (as GNU's tool, and as ventrix's subcommand). */
    private static final String[] COMMANDS = {
        "stat -c %F:%n file/",
        "stat -c %F:%n ld/ ld",
        "stat -c %F:%n:%s $'f\\303\\251' $'d\\303\\251/'",
        "stat -c %N l",
        "stat -c $'\\303\\251 %n \\377' file",
        "stat --printf '\\377\\777\\xff\\e|%.Y|%+.3Y|% .3Y|%020.3Y|%-12.2Y|%.0Y|%Y|%Hn|a%' t",
        "stat -c 'a%' t",
        "mkfifo new/",
        "mkfifo $'p\\303\\251'",
        "ln -s x file/",
        "ln -s x dang/",
        "ln -s x new/",
        "ln -sv x $'d\\303\\251'",
        "ln -sf x file/",
        "readlink l",
        "readlink -f l",
        "readlink -e l",
        "readlink -m l/z",
        "readlink -f $'d\\303\\251'",
        "rm $'f\\303\\251'",
        "rm ld/",
        "chmod 700 $'d\\303\\251/'",
        "mkfifo -m -w q",
        "mkfifo --mode -w q",
        "chmod -c --reference=ld file",
        "chown -c 65534 file",
        "chown -c --reference=/ file",
        "chgrp -c --reference=/ file",
        "chmod --reference=nowhere file",
    };

    @TempDir Path dir;

    static Stream<Arguments> commandsInLocales() {
        List<Arguments> cases = new ArrayList<>();
        for (String locale : new String[] {"C.UTF-8", "C", "zh_CN.GB18030"}) {
            for (String command : COMMANDS) {
                cases.add(Arguments.of(locale, command));
            }
        }
        return cases.stream();
    }

    /** Every entry below directory: its path's bytes, type, mode and a link's text, one a line. */
    private static String listing(Path directory) {
        Gnu.Run list = TypedNamesTest.bash("C", directory, "find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r f;"
                + " do printf '%s' \"$f\" | od -An -tx1 | tr -d ' \\n'; stat -c ' %F %a' -- \"$f\";"
                + " if [ -L \"$f\" ]; then readlink -- \"$f\" | od -An -tx1; fi; done");
        assertEquals(0, list.status, list::toString);
        return list.out;
    }

    private Path fixture(String label) throws IOException {
        Path fixture = Files.createDirectory(dir.resolve(label));
        Gnu.Run made = TypedNamesTest.bash("C", fixture, FIXTURE);
        assertEquals(0, made.status, made::toString);
        return fixture;
    }

    @ParameterizedTest(name = "{0}: {1}")
    @MethodSource("commandsInLocales")
    void aCommandDoesWithTheBytesTypedWhatGnuDoes(String locale, String command) throws IOException {
        Path ours = fixture("ours");
        Path gnu = fixture("gnu");
        Gnu.Run ourRun = TypedNamesTest.bash(locale, ours, "ventrix " + command);
        Gnu.Run gnuRun = TypedNamesTest.bash(locale, gnu, command);
        String both = "ours " + ourRun + "\nGNU " + gnuRun;
        assertEquals(gnuRun.status, ourRun.status, both);
        // Absolute paths name each run's own fixture. Under zh_CN coreutils translates its words
        // (stat's %F, chown -c's lines): there the outcome and the files are compared.
        if (!locale.startsWith("zh")) {
            assertEquals(gnuRun.out, ourRun.out.replace(ours.toString(), gnu.toString()), both);
        }
        assertEquals(listing(gnu), listing(ours), both);
        assertTrue(!ourRun.err.contains("Exception"), both);
    }

    /**
     * The twin fixture of an odd name, made by bash in the C locale: the file {@code x\377} and its
     * decoy {@code x\357\277\275} (U+FFFD's bytes: the JVM's reading of x\377 in UTF-8), each with
     * an attribute of its own; the decoy {@code n\357\277\275} of the name {@code n\377} that the
     * commands make; the links {@code k\377} to x\377 and {@code k\357\277\275} to the decoy.
     */
    private static final String ODD_FIXTURE = "printf data > $'x\\377' && printf decoy > $'x\\357\\277\\275'"
            + " && chmod 640 $'x\\377' $'x\\357\\277\\275' && touch $'n\\357\\277\\275'"
            + " && ln -s $'x\\377' $'k\\377' && ln -s $'x\\357\\277\\275' $'k\\357\\277\\275'"
            + " && setfattr -n user.a -v 1 $'x\\377' && setfattr -n user.a -v 2 $'x\\357\\277\\275'";

    /** Every subcommand on an operand whose bytes are no text in UTF-8 nor in C (X: x\377). */
    private static final String[] ODD_COMMANDS = {
        "rm -v X", "rm -f X", "stat -c '%n %s %a' X", "stat -L -c '%n %s' $'k\\377'", "stat -f -c %n X",
        "chmod -v 600 X", "chmod -c --reference=X $'n\\357\\277\\275'", "chown -c \"$(id -u)\" X",
        "chgrp -c \"$(id -g)\" X", "chown X X", "chown :X X", "chgrp X X", "chown -c --reference=X $'n\\357\\277\\275'",
        "mkfifo $'n\\377'", "mkfifo -m 600 X", "ln -s X $'n\\377'", "ln -sf n X", "ln -s X",
        "readlink $'k\\377'", "readlink -f $'k\\377'", "readlink -e $'k\\377'",
        "getfattr -d X", "getfattr -n user.a X", "setfattr -n user.b -v 3 X", "setfattr -x user.a X", "setfattr -n user.b -v 3 X/",
        "getfattr -d X/",
        "lsattr -d X", "df --output=file,target X",
    };

    static Stream<Arguments> oddCommandsInLocales() {
        List<Arguments> cases = new ArrayList<>();
        for (String locale : new String[] {"C.UTF-8", "C"}) {
            for (String command : ODD_COMMANDS) {
                cases.add(Arguments.of(locale, command.replace("X", "$'x\\377'")));
            }
        }
        return cases.stream();
    }

    /** {@link #listing}, with each entry's attributes of the user namespace. */
    private static String listingWithAttributes(Path directory) {
        Gnu.Run attributes = TypedNamesTest.bash("C", directory, "for f in *; do printf '%s' \"$f\" | od -An -tx1;"
                + " getfattr -h -d -m '^user\\.' --absolute-names -- \"$f\" 2>/dev/null | tail -n +2; done");
        return listing(directory) + attributes.out;
    }

    /**
     * Where the bytes typed are known, an operand is those bytes, whatever the locale makes of
     * them: every subcommand acts on the file x\377 itself, never on its decoy, and prints and
     * exits as GNU does (attr's tools and e2fsprogs for theirs).
     */
    @ParameterizedTest(name = "{0}: {1}")
    @MethodSource("oddCommandsInLocales")
    void anOperandIsTheBytesTypedInEveryLocale(String locale, String command) throws IOException {
        Path ours = Files.createDirectory(dir.resolve("ours"));
        Path gnu = Files.createDirectory(dir.resolve("gnu"));
        for (Path fixture : List.of(ours, gnu)) {
            Gnu.Run made = TypedNamesTest.bash("C", fixture, ODD_FIXTURE);
            assertEquals(0, made.status, made::toString);
        }
        Gnu.Run ourRun = TypedNamesTest.bash(locale, ours, "ventrix " + command);
        Gnu.Run gnuRun = TypedNamesTest.bash(locale, gnu, command);
        String both = "ours " + ourRun + "\nGNU " + gnuRun;
        assertTrue(!ourRun.err.contains("cannot name") && !ourRun.err.contains("Exception"), both);
        assertEquals(gnuRun.status, ourRun.status, both);
        assertEquals(gnuRun.out, ourRun.out.replace(ours.toString(), gnu.toString()), both);
        assertEquals(listingWithAttributes(gnu), listingWithAttributes(ours), both);
    }

    /**
     * Where the JVM's argument texts cannot be paired with the bytes typed ({@code java @FILE}
     * leaves only the file's name in the process's arguments), an operand that may have lost
     * bytes is refused and nothing is touched, while one that cannot have lost any is acted on.
     */
    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"rm", "chmod 700", "stat -c %n", "ln -sf plain", "mkfifo", "readlink -fv"})
    void anOperandWhoseBytesWereNotLearntIsRefused(String command) throws IOException {
        Path fixture = fixture("unpaired");
        assertEquals(0, TypedNamesTest.bash("C", fixture, "touch plain plain2 && chmod 600 $'p\\357\\277\\275'").status);
        String before = listing(fixture);
        // The operand's last byte, \377, is no UTF-8: the JVM reads it as U+FFFD, the decoy's name.
        Path lossy = argumentFile(command, (fixture.resolve("p") + "\uFFFF").getBytes(StandardCharsets.UTF_8));
        Gnu.Run run = TypedNamesTest.bash("C.UTF-8", fixture, "\"$VENTRIX_JAVA\" @" + lossy);
        assertEquals(1, run.status, run::toString);
        // The message names the text the JVM read, in GNU's quotes: U+FFFD is printable.
        String message = "ventrix: cannot name '" + fixture.resolve("p") + "\uFFFD' in this locale\n";
        assertEquals(new String(message.getBytes(StandardCharsets.UTF_8), StandardCharsets.ISO_8859_1), run.err);
        assertEquals(before, listing(fixture), "nothing is touched");
        Path plain = argumentFile(command, fixture.resolve("plain2").toString().getBytes(StandardCharsets.UTF_8));
        Gnu.Run acted = TypedNamesTest.bash("C.UTF-8", fixture, "\"$VENTRIX_JAVA\" @" + plain);
        assertTrue(!acted.err.contains("cannot name"), acted::toString);
    }

    /** A file of the JVM's arguments for command on operand, whose \uFFFF stands for the byte \377. */
    private Path argumentFile(String command, byte[] operand) throws IOException {
        java.io.ByteArrayOutputStream text = new java.io.ByteArrayOutputStream();
        text.writeBytes(("-Xcheck:jni -Dcom.kel.io.file.library=\"" + com.kel.io.file.testing.ChildJvm.library() + "\" -cp \""
                + System.getenv().getOrDefault("VENTRIX_TEST_CLASSPATH", System.getProperty("java.class.path")) + "\" "
                + Ventrix.class.getName() + " " + command + " \"").getBytes(StandardCharsets.UTF_8));
        String marker = new String("\uFFFF".getBytes(StandardCharsets.UTF_8), StandardCharsets.ISO_8859_1);
        String bytes = new String(operand, StandardCharsets.ISO_8859_1).replace(marker, "\u00ff");
        text.writeBytes(bytes.getBytes(StandardCharsets.ISO_8859_1));
        text.writeBytes("\"\n".getBytes(StandardCharsets.UTF_8));
        Path file = Files.createTempFile(dir, "arguments", "");
        Files.write(file, text.toByteArray());
        return file;
    }
}
