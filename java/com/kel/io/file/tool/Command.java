package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;

/**
 * One subcommand of the {@code ventrix} command: its options, its help, and its work. Exit
 * statuses, as GNU's tools give them: 0 when everything succeeded, 1 when an operand failed or
 * on a usage error. ({@code ventrix} itself exits 2 without a subcommand it knows or without its
 * library: {@link Ventrix#NO_COMMAND}.)
 */
abstract class Command {

    static final int OK = 0;
    static final int FAILED = 1;
    static final int USAGE = 1;

    /** The subcommand's name, {@code chmod}. */
    abstract String name();

    /** The usage line after "ventrix ", {@code chmod [-Rv] MODE PATH...}. */
    abstract String usage();

    /** What --help prints after the usage line: what the command does and its options. */
    abstract String help();

    /** The options the subcommand knows besides --help. */
    List<Options.Option> options() {
        return List.of();
    }

    /** The exit status of a usage error: GNU's 1, unless the tool this command stands beside exits otherwise. */
    int usageStatus() {
        return USAGE;
    }

    /** Whether an argument that starts with '-' is an operand all the same. */
    boolean operandLike(String arg) {
        return false;
    }

    /** Does the work; usage errors are raised as {@link Options.UsageException}. */
    abstract int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException;

    /** Runs the command on its arguments (the subcommand's name removed). */
    final int main(String[] args, PrintStream out, PrintStream err) {
        try {
            List<Options.Option> known = new ArrayList<>(options());
            known.add(Options.flag('\0', "help"));
            Options options = Options.parse(args, known, this::operandLike);
            if (options.has("help")) {
                out.println("usage: ventrix " + usage());
                out.print(help());
                return OK;
            }
            return run(options, out, err);
        } catch (Options.UsageException e) {
            err.println("ventrix " + name() + ": " + e.getMessage());
            err.println("usage: ventrix " + usage());
            err.println("Try 'ventrix " + name() + " --help' for more information.");
            return usageStatus();
        }
    }

    /**
     * Prints {@code ventrix: 'NAME': what went wrong} for a failed operand or file, the name
     * quoted as GNU tools quote it; for an operand whose bytes were not told and whose text may
     * have lost some, {@code ventrix: cannot name 'x\uFFFD' in this locale}.
     */
    static void report(PrintStream err, byte[] name, IOException e) {
        err.println("ventrix: " + (e instanceof Names.CannotName ? e.getMessage()
                : Names.quote(name) + ": " + Failure.reason(e)));
    }

    /** {@link #report(PrintStream, byte[], IOException)} for an operand's text. */
    static void report(PrintStream err, String path, IOException e) {
        report(err, Names.shown(path), e);
    }

    /** Fails with "missing operand" when fewer than {@code least} operands are given. */
    static void requireOperands(Options options, int least) throws Options.UsageException {
        if (options.operands.size() < least) {
            throw new Options.UsageException(options.operands.isEmpty()
                    ? "missing operand" : "missing operand after '" + options.operands.get(options.operands.size() - 1) + "'");
        }
    }

    /** The work done for one path operand. */
    @FunctionalInterface
    interface PathAction {
        void run(String path) throws IOException;
    }

    /**
     * Runs action on each path the library can name as it was typed, reporting each failure and
     * going on; 0 when all succeeded, else 1.
     */
    static int forEachPath(List<String> paths, PrintStream err, PathAction action) {
        int status = OK;
        for (String path : paths) {
            try {
                Names.bytes(path);
                action.run(path);
            } catch (IOException e) {
                report(err, path, e);
                status = FAILED;
            }
        }
        return status;
    }
}
