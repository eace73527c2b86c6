package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Soak;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * A million calls over every native, a good share of them failing, in a JVM of their own: resident
 * memory and open descriptors after the first quarter and at the end must stay flat. Bounded by
 * calls and by time, whichever ends first.
 */
class SoakTest {

    private static final long CALLS = 1_000_000;
    private static final long MILLIS = 60_000;

    /**
     * Growth of resident memory allowed from the first quarter to the end, with the Java heap fixed
     * and touched from the start. A leak of 24 bytes on each of the 750,000 later calls adds 17 MiB
     * and fails; a smaller leak on every call, or a small one on a few calls, can pass.
     */
    private static final long RSS_TOLERANCE_KB = 16 * 1024;

    @TempDir Path dir;

    @Test
    void memoryAndDescriptorsStayFlatOverAMillionCalls() {
        // A heap of fixed size, touched at start: what grows after that is not the Java heap.
        ChildJvm child = ChildJvm.create().jvmOption("-Xms96m").jvmOption("-Xmx96m").jvmOption("-XX:+AlwaysPreTouch");
        String sanitizer = System.getenv("ASAN_OPTIONS");
        if (sanitizer != null && System.getenv().getOrDefault("LD_PRELOAD", "").contains("asan")) {
            // AddressSanitizer holds freed blocks back (256 MiB by default) to catch late uses;
            // without that quarantine, resident memory shows what is kept, not what was freed.
            child.env("ASAN_OPTIONS", sanitizer + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
        }
        ChildJvm.Result result = child.runMain(Soak.class.getName(), dir.toString(), "8",
                Long.toString(CALLS), Long.toString(MILLIS));
        assertEquals(0, result.exitCode(), result::toString);
        assertFalse(result.stderr().contains("MISMATCH"), result::stderr);
        String line = result.stdout().lines().filter(l -> l.startsWith("SOAK ")).findFirst()
                .orElseThrow(() -> new AssertionError("no SOAK line:\n" + result));
        long[] f = java.util.Arrays.stream(line.substring(5).split(" ")).mapToLong(Long::parseLong).toArray();
        long calls = f[0];
        long failures = f[1];
        System.out.println("reliability: soak: " + calls + " calls (" + failures + " failing) in " + f[2]
                + " ms; VmRSS " + f[3] + " kB after the first quarter, " + f[4] + " kB at the end; RssAnon " + f[5]
                + " -> " + f[6] + " kB; open descriptors " + f[7] + " -> " + f[8]);
        assertEquals(0, f[9], "answers that differed from the oracle");
        assertTrue(failures * 10 > calls, "at least a tenth of the calls fail: " + line);
        assertTrue(f[4] - f[3] <= RSS_TOLERANCE_KB, "resident memory grew: " + line);
        assertEquals(f[7], f[8], "open descriptors: " + line);
    }
}
