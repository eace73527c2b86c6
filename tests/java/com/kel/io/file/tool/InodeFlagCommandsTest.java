package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * {@code ventrix lsattr} and {@code chattr} side by side with e2fsprogs' on twin trees of a
 * fresh ext4 image on a loop device and of a tmpfs, each mounted in a private mount namespace:
 * each case runs e2fsprogs' tool in tree {@code a} and ventrix's in tree {@code b}, as root or
 * as user 65534, one after the other, so every case sees what the cases before it changed. Both
 * must print the same bytes and exit alike, but for the differences listed with their case.
 */
class InodeFlagCommandsTest {

    private static final String ROOT = "";
    private static final String NOBODY = "setpriv --reuid=" + ChildJvm.NOBODY + " --regid=" + ChildJvm.NOBODY
            + " --clear-groups ";
    private static final String ODD = "\"$(printf 'x\\377')\"";
    private static final String DECOY = "\"$(printf 'x\\357\\277\\275')\"";

    /** One case: the user, the command line after the tool's name (shell text), and ventrix's own words where they differ. */
    record Case(String user, String tool, String args, String ourErr, Integer ourStatus) {
        static Case same(String user, String tool, String args) {
            return new Case(user, tool, args, null, null);
        }
    }

    private static final List<Case> CASES = List.of(
            Case.same(ROOT, "lsattr", "f"),
            Case.same(ROOT, "lsattr", "-d d"),
            Case.same(ROOT, "lsattr", "d"),
            Case.same(ROOT, "lsattr", "d/"),
            Case.same(ROOT, "lsattr", "f d l p nonexist"),
            Case.same(ROOT, "lsattr", "''"),
            Case.same(ROOT, "lsattr", "loop/x"),
            Case.same(ROOT, "chattr", "+d loop/x"),
            Case.same(ROOT, "lsattr", "f/"),
            Case.same(ROOT, "lsattr", "-d ld/"),
            Case.same(ROOT, "lsattr", ""),
            Case.same(ROOT, "chattr", "+d f"),
            Case.same(ROOT, "chattr", "-d +A f"),
            Case.same(ROOT, "lsattr", "f"),
            Case.same(ROOT, "chattr", "=i f"),
            Case.same(ROOT, "lsattr", "f"),
            Case.same(ROOT, "chattr", "-i f"),
            Case.same(ROOT, "chattr", "+ia d"),
            Case.same(ROOT, "lsattr", "-d d"),
            Case.same(ROOT, "chattr", "-ia d"),
            Case.same(ROOT, "chattr", "+i l"),
            Case.same(ROOT, "chattr", "+i p"),
            Case.same(ROOT, "chattr", "+i nonexist"),
            Case.same(ROOT, "chattr", "-f +i nonexist"),
            Case.same(ROOT, "chattr", "+d " + ODD),
            Case.same(ROOT, "lsattr", "-d " + ODD + " " + DECOY),
            Case.same(ROOT, "lsattr", "."),
            Case.same(ROOT, "chattr", "+S f"),
            Case.same(ROOT, "chattr", "+j f"),
            Case.same(ROOT, "chattr", "+C f"),
            Case.same(ROOT, "chattr", "+TD d"),
            Case.same(ROOT, "chattr", "+P d"),
            Case.same(ROOT, "chattr", "-R +A e"),
            Case.same(ROOT, "lsattr", "e"),
            Case.same(NOBODY, "chattr", "+i mine"),
            Case.same(NOBODY, "chattr", "+d mine"),
            Case.same(NOBODY, "chattr", "+d f"),
            Case.same(NOBODY, "lsattr", "secret mine"),
            new Case(ROOT, "chattr", "+i -i f", "ventrix chattr: Can't both set and unset same flag.\n", null),
            new Case(ROOT, "chattr", "+i =d f", "ventrix chattr: = is incompatible with - and +\n", null),
            new Case(ROOT, "chattr", "i f", "ventrix chattr: Must use =, - or +\n", null),
            // -R walks the whole tree: a link, FIFO met below is reported, never followed (f keeps
            // its flags), and each path is the operand's, a slash and the names (d//s after d/).
            Case.same(ROOT, "chattr", "-R +d d"),
            Case.same(ROOT, "lsattr", "-d -- * d/* d/s/* d/s/t/u d/s/t/u/y"),
            Case.same(ROOT, "chattr", "-R -d d/"),
            Case.same(ROOT, "lsattr", "-d -- d/s d/s/t/u/y f"),
            Case.same(ROOT, "chattr", "-R =A " + ODD + " d"),
            Case.same(ROOT, "lsattr", "-d -- * d/* d/s/* d/s/t/u d/s/t/u/y"),
            Case.same(ROOT, "chattr", "-Rf -A d"),
            // As its owner: a directory it may not read is reported and not entered, the rest changed.
            Case.same(NOBODY, "chattr", "-R +d own"),
            Case.same(ROOT, "lsattr", "-d -- own own/* own/open/*"),
            Case.same(NOBODY, "chattr", "-R +d d"),
            Case.same(ROOT, "lsattr", "-d -- * d/*"));

    @TempDir Path dir;

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"ext4", "tmpfs"})
    void printAndChangeAsE2fsprogsDoes(String fileSystem) throws Exception {
        Privileges.assumeRoot("mounts in a private mount namespace");
        Path mountPoint = Files.createDirectories(dir.resolve("mnt"));
        Path results = Files.createDirectories(dir.resolve("results"));
        Fixtures.openToAll(dir);
        Fixtures.chmod(results, 0777);
        String ventrix = String.join(" ", Fixtures.shellQuoted(System.getenv().getOrDefault("VENTRIX_TEST_JAVA", "java")),
                "-Xcheck:jni", Fixtures.shellQuoted("-Dcom.kel.io.file.library=" + ChildJvm.library()), "-cp",
                Fixtures.shellQuoted(System.getenv().getOrDefault("VENTRIX_TEST_CLASSPATH", System.getProperty("java.class.path"))),
                Ventrix.class.getName());
        StringBuilder script = new StringBuilder("set -u\n"
                // A sanitizer runtime preloaded for the JVM is for the JVM alone, not for the tools.
                + "P=${LD_PRELOAD:-}; unset LD_PRELOAD\nD=").append(Fixtures.shellQuoted(mountPoint))
                .append("\nR=").append(Fixtures.shellQuoted(results)).append('\n');
        if (fileSystem.equals("ext4")) {
            script.append("truncate -s 32M \"$R/../image\" && mkfs.ext4 -q -F \"$R/../image\" && mount -o loop \"$R/../image\" \"$D\" || exit 1\n");
        } else {
            script.append("mount -t tmpfs -o size=4m tmpfs \"$D\" || exit 1\n");
        }
        script.append("chmod 755 \"$D\"\n"
                + "for t in a b; do mkdir \"$D/$t\" && cd \"$D/$t\" || exit 1\n"
                + "  mkdir -p d/s/t/u e own/shut/in own/open && touch f d/a d/.h d/s/x d/s/t/u/y e/1 e/2 mine secret"
                + " own/shut/in/z own/open/w " + ODD + " " + DECOY + "\n"
                + "  ln -s f l && ln -s d ld && ln -s loop loop && mkfifo p && ln -s ../../f d/s/lf && mkfifo d/s/t/q"
                + " && chown " + ChildJvm.NOBODY + ":" + ChildJvm.NOBODY + " mine && chown -R " + ChildJvm.NOBODY + " own"
                + " && chmod 000 own/shut && chmod 600 secret || exit 1\n"
                + "done\n"
                + "n=0\n"
                + "one() { n=$((n + 1)); as=$1; tool=$2; args=$3\n"
                + "  (cd \"$D/a\" && eval \"LC_ALL=C $as $tool $args\") > \"$R/$n.gnu.out\" 2> \"$R/$n.gnu.err\"; echo $? > \"$R/$n.gnu.status\"\n"
                + "  (cd \"$D/b\" && eval \"LC_ALL=C $as env ${P:+LD_PRELOAD=$P} " + ventrix.replace("\\", "\\\\").replace("\"", "\\\"")
                + " $tool $args\") > \"$R/$n.our.out\" 2> \"$R/$n.our.err\"; echo $? > \"$R/$n.our.status\"\n"
                + "}\n");
        for (Case c : CASES) {
            script.append("one ").append(Fixtures.shellQuoted(c.user())).append(' ').append(c.tool()).append(' ')
                    .append(Fixtures.shellQuoted(c.args())).append('\n');
        }
        script.append("cd /; umount \"$D\"\n");
        ChildJvm.Finished run = ChildJvm.finish(new ProcessBuilder("unshare", "-m", "sh", "-c", script.toString()));
        assertEquals(0, run.exitCode(), () -> new String(run.stderr(), StandardCharsets.UTF_8));
        List<Executable> checks = new ArrayList<>();
        for (int i = 0; i < CASES.size(); i++) {
            Case c = CASES.get(i);
            String n = Integer.toString(i + 1);
            String what = fileSystem + ", case " + n + ": " + (c.user().isEmpty() ? "" : "as 65534: ") + c.tool() + " " + c.args();
            byte[] gnuErr = read(results, n + ".gnu.err");
            byte[] expectedErr = c.ourErr() != null ? c.ourErr().getBytes(StandardCharsets.UTF_8)
                    : prefixed(gnuErr, c.tool());
            int expectedStatus = c.ourStatus() != null ? c.ourStatus() : Integer.parseInt(text(results, n + ".gnu.status"));
            byte[] gnuOut = read(results, n + ".gnu.out");
            byte[] ourOut = read(results, n + ".our.out");
            byte[] ourErr = read(results, n + ".our.err");
            int ourStatus = Integer.parseInt(text(results, n + ".our.status"));
            checks.add(() -> assertEquals(new String(gnuOut, StandardCharsets.ISO_8859_1), new String(ourOut, StandardCharsets.ISO_8859_1), what + ": output"));
            checks.add(() -> assertArrayEquals(gnuOut, ourOut, what + ": output bytes"));
            checks.add(() -> assertEquals(new String(expectedErr, StandardCharsets.ISO_8859_1), new String(ourErr, StandardCharsets.ISO_8859_1), what + ": messages"));
            checks.add(() -> assertEquals(expectedStatus, ourStatus, what + ": exit status"));
        }
        assertAll(checks);
    }

    /** e2fsprogs' messages as ventrix words them: each line that starts with the tool's name gets "ventrix " before it. */
    private static byte[] prefixed(byte[] messages, String tool) {
        String text = new String(messages, StandardCharsets.ISO_8859_1);
        return text.replaceAll("(?m)^" + tool + ": ", "ventrix " + tool + ": ").getBytes(StandardCharsets.ISO_8859_1);
    }

    private static byte[] read(Path results, String name) throws IOException {
        return Files.readAllBytes(results.resolve(name));
    }

    private static String text(Path results, String name) throws IOException {
        return Files.readString(results.resolve(name)).trim();
    }
}
