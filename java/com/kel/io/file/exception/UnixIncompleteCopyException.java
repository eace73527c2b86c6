package com.kel.io.file.exception;

import com.kel.io.file.UnixCopyFailure;
import java.nio.file.FileSystemException;
import java.util.List;
import java.util.stream.Collectors;

/**
 * Some parts of a file's metadata were not copied ({@link com.kel.io.file.UnixCopyReport#throwIfIncomplete}):
 * the source and target and every failure, each with its error, in its reason.
 *
 * <pre>{@code
 * try {
 *     UnixFiles.copyAttributes(source, target).throwIfIncomplete();
 * } catch (UnixIncompleteCopyException e) {
 *     e.failures();    // [owner: EPERM (Operation not permitted), ...]
 *     e.getReason();   // "not copied: owner: EPERM (Operation not permitted); ..."
 * }
 * }</pre>
 */
public class UnixIncompleteCopyException extends FileSystemException {

    private static final long serialVersionUID = 1L;

    /** The failures, in the order the parts were tried. */
    private final transient List<UnixCopyFailure> failures;

    /**
     * An exception about a copy from source to target.
     *
     * <pre>{@code
     * throw new UnixIncompleteCopyException("a", "b", report.failures());
     * }</pre>
     *
     * @param source   the file copied from
     * @param target   the file copied to
     * @param failures what was not copied
     */
    public UnixIncompleteCopyException(String source, String target, List<UnixCopyFailure> failures) {
        super(source, target, "not copied: "
                + failures.stream().map(UnixCopyFailure::toString).collect(Collectors.joining("; ")));
        this.failures = List.copyOf(failures);
    }

    /**
     * What was not copied.
     *
     * <pre>{@code
     * for (UnixCopyFailure failure : e.failures()) { ... }
     * }</pre>
     *
     * @return the failures, in the order the parts were tried
     */
    public List<UnixCopyFailure> failures() {
        return failures;
    }
}
