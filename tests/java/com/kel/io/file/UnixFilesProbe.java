package com.kel.io.file;

import com.kel.io.file.exception.UnixFailure;
import java.nio.file.FileSystemException;
import java.nio.file.LinkOption;
import java.nio.file.Path;

/**
 * Main class of a child JVM (run as another user): one step per argument group, separated by
 * {@code ";"}, each printing one line: {@code status PATH} and {@code lstatus PATH} print
 * {@link UnixFilesTest#fields} of the status, {@code setMode PATH OCTAL [nofollow]} and
 * {@code setOwner PATH OWNER GROUP [nofollow]} ({@code -} for null) print {@code ok}; a failure
 * prints {@code THROWS class|file|errno|name|reason}.
 */
public final class UnixFilesProbe {

    private UnixFilesProbe() {}

    public static void main(String[] args) {
        int start = 0;
        for (int at = 0; at <= args.length; at++) {
            if (at == args.length || args[at].equals(";")) {
                String[] step = java.util.Arrays.copyOfRange(args, start, at);
                if (step.length > 0) {
                    System.out.println(run(step));
                }
                start = at + 1;
            }
        }
    }

    static String run(String[] step) {
        LinkOption[] noFollow = {LinkOption.NOFOLLOW_LINKS};
        LinkOption[] options = step[step.length - 1].equals("nofollow") ? noFollow : new LinkOption[0];
        try {
            switch (step[0]) {
                case "status": return UnixFilesTest.fields(UnixFiles.status(Path.of(step[1])));
                case "lstatus": return UnixFilesTest.fields(UnixFiles.status(Path.of(step[1]), noFollow));
                case "setMode":
                    UnixFiles.setMode(Path.of(step[1]), UnixMode.fromOctal(step[2]), options);
                    return "ok";
                case "setOwner":
                    UnixFiles.setOwner(Path.of(step[1]), orNull(step[2]), orNull(step[3]), options);
                    return "ok";
                default: return "unknown step " + step[0];
            }
        } catch (Exception e) {
            return thrown(e);
        }
    }

    private static String orNull(String text) {
        return text.equals("-") ? null : text;
    }

    /** {@code THROWS class|file|errno|name|reason} of a failure of UnixFiles. */
    static String thrown(Exception e) {
        UnixFailure failure = (UnixFailure) e;
        FileSystemException nio = e instanceof FileSystemException ? (FileSystemException) e : null;
        return "THROWS " + e.getClass().getSimpleName() + "|" + (nio != null ? nio.getFile() : "") + "|"
                + failure.getErrno() + "|" + failure.getErrnoName() + "|" + (nio != null ? nio.getReason() : e.getMessage());
    }
}
