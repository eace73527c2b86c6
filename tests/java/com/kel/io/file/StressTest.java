package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.FileTree;
import com.kel.io.file.testing.Stress;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.Deque;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * 32 threads calling every native at once on shared fixtures, each answer checked against NIO;
 * then the same with both trace switches on in a child JVM, where every trace line must be whole
 * and every thread's entry and exit lines must nest. Bounded by time and by calls, whichever ends
 * first, so that a slow machine (or the sanitizer build) runs fewer calls rather than longer.
 */
class StressTest {

    private static final int THREADS = 32;

    /** One trace line: the prefix, the thread's id and the message. */
    private static final Pattern LINE =
            Pattern.compile("Time: \\[0x[0-9a-f]+\\], Thread ID: \\[0x([0-9A-F]{16})\\]: (.*)");
    private static final Pattern ENTRY_EXIT = Pattern.compile("([<>]) (entering|exiting): \\[(\\w+)\\]");

    @TempDir Path dir;

    @Test
    void everyAnswerUnderThirtyTwoThreadsIsTheOraclesAndNoSharedFixtureChanges() throws Exception {
        Stress.fixtures(dir);
        FileTree before = FileTree.of(dir.resolve("shared"));
        Stress.Report report = Stress.run(dir, THREADS, 8_000, 25_000);
        System.out.println("reliability: stress: " + report);
        assertEquals(List.of(), report.mismatches);
        assertEquals("", before.changesSince(), "calls on the shared fixtures changed them");
        assertTrue(report.calls >= THREADS * 100L, report::toString);
        assertTrue(report.failures > 0 && report.failures < report.calls, report::toString);
    }

    @Test
    void withBothTraceSwitchesOnNoTraceLineIsTornOrInterleaved() throws Exception {
        Stress.fixtures(dir);
        FileTree before = FileTree.of(dir.resolve("shared"));
        ChildJvm.Result result = ChildJvm.create().env("__JNI_VENTRIX_DEBUG", "").env("__JNI_VENTRIX_ENTRYEXIT", "")
                .runMain(Stress.class.getName(), dir.toString(), Integer.toString(THREADS), "10000", "250");
        assertEquals(0, result.exitCode(), result::stderr);
        assertTrue(!result.stderr().contains("MISMATCH"), result::stderr);
        String[] lines = result.stdout().split("\n", -1);
        assertEquals("", lines[lines.length - 1], "output ends with a whole line");
        String summary = lines[lines.length - 2];
        assertTrue(summary.startsWith("STRESS "), summary);
        long calls = Long.parseLong(summary.split(" ")[1]);

        Map<String, Deque<String>> open = new HashMap<>();
        long nativeEntries = 0;
        long traceLines = lines.length - 2;
        for (int i = 0; i < lines.length - 2; i++) {
            String line = lines[i];
            Matcher m = LINE.matcher(line);
            assertTrue(m.matches(), () -> "torn or interleaved trace line: " + line);
            assertTrue(!m.group(2).contains("Time: ["), () -> "two lines run together: " + line);
            Matcher e = ENTRY_EXIT.matcher(m.group(2));
            if (!e.matches()) {
                continue;
            }
            Deque<String> stack = open.computeIfAbsent(m.group(1), id -> new ArrayDeque<>());
            if (e.group(1).equals(">")) {
                stack.push(e.group(3));
                if (e.group(3).startsWith("Java_com_kel_io_file_UnixVentrix_")) {
                    nativeEntries++;
                }
            } else {
                String entered = stack.poll();
                int at = i;
                assertEquals(entered, e.group(3), () -> "exit without its entry at line " + at + ": " + line);
            }
        }
        open.forEach((thread, stack) -> assertTrue(stack.isEmpty(), () -> thread + " left " + stack + " open"));
        // One native more than the workers made: the mount list the run reads before it starts.
        assertEquals(calls + 1, nativeEntries, "every native call traced its entry once");
        System.out.println("reliability: stress with trace: " + THREADS + " threads, " + calls + " calls, "
                + traceLines + " trace lines, " + open.size() + " thread ids, none torn");
        assertTrue(open.size() >= THREADS, () -> open.size() + " thread ids");
        assertEquals("", before.changesSince());
    }
}
