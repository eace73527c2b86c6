package com.kel.io.file.loader;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.util.Collections;
import java.util.List;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A program can ask whether the library is there before it relies on it, and when it is not,
 * every call says why: user 65534 without a home directory, with {@code /tmp} read-only or
 * noexec in a private mount namespace, has no place where the jar's copy can run.
 */
class AvailabilityTest {

    @ParameterizedTest(name = "/tmp {0}")
    @CsvSource({
        "as it is, '', ok",
        "read-only, ro, Read-only file system",
        "noexec, noexec, is on a file system mounted noexec",
    })
    void everyCallAfterAFailedLoadCarriesItsCause(String kind, String option, String reason) {
        assumeTrue(Places.isRoot(), "a mount namespace and user 65534 need root; skipped");
        assumeTrue(!option.equals("noexec") || System.getenv("VENTRIX_TEST_EMULATED") == null,
                "under qemu-user a noexec mount does not keep a library from being mapped; skipped");
        LoaderJvm jvm = LoaderJvm.create().property("java.io.tmpdir", "/tmp").property("user.home", "/nonexistent");
        if (!option.isEmpty()) {
            jvm.inMountNamespace("mount -t tmpfs -o " + option + ",mode=1777,size=16m tmpfs /tmp");
        }
        LoaderJvm.Result result = jvm.asNobody().runMain(LoaderJvm.probeClassPath(), AvailabilityProbe.class.getName());
        assertEquals(0, result.exitCode, result::toString);
        List<String> calls = result.facts("CALL");
        assertEquals(6, calls.size(), result::toString);
        if (option.isEmpty()) {
            assertEquals("true", result.fact("AVAILABLE"), result::toString);
            assertEquals(null, result.fact("CAUSE"), result::toString);
            assertEquals(List.of("status ok", "umask ok", "mounts ok"), calls.subList(0, 3), result::toString);
            return;
        }
        assertEquals("false", result.fact("AVAILABLE"), result::toString);
        String cause = result.fact("CAUSE");
        assertTrue(cause != null && cause.contains("java.io.tmpdir /tmp: ") && cause.contains(reason)
                && cause.contains("the user's cache directory"), result::toString);
        // Not a bare NoClassDefFoundError: each call, the first and every later one, carries the cause.
        assertEquals(Collections.nCopies(6, "java.lang.UnsatisfiedLinkError the-cause"),
                calls.stream().map(call -> call.substring(call.indexOf(' ') + 1)).toList(), result::toString);
    }
}
