package com.kel.io.file.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.UnixIOException;
import com.kel.io.file.testing.ChildJvm.Outcome;
import java.nio.file.Path;
import org.junit.jupiter.api.function.Executable;

/**
 * A failure as the library reports it: the exception class, the errno and the method's own text,
 * from which the whole message follows. One vocabulary for every test of "this call raises this
 * kind with this errno and this message, and changes nothing".
 */
public final class Failure {

    private final Class<? extends Throwable> kind;
    private final int errno;
    private final String text;

    private Failure(Class<? extends Throwable> kind, int errno, String text) {
        this.kind = kind;
        this.errno = errno;
        this.text = text;
    }

    public static Failure of(Class<? extends Throwable> kind, int errno, String text) {
        return new Failure(kind, errno, text);
    }

    /** What every method but the two space queries raises for a null argument. */
    public static Failure nullArgument(String text) {
        return new Failure(ExtendedIOException.class, Errno.NONE, text);
    }

    public Class<? extends Throwable> kind() {
        return kind;
    }

    public int errno() {
        return errno;
    }

    /** The whole message the exception carries. */
    public String message() {
        return Messages.composed(kind.getName(), errno, text);
    }

    /** Whether a thrown exception is this failure: class, errno and message. */
    public boolean matches(Throwable thrown) {
        return thrown != null && thrown.getClass() == kind && errnoOf(thrown) == errno
                && message().equals(thrown.getMessage());
    }

    /** Asserts that the call raises this failure, and returns what it raised. */
    public Throwable assertRaisedBy(Executable call) {
        return assertRaisedBy(call, toString());
    }

    public Throwable assertRaisedBy(Executable call, String context) {
        Throwable thrown = assertThrows(kind, call, context);
        assertEquals(kind, thrown.getClass(), context);
        assertEquals(errno, errnoOf(thrown), () -> context + ": errno of " + thrown);
        assertEquals(message(), thrown.getMessage(), context);
        return thrown;
    }

    /** Asserts that the call raises this failure and leaves everything below root as it was. */
    public void assertRaisedWithoutChange(Path root, Executable call, String context) {
        FileTree before = FileTree.of(root);
        assertRaisedBy(call, context);
        String changes = before.changesSince();
        assertTrue(changes.isEmpty(), () -> context + " changed files:\n" + changes);
    }

    /** Asserts that a child JVM's call raised this failure. */
    public void assertOutcome(Outcome outcome) {
        assertOutcome(outcome, toString());
    }

    public void assertOutcome(Outcome outcome, String context) {
        assertTrue(outcome.threw(), () -> context + ": " + outcome);
        assertEquals(kind.getName(), outcome.exceptionClass, () -> context + ": " + outcome);
        assertEquals(errno, outcome.errno, () -> context + ": " + outcome);
        assertEquals(message(), outcome.message, context);
    }

    private static int errnoOf(Throwable thrown) {
        return thrown instanceof UnixIOException ? ((UnixIOException) thrown).getErrno() : Errno.NONE;
    }

    @Override
    public String toString() {
        return kind.getSimpleName() + " " + Errno.name(errno) + " \"" + text + "\"";
    }
}
