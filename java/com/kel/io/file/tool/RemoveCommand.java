package com.kel.io.file.tool;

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
                remove(Names.bytes(path));
                if (options.has("verbose")) {
                    out.println("removed " + Names.quote(path));
                }
            } catch (IOException e) {
                if (force && e instanceof Failure.Error && absent(((Failure.Error) e).errno)) {
                    continue;
                }
                report(err, path, e);
                status = FAILED;
            }
        }
        return status;
    }

    /**
     * Removes path. A trailing slash after a link to a directory names the directory, which is
     * not removed: the system answers ENOTDIR for the link, rm(1) "Is a directory".
     */
    private static void remove(byte[] path) throws IOException {
        int error = CommandNatives.unlink(path);
        if (error == Failure.ENOTDIR && path.length > 0 && path[path.length - 1] == '/'
                && CommandNatives.status(CommandNatives.WORKING_DIRECTORY, path, true, new long[CommandNatives.STATUS_SLOTS]) == 0) {
            // The name with its slash is a directory (through a link): not removed, as rm(1) refuses it.
            error = Failure.EISDIR;
        }
        if (error != 0) {
            throw new Failure.Error(error);
        }
    }

    /**
     * The errors by which rm -f knows that nothing is there: ENOENT, and ENOTDIR for a name
     * below a file. Anything else, a name the system refuses (EILSEQ) included, is reported.
     */
    private static boolean absent(int errno) {
        return errno == Failure.ENOENT || errno == Failure.ENOTDIR;
    }
}
