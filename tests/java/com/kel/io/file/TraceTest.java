package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Fixtures;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The trace a child JVM writes to standard output under the two environment switches. */
class TraceTest {

    static final String PREFIX = "Time: \\[0x[0-9a-f]+\\], Thread ID: \\[0x[0-9A-F]{16}\\]: ";

    @TempDir Path dir;

    private static List<String> traceLines(ChildJvm.Result result) {
        return Arrays.stream(result.stdout().split("\n"))
                .filter(line -> line.startsWith("Time: "))
                .collect(Collectors.toList());
    }

    private static ChildJvm quiet() {
        return ChildJvm.create().withoutEnv("__JNI_VENTRIX_DEBUG").withoutEnv("__JNI_VENTRIX_ENTRYEXIT");
    }

    @Test
    void silentWithoutTheSwitches() throws Exception {
        ChildJvm.Result result = quiet().probe("getUserPermissions", dir.resolve("missing").toString(), ";",
                "getGroupPermissions", "--null");
        assertEquals(2, result.outcomes().size());
        assertEquals(List.of(), traceLines(result));
    }

    @Test
    void bothSwitchesTraceAQueryFromLoadToExit() throws Exception {
        Path file = Fixtures.file(dir, "f", 0640);
        ChildJvm.Result result = quiet().env("__JNI_VENTRIX_DEBUG", "").env("__JNI_VENTRIX_ENTRYEXIT", "1")
                .probe("getGroupPermissions", file.toString());
        assertEquals("4", result.outcome().value);
        String symbol = "Java_com_kel_io_file_UnixVentrix_getGroupPermissions";
        String[] expected = {
            "Ventrix library initialized\\.  Build version is: \\[\\[VOKTA\\] V1_20070517-1\\]",
            "> entering: \\[" + symbol + "\\]",
            "> entering: \\[Ventrix_GetNativeStringFromJString\\]",
            "> entering: \\[Ventrix_stringConverterFromUTF8\\]",
            "Converting to charset: \\[UTF-8\\]",
            "< exiting: \\[Ventrix_stringConverterFromUTF8\\]",
            "< exiting: \\[Ventrix_GetNativeStringFromJString\\]",
            "STATing file: \\[" + file + "\\]",
            "< exiting: \\[" + symbol + "\\]",
        };
        List<String> lines = traceLines(result);
        assertEquals(expected.length, lines.size(), () -> String.join("\n", lines));
        for (int i = 0; i < expected.length; i++) {
            assertTrue(lines.get(i).matches(PREFIX + expected[i]), lines.get(i));
        }
    }

    /** An ownership change traces the name it alters and the id it assigns, nothing between. */
    @Test
    void ownershipChangesTraceTheirTwoSteps() throws Exception {
        Path file = Fixtures.file(dir, "f", 0640);
        String uid = String.valueOf(Files.getAttribute(file, "unix:uid"));
        String gid = String.valueOf(Files.getAttribute(file, "unix:gid"));
        ChildJvm.Result result = quiet().env("__JNI_VENTRIX_DEBUG", "1")
                .probe("setFileOwner", file.toString(), uid, ";", "setFileGroup", file.toString(), gid);
        assertEquals(2, result.outcomes().size(), result::toString);
        result.outcomes().forEach(outcome -> assertTrue(!outcome.threw(), outcome::toString));
        List<String> lines = traceLines(result).stream().map(l -> l.replaceFirst(PREFIX, ""))
                .filter(l -> !l.startsWith("Converting to charset: ")).collect(Collectors.toList());
        assertEquals(List.of(
                "Altering file ownership for file: [" + file + "] to user: [" + uid + "]",
                "Assigning file: [" + file + "] owner to be UID: [" + uid + "]",
                "Altering file ownership for file: [" + file + "] to group: [" + gid + "]",
                "Assigning file: [" + file + "] group to be GID: [" + gid + "]"),
                lines.subList(1, lines.size()));
    }

    @Test
    void entryExitSwitchAloneGivesOnlyEntryAndExitLines() throws Exception {
        ChildJvm.Result result = quiet().env("__JNI_VENTRIX_ENTRYEXIT", "")
                .probe("getWorldPermissions", dir.resolve("missing").toString());
        assertTrue(result.outcome().threw());
        List<String> lines = traceLines(result);
        assertTrue(lines.size() >= 4, () -> String.join("\n", lines));
        for (String line : lines) {
            assertTrue(line.matches(PREFIX + "[<>] (entering|exiting): \\[\\w+\\]"), line);
        }
        assertTrue(lines.contains(lines.stream().filter(l -> l.contains("> entering: [Ventrix_ThrowException]"))
                .findFirst().orElse("no ThrowException entry")));
    }

    @Test
    void exceptionCompositionIsTraced() throws Exception {
        ChildJvm.Result result = quiet().env("__JNI_VENTRIX_DEBUG", "1").probe("getUserPermissions", "--null");
        List<String> lines = traceLines(result).stream().map(l -> l.replaceFirst(PREFIX, ""))
                .collect(Collectors.toList());
        String total = "Total buffer space in exception message [1024].  Space remaining for storage: ";
        assertEquals(List.of(
                "Appended errno value.  " + total + "[1005]",
                "Appended Ventrix message.  " + total + "[977]",
                "Appended ':'.  " + total + "[974]",
                "Appended standard exception type message.  " + total + "[888]",
                "Final exception message to be thrown: [[ERRNO: 000] MSG: filename passed in was NULL. : An unknown "
                        + "File IO error has occurred.  Please consult up the ERRNO value for your OS.]"),
                lines.subList(1, lines.size()));
    }
}
