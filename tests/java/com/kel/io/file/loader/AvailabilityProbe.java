package com.kel.io.file.loader;

import com.kel.io.file.UnixFiles;
import java.nio.file.Path;
import java.util.Optional;

/**
 * Main class of a child JVM that asks whether the library is there, then calls the Path API
 * twice over. Prints {@code AVAILABLE true|false}, {@code CAUSE message} when it is not, and for
 * each call {@code CALL name ok} or {@code CALL name ERROR-CLASS CAUSE} where CAUSE is
 * {@code the-cause} when the error's cause is the very error of the failed load.
 */
public final class AvailabilityProbe {

    private AvailabilityProbe() {}

    public static void main(String[] args) {
        System.out.println("AVAILABLE " + UnixFiles.isAvailable());
        Optional<Throwable> cause = UnixFiles.unavailabilityCause();
        cause.ifPresent(c -> System.out.println("CAUSE " + c.getMessage()));
        for (int round = 0; round < 2; round++) {
            call("status", cause, () -> UnixFiles.status(Path.of("/")));
            call("umask", cause, UnixFiles::umask);
            call("mounts", cause, UnixFiles::mounts);
        }
    }

    private interface Call {
        Object run() throws Exception;
    }

    private static void call(String name, Optional<Throwable> cause, Call call) {
        try {
            call.run();
            System.out.println("CALL " + name + " ok");
        } catch (Throwable t) {
            boolean same = cause.isPresent() && t.getCause() == cause.get();
            System.out.println("CALL " + name + " " + t.getClass().getName() + " "
                    + (same ? "the-cause" : String.valueOf(t.getCause())));
        }
    }
}
