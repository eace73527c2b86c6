package com.kel.io.file.tool;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** Runs a GNU coreutils tool in the C locale, for side-by-side tests, and reads file facts. */
final class Gnu {

    private Gnu() {}

    /** Runs {@code tool args...} with LC_ALL=C and answers what it printed and returned. */
    static Run run(String... command) {
        return run(List.of(), command);
    }

    /** Runs the command after a prefix (such as setpriv's), without the sanitizer runtime preloaded. */
    static Run run(List<String> prefix, String... command) {
        List<String> all = new ArrayList<>(prefix);
        all.addAll(Arrays.asList(command));
        ProcessBuilder builder = new ProcessBuilder(all);
        builder.environment().put("LC_ALL", "C");
        builder.environment().remove("LD_PRELOAD");
        try {
            Process process = builder.start();
            process.getOutputStream().close();
            byte[][] err = new byte[1][];
            Thread reader = new Thread(() -> {
                try {
                    err[0] = process.getErrorStream().readAllBytes();
                } catch (IOException e) {
                    err[0] = new byte[0];
                }
            });
            reader.start();
            byte[] out = process.getInputStream().readAllBytes();
            int status = process.waitFor();
            reader.join();
            return new Run(status, new String(out, StandardCharsets.UTF_8), new String(err[0], StandardCharsets.UTF_8));
        } catch (IOException e) {
            throw new AssertionError("cannot run " + all, e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new AssertionError(e);
        }
    }

    /** What one process printed and returned. */
    static final class Run {
        final int status;
        final String out;
        final String err;

        Run(int status, String out, String err) {
            this.status = status;
            this.out = out;
            this.err = err;
        }

        @Override
        public String toString() {
            return "status " + status + "\n--- out\n" + out + "--- err\n" + err;
        }
    }

    /** The twelve mode bits of path (a link's own), from the JDK. */
    static int mode(Path path) throws IOException {
        return (Integer) Files.getAttribute(path, "unix:mode", LinkOption.NOFOLLOW_LINKS) & 07777;
    }

    /** {@code uid:gid} of path (a link's own), from the JDK. */
    static String ids(Path path) throws IOException {
        return Files.getAttribute(path, "unix:uid", LinkOption.NOFOLLOW_LINKS) + ":"
                + Files.getAttribute(path, "unix:gid", LinkOption.NOFOLLOW_LINKS);
    }

    /** What GNU's tool printed and what ventrix's printed and returned, on the same fixture as the same user. */
    record Pair(String user, String gnu, ChildJvm.Result ours) {}

    /**
     * Runs a GNU tool and the same ventrix command (command[0] is the tool) in one private mount
     * namespace on a quiet file system, as root and as user 65534: an 8 MiB tmpfs of 1000 inodes at
     * mountPoint (in an open directory), holding one MiB in {@code data} and a link {@code link} to
     * it, which nothing else writes. GNU's runs first, in the C locale.
     */
    static List<Pair> onAQuietTmpfs(Path mountPoint, List<String> command) {
        StringBuilder gnu = new StringBuilder();
        for (String arg : command) {
            gnu.append(' ').append(Fixtures.shellQuoted(arg));
        }
        List<Pair> pairs = new ArrayList<>();
        for (boolean nobody : new boolean[] {false, true}) {
            Path gnuOut = mountPoint.resolveSibling("gnu-" + nobody + ".txt");
            String as = nobody ? "setpriv --reuid=" + ChildJvm.NOBODY + " --regid=" + ChildJvm.NOBODY + " --clear-groups"
                    : "";
            ChildJvm child = ChildJvm.create().inMountNamespace(mountPoint,
                    "mount -t tmpfs -o size=8m,nr_inodes=1000,mode=755 tmpfs \"$D\" && "
                            + "head -c 1048576 /dev/zero > \"$D/data\" && ln -s data \"$D/link\" && "
                            + "LC_ALL=C " + as + gnu + " > " + Fixtures.shellQuoted(gnuOut) + " 2>&1");
            if (nobody) {
                child.asNobody();
            }
            ChildJvm.Result ours = child.runMain(Ventrix.class.getName(), command.toArray(new String[0]));
            try {
                pairs.add(new Pair(nobody ? "nobody" : "root", Files.readString(gnuOut), ours));
            } catch (IOException e) {
                throw new AssertionError(e);
            }
        }
        return pairs;
    }
}
