package com.kel.io.file.testing;

import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Whether this JVM runs as the superuser. Cases that need root (another user through setpriv, a
 * private mount namespace, files given to other owners, loop devices) are skipped with a message
 * when it does not, so that anybody can run the rest.
 */
public final class Privileges {

    private static final boolean ROOT = effectiveUid() == 0;

    private Privileges() {}

    public static boolean isRoot() {
        return ROOT;
    }

    /** Skips the calling test, saying why, unless this JVM runs as root. */
    public static void assumeRoot(String need) {
        assumeTrue(ROOT, () -> "skipped: needs root (" + need + "); running as uid " + effectiveUid());
    }

    /** The effective user id, from the kernel's own status of this process. */
    public static int effectiveUid() {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
                if (line.startsWith("Uid:")) {
                    return Integer.parseInt(line.split("\\s+")[2]);
                }
            }
        } catch (IOException | RuntimeException e) {
            throw new AssertionError("cannot read this process's user id", e);
        }
        throw new AssertionError("no Uid line in /proc/self/status");
    }
}
