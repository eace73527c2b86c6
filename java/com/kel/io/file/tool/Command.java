package com.kel.io.file.tool;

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
}
