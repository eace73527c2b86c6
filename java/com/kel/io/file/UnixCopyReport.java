package com.kel.io.file;

import com.kel.io.file.exception.UnixIncompleteCopyException;
import java.nio.file.Path;
import java.util.List;

/**
 * What {@link UnixFiles#copyAttributes} could not copy: every part that failed, each with its
 * error, in the order they were tried; an empty list when everything was copied.
 *
 * <pre>{@code
 * UnixCopyReport report = UnixFiles.copyAttributes(source, target);
 * report.failures().forEach(System.err::println);   // what was left behind, and why
 * report.throwIfIncomplete();                      // or: all or nothing
 * }</pre>
 *
 * @param source   the file copied from
 * @param target   the file copied to
 * @param failures the parts not copied, an unmodifiable list
 */
public record UnixCopyReport(Path source, Path target, List<UnixCopyFailure> failures) {

    /**
     * A report; the list is copied.
     *
     * <pre>{@code
     * new UnixCopyReport(Path.of("a"), Path.of("b"), List.of());   // everything copied
     * }</pre>
     *
     * @param source   see {@link #source()}
     * @param target   see {@link #target()}
     * @param failures see {@link #failures()}
     * @throws NullPointerException when a component is null
     */
    public UnixCopyReport {
        if (source == null || target == null) {
            throw new NullPointerException("a copy report's file is null");
        }
        failures = List.copyOf(failures);
    }

    /**
     * Whether every part was copied.
     *
     * <pre>{@code
     * if (!UnixFiles.copyAttributes(source, target).isComplete()) { ... }
     * }</pre>
     *
     * @return true when nothing failed
     */
    public boolean isComplete() {
        return failures.isEmpty();
    }

    /**
     * Raises the failures, for a caller that wants every part copied or an error.
     *
     * <pre>{@code
     * UnixFiles.copyAttributes(source, target).throwIfIncomplete();
     * }</pre>
     *
     * @throws UnixIncompleteCopyException listing every failure, when any part was not copied
     */
    public void throwIfIncomplete() throws UnixIncompleteCopyException {
        if (!failures.isEmpty()) {
            throw new UnixIncompleteCopyException(source.toString(), target.toString(), failures);
        }
    }
}
