package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * {@code ventrix chmod [-Rcv] MODE PATH...}: changes the mode of each path as GNU chmod would
 * (see {@link ModeOperand}). Built on the library, which never changes a symbolic link nor what
 * it points to: a link given as an operand is reported and left as it is (exit status 1); links
 * met below a directory with {@code -R} are passed over, as GNU chmod passes them over.
 */
final class ChmodCommand extends Command {

    @Override
    String name() {
        return "chmod";
    }

    @Override
    String usage() {
        return "chmod [-Rcv] MODE PATH...";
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
        return List.of(Options.flag('R', "recursive"), Options.flag('c', "changes"), Options.flag('v', "verbose"));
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
        if (diagnoseSurprises) {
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
            operand = ModeOperand.parse(mode);
        } catch (IllegalArgumentException e) {
            throw new Options.UsageException(e.getMessage());
        }
        int umask = operand.needsUmask() || diagnoseSurprises ? currentUmask() : 0;
        boolean verbose = options.has("verbose");
        boolean changes = options.has("changes");
        int status = OK;
        for (String path : paths) {
            status |= Tree.walk(path, options.has("recursive"), false, err, (file, given) -> {
                if (UnixVentrix.isSymLink(file) == 1) {
                    if (given) {
                        throw new Failure.Error("symbolic link, mode left unchanged");
                    }
                    if (verbose) {
                        out.println("neither symbolic link " + quote(file) + " nor referent has been changed");
                    }
                    return;
                }
                int from = Modes.read(file);
                boolean directory = Modes.isDirectory(file);
                int to = operand.apply(from, directory, umask);
                if (to != from) {
                    Modes.write(file, from, to);
                }
                if (verbose || (changes && to != from)) {
                    out.println(to != from
                            ? "mode of " + quote(file) + " changed from " + shown(from) + " to " + shown(to)
                            : "mode of " + quote(file) + " retained as " + shown(from));
                }
                int naive = operand.apply(from, directory, 0);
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

    /** A file name in the quotes GNU tools put around it in the C locale. */
    static String quote(String name) {
        return "'" + name + "'";
    }

    /**
     * The process's umask, which Java cannot ask for directly: Linux shows it in
     * /proc/self/status. Where it cannot be read, 0: a clause without classes acts on all bits.
     */
    static int currentUmask() {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
                if (line.startsWith("Umask:")) {
                    return Integer.parseInt(line.substring(6).trim(), 8) & 0777;
                }
            }
        } catch (IOException | NumberFormatException e) {
            // fall through: no umask known
        }
        return 0;
    }
}
