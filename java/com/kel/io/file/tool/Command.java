package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;

/** One subcommand of the {@code ventrix} command. */
interface Command {

    /** The usage line, without the leading "ventrix ". */
    String usage();

    /**
     * Runs the command on its arguments (the subcommand's name removed).
     *
     * @return the exit status: 0 on success, 1 when an operand failed, 2 on a usage error
     */
    int run(String[] args, PrintStream out, PrintStream err);

    /** The work done for one path operand. */
    @FunctionalInterface
    interface PathAction {
        void run(String path) throws IOException;
    }

    /** Prints the usage line and answers the exit status of a usage error. */
    default int usageError(PrintStream err) {
        err.println("usage: ventrix " + usage());
        return 2;
    }

    /**
     * Runs action on each of {@code args[first..]}, reporting a failure as
     * "ventrix NAME: PATH: message" and going on with the next path.
     *
     * @return 0 when every path succeeded, else 1
     */
    default int forEachPath(String[] args, int first, PrintStream err, PathAction action) {
        String name = usage().split(" ", 2)[0];
        int status = 0;
        for (int i = first; i < args.length; i++) {
            try {
                action.run(args[i]);
            } catch (IOException e) {
                err.println("ventrix " + name + ": " + args[i] + ": " + e.getMessage());
                status = 1;
            }
        }
        return status;
    }
}
