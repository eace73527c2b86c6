package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import com.kel.io.file.exception.UnixIOException;
import java.io.IOException;
import java.io.PrintStream;
import java.util.List;

/**
 * {@code ventrix rm [-fv] PATH...}: removes each path, whatever it names except a directory. A
 * symbolic link is removed itself; its target stays. Never asks: there is no {@code -i}, and no
 * {@code -r} (the library removes no directory).
 */
final class RemoveCommand extends Command {

    @Override
    String name() {
        return "rm";
    }

    @Override
    String usage() {
        return "rm [-fv] PATH...";
    }

    @Override
    String help() {
        return "Removes each PATH (a symbolic link itself, never its target); not a directory. Never asks.\n"
                + "  -f, --force    ignore paths that do not exist; no error without operands\n"
                + "  -v, --verbose  say what was removed\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('f', "force"), Options.flag('v', "verbose"));
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        boolean force = options.has("force");
        if (!force) {
            requireOperands(options, 1);
        }
        int status = OK;
        for (String path : options.operands) {
            try {
                UnixVentrix.symlinkDelete(path);
                if (options.has("verbose")) {
                    out.println("removed " + ChmodCommand.quote(path));
                }
            } catch (IOException e) {
                if (force && e instanceof UnixIOException && nonexistent(((UnixIOException) e).getErrno())) {
                    continue;
                }
                report(err, path, e);
                status = FAILED;
            }
        }
        return status;
    }

    /** The errors that rm -f takes as "nothing there": ENOENT, ENOTDIR, EINVAL, EILSEQ. */
    private static boolean nonexistent(int errno) {
        return errno == 2 || errno == 20 || errno == 22 || errno == 84;
    }
}
