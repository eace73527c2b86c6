package com.kel.io.file.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.testing.ChildJvm.Outcome;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * One row of a failure table: a call, the name (below a fixture directory; null for a null path)
 * it is made on, and the failure it must raise.
 */
public final class FailureRow {

    public final Call call;
    public final String name;
    public final Failure failure;

    private FailureRow(Call call, String name, Failure failure) {
        this.call = call;
        this.name = name;
        this.failure = failure;
    }

    public static FailureRow of(Call call, String name, Failure failure) {
        return new FailureRow(call, name, failure);
    }

    /** The path the row's call is made on, below dir. */
    public String path(Path dir) {
        return name == null ? null : dir + "/" + name;
    }

    /** Makes the call in this JVM and checks that it raises the failure and changes nothing below dir. */
    public void assertInThisJvm(Path dir) {
        failure.assertRaisedWithoutChange(dir, () -> call.on(path(dir)), toString());
    }

    /**
     * Makes every row's call in one child JVM, in order, and checks that each raised its failure
     * and that nothing below dir changed.
     */
    public static void assertInChild(ChildJvm child, Path dir, List<FailureRow> rows) {
        List<Call> calls = new ArrayList<>();
        List<String> paths = new ArrayList<>();
        for (FailureRow row : rows) {
            calls.add(row.call);
            paths.add(row.path(dir));
        }
        FileTree before = FileTree.of(dir);
        List<Outcome> outcomes = child.probe(Call.steps(calls, paths)).outcomes();
        assertEquals(rows.size(), outcomes.size(), outcomes::toString);
        for (int i = 0; i < rows.size(); i++) {
            rows.get(i).failure.assertOutcome(outcomes.get(i), rows.get(i).toString());
        }
        String changes = before.changesSince();
        assertTrue(changes.isEmpty(), () -> "calls in the child changed files:\n" + changes);
    }

    @Override
    public String toString() {
        String shown = name == null ? "null" : name.length() > 40 ? name.substring(0, 20) + "...(" + name.length()
                + " chars)" : name;
        return call + " on " + shown + ": " + failure;
    }
}
