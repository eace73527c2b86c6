package com.kel.io.file.tool;

import com.kel.io.file.UnixFiles;
import java.io.IOException;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;

/**
 * {@code ventrix chmod [-Rcv] MODE PATH...}: changes the mode of each path as GNU chmod would
 * (see {@link ModeOperand}), each file with one change that never follows a symbolic link: a
 * link given as an operand is reported and left as it is (exit status 1); links met below a
 * directory with {@code -R} are passed over, as GNU chmod passes them over. The walk of
 * {@code -R} cannot be redirected (see {@link Tree}).
 */
final class ChmodCommand extends Command {

    @Override
    String name() {
        return "chmod";
    }

    @Override
    String usage() {
        return "chmod [-Rcv] (MODE | --reference=RFILE) PATH...";
    }

    @Override
    String help() {
        return "Changes the mode of each PATH. MODE is octal (4755, 00755) or symbolic (u+x,g-w,o=r, a=rX, g=u,\n"
                + "=755, -6000). A directory keeps its set-ID bits unless MODE names them. Symbolic links are\n"
                + "never changed: one given as PATH is reported.\n"
                + "  -R, --recursive  change directories and everything below them\n"
                + "  -c, --changes    like --verbose, but only for the files that change\n"
                + "  -v, --verbose    say what was done for every file\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('R', "recursive"), Options.flag('c', "changes"), Options.flag('v', "verbose"),
                Options.required('\0', "reference"));
    }

    /** {@code -w}, {@code -644}, {@code -u+x}: a mode, as GNU chmod takes it. */
    @Override
    boolean operandLike(String arg) {
        return arg.length() > 1 && "rwxXstugoa,+=01234567".indexOf(arg.charAt(1)) >= 0;
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        List<String> paths = new ArrayList<>(options.operands);
        String mode;
        // A mode given where an option could stand is read as GNU chmod reads it: all of them
        // joined by commas, and a result that the umask made different from it is reported.
        boolean diagnoseSurprises = !options.dashed.isEmpty();
        int[] reference = null;
        if (options.value("reference") != null) {
            // RFILE's twelve mode bits, set as they are (a directory's set-ID bits too).
            try {
                reference = new int[] {(int) Ownership.reference(options).modeWord() & ModeOperand.ALL};
            } catch (IOException e) {
                err.println("ventrix: " + e.getMessage());
                return FAILED;
            }
            mode = null;
            requireOperands(options, 1);
        } else if (diagnoseSurprises) {
            mode = String.join(",", options.dashed);
            for (String dashed : options.dashed) {
                paths.remove(dashed);
            }
        } else {
            requireOperands(options, 1);
            mode = paths.remove(0);
        }
        if (paths.isEmpty()) {
            throw new Options.UsageException("missing operand after '" + mode + "'");
        }
        ModeOperand operand;
        try {
            operand = reference != null ? null : ModeOperand.parse(mode);
        } catch (IllegalArgumentException e) {
            throw new Options.UsageException(e.getMessage());
        }
        int umask = operand != null && (operand.needsUmask() || diagnoseSurprises) ? currentUmask() : 0;
        int[] fixed = reference;
        boolean verbose = options.has("verbose");
        boolean changes = options.has("changes");
        int status = OK;
        for (String path : paths) {
            status |= Tree.walk(path, options.has("recursive"), false, err, file -> {
                String quoted = Names.quote(file.path);
                if (file.isLink()) {
                    if (file.operand) {
                        throw new Failure.Error("symbolic link, mode left unchanged");
                    }
                    if (verbose) {
                        out.println("neither symbolic link " + quoted + " nor referent has been changed");
                    }
                    return;
                }
                int from = file.mode() & ModeOperand.ALL;
                int to = fixed != null ? fixed[0] : operand.apply(from, file.isDirectory(), umask);
                if (to != from) {
                    int result = file.changeMode(to);
                    if (result == CommandNatives.SYMBOLIC_LINK) {
                        // It became a link since the walk read it: links are left as they are.
                        if (file.operand) {
                            throw new Failure.Error("symbolic link, mode left unchanged");
                        }
                        return;
                    }
                    if (result != 0) {
                        throw new Failure.Error(result);
                    }
                }
                if (verbose || (changes && to != from)) {
                    out.println(to != from
                            ? "mode of " + quoted + " changed from " + shown(from) + " to " + shown(to)
                            : "mode of " + quoted + " retained as " + shown(from));
                }
                int naive = fixed != null ? to : operand.apply(from, file.isDirectory(), 0);
                if (diagnoseSurprises && (to & ~naive) != 0) {
                    throw new Failure.Error("new permissions are " + Modes.symbolic(to) + ", not " + Modes.symbolic(naive));
                }
            });
        }
        return status;
    }

    /** {@code 0644 (rw-r--r--)}, as chmod -v shows a mode. */
    private static String shown(int mode) {
        return Modes.octal(mode) + " (" + Modes.symbolic(mode) + ")";
    }

    /**
     * The process's umask, as the Path API reads it (without changing it where the system
     * tells it). Where it cannot be read, 0: a clause without classes acts on all bits.
     */
    static int currentUmask() {
        try {
            return UnixFiles.umask().bits();
        } catch (IOException e) {
            return 0;
        }
    }
}
