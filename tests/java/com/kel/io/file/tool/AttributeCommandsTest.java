package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * {@code ventrix getfattr} and {@code setfattr} side by side with Debian's attr tools on one
 * fixture, in C.UTF-8 and C: the same standard output, byte for byte, and the same exit status;
 * for setfattr the same attributes afterwards, on twin files. Arguments are shell words, so that
 * names of any bytes are typed as the shell types them.
 */
class AttributeCommandsTest {

    /** The fixture: every kind of value, odd names, a link, a dangling link, a FIFO, a decoy. */
    private static final String FIXTURE = "cd \"$1\" && touch f \"$(printf 'x\\377')\" \"$(printf 'x\\357\\277\\275')\""
            + " && mkfifo p && mkdir d && ln -s f l && ln -s nowhere dl"
            + " && setfattr -n user.text -v 'say \"hi\" \\\\ there' f && setfattr -n user.empty f"
            + " && setfattr -n user.nul -v 0x616200 f && setfattr -n user.binary -v 0x00ff10 f"
            + " && setfattr -n user.b2 -v 0x0a f && setfattr -n user.B -v 1 f && setfattr -n user.a10 -v 2 f"
            + " && setfattr -n 'user.eq=' -v 3 f && setfattr -n \"$(printf 'user.n\\nl')\" -v 4 f"
            + " && setfattr -n 'user.back\\slash' -v 5 f && setfattr -n user.utf -v 'é' f"
            + " && setfattr -n \"$(printf 'user.\\377')\" -v odd \"$(printf 'x\\377')\""
            + " && setfattr -n user.decoy -v 1 \"$(printf 'x\\357\\277\\275')\" && setfattr -n user.dir -v 1 d";

    /** As root, attributes only root sees too. */
    private static final String ROOT_FIXTURE = " && setfattr -n trusted.t -v 1 f && setfattr -n trusted.p -v 2 p"
            + " && setfattr -h -n trusted.link -v 3 l";

    private static final List<String> GETFATTR_CASES = List.of(
            "-d f", "f", "-d -m - f", "-m '^user\\.[ab]' f", "-m 'user\\.(B|b2)$' -d f", "-d -m '[[:digit:]]' f",
            "-n user.text f", "-n user.binary f", "-n user.none f", "-d \"$PWD/f\" \"$PWD//d\"",
            "-d \"$(printf 'x\\377')\" \"$(printf 'x\\357\\277\\275')\"",
            "-n \"$(printf 'user.\\377')\" \"$(printf 'x\\377')\"", "-h -d -m - l", "-d l", "-h -n user.text l",
            "-d dl", "-h -d dl", "-d -m - p d", "-d nosuch f", "-m '*' f", "-d /proc/self/status",
            "-n user.x /proc/self/status", "", "-d", "-d -- f", "f -d");

    private static final List<String> SETFATTR_CASES = List.of(
            "-n user.plain -v text", "-n user.quoted -v '\"say \\\"hi\\\"\"'", "-n user.mid -v '\"a\"b\"'",
            "-n user.escapes -v 'a\\\\b\\0c\\12d\\777e\\8f\\x41'", "-n user.unterminated -v '\"abc'",
            "-n user.hex -v 0xAbCd", "-n user.hexspace -v '0x 41 42 '", "-n user.odd -v 0x123", "-n user.badhex -v 0xzz",
            "-n user.b64 -v 0sQUJD", "-n user.b64short -v 0sQUJ", "-n user.empty", "-n user.emptyhex -v 0x",
            "-n \"$(printf 'user.\\377')\" -v 1", "-n user.plain -v replaced", "-x user.hex", "-x user.none",
            "-n nonesuch.x -v 1", "-h -n user.link -v 1", "-n user.x -x user.y", "-v 1", "-n user.x");

    @Test
    void getfattrPrintsWhatDebiansPrints(@TempDir Path dir) throws IOException {
        String fixture = FIXTURE + (Privileges.isRoot() ? ROOT_FIXTURE : "");
        Fixtures.run("sh", "-c", fixture, "sh", dir.toString());
        for (String locale : List.of("C.UTF-8", "C")) {
            for (String args : GETFATTR_CASES) {
                String theirs = run(dir, locale, "getfattr " + args);
                String ours = run(dir, locale, ventrix() + " getfattr " + args);
                assertEquals(theirs, ours, locale + ": getfattr " + args);
            }
        }
    }

    @Test
    void setfattrSetsWhatDebiansSets(@TempDir Path dir) throws IOException {
        Fixtures.run("sh", "-c", "cd \"$1\" && touch theirs ours && ln -s theirs theirs-link && ln -s ours ours-link",
                "sh", dir.toString());
        for (String args : SETFATTR_CASES) {
            String target = args.startsWith("-h") ? "-link" : "";
            String theirs = run(dir, "C.UTF-8", "setfattr " + args + " theirs" + target + " nosuch");
            String ours = run(dir, "C.UTF-8", ventrix() + " setfattr " + args + " ours" + target + " nosuch");
            assertEquals(theirs, ours, "setfattr " + args);
            assertEquals(dump(dir, "theirs"), dump(dir, "ours"), "after setfattr " + args);
        }
    }

    /**
     * {@code -v 0s}, base64 of nothing, sets an empty value; Debian's setfattr answers 0 there and
     * sets nothing at all.
     */
    @Test
    void anEmptyBase64ValueSetsAnEmptyValue(@TempDir Path dir) throws IOException {
        Path file = Files.createFile(dir.resolve("f"));
        PrintStream quiet = new PrintStream(OutputStream.nullOutputStream());
        assertEquals(0, Ventrix.run(new String[] {"setfattr", "-n", "user.e", "-v", "0s", file.toString()}, quiet, quiet));
        assertEquals("user.e=0x\n\n", dump(dir, "f"));
    }

    /** Every attribute of the file, hex values, without its # file line. */
    private static String dump(Path dir, String file) throws IOException {
        return Fixtures.output("sh", "-c", "cd \"$1\" && getfattr -d -m - -e hex \"$2\" | tail -n +2", "sh",
                dir.toString(), file);
    }

    /** The command in dir under locale: its standard output as hex and its exit status. */
    private static String run(Path dir, String locale, String command) {
        ProcessBuilder builder = new ProcessBuilder("sh", "-c", "cd \"$1\" && " + command + " 2>/dev/null; echo \" $?\"",
                "sh", dir.toString());
        builder.environment().put("LC_ALL", locale);
        ChildJvm.Finished finished = ChildJvm.finish(builder);
        String out = new String(finished.stdout(), StandardCharsets.ISO_8859_1);
        int status = out.lastIndexOf(' ');
        return HexFormat.of().formatHex(out.substring(0, status).getBytes(StandardCharsets.ISO_8859_1))
                + " exit" + out.substring(status);
    }

    /** The ventrix command as a shell command line: the JVM under test on the classes under test. */
    private static String ventrix() {
        List<String> words = new ArrayList<>(List.of(System.getenv().getOrDefault("VENTRIX_TEST_JAVA", "java"),
                "-Xcheck:jni", "-Dcom.kel.io.file.library=" + ChildJvm.library(), "-cp",
                System.getenv().getOrDefault("VENTRIX_TEST_CLASSPATH", System.getProperty("java.class.path")),
                Ventrix.class.getName()));
        StringBuilder line = new StringBuilder();
        for (String word : words) {
            line.append(Fixtures.shellQuoted(word)).append(' ');
        }
        return line.toString().trim();
    }
}
