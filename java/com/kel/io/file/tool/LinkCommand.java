package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * {@code ventrix ln -s [-f] TARGET [LINK]} and {@code ventrix ln -s [-f] TARGET... DIR}: makes
 * symbolic links holding each TARGET as given (it need not exist): at LINK, or inside DIR (or the
 * current directory) under TARGET's last name, as ln(1) does. Something already at the link's
 * place is an error, or with {@code -f} removed first (never a directory). Only symbolic links:
 * the library makes no hard links, so {@code -s} is required.
 */
final class LinkCommand extends Command {

    @Override
    String name() {
        return "ln";
    }

    @Override
    String usage() {
        return "ln -s [-fv] TARGET [LINK] | ln -s [-fv] TARGET... DIR";
    }

    @Override
    String help() {
        return "Makes symbolic links holding each TARGET: at LINK, or in DIR (or the current directory) under\n"
                + "TARGET's last name. Hard links are not made: -s is required.\n"
                + "  -s, --symbolic  make symbolic links\n"
                + "  -f, --force     remove what stands at a link's place first (never a directory)\n"
                + "  -v, --verbose   print the name of each link made\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('s', "symbolic"), Options.flag('f', "force"), Options.flag('v', "verbose"));
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        if (!options.has("symbolic")) {
            throw new Options.UsageException("only symbolic links are made: give -s");
        }
        requireOperands(options, 1);
        List<String> operands = options.operands;
        List<byte[]> targets = new ArrayList<>();
        for (String operand : operands) {
            try {
                targets.add(Names.bytes(operand));
            } catch (IOException e) {
                report(err, operand, e);
                return FAILED;
            }
        }
        if (operands.size() == 1) {
            // ln -s TARGET: a link of TARGET's last name in the current directory.
            return make(targets.get(0), Names.below(new byte[] {'.'}, lastName(targets.get(0))), options, out, err);
        }
        byte[] last = targets.remove(targets.size() - 1);
        if (targets.size() == 1 && !isDirectory(last)) {
            return make(targets.get(0), last, options, out, err);
        }
        if (!isDirectory(last)) {
            err.println("ventrix: target " + Names.quote(last) + " is not a directory");
            return FAILED;
        }
        int status = OK;
        for (byte[] target : targets) {
            status |= make(target, Names.below(last, lastName(target)), options, out, err);
        }
        return status;
    }

    /**
     * Makes link hold target. The system decides whether the name is free: a name that is taken
     * (a file, a dangling link, "file/" for a file) is reported as it reports it (EEXIST), never
     * taken for success. With -f, what stands there (not a directory) is removed first.
     */
    private static int make(byte[] target, byte[] link, Options options, PrintStream out, PrintStream err) {
        try {
            if (options.has("force")) {
                long[] facts = new long[CommandNatives.STATUS_SLOTS];
                int error = CommandNatives.status(CommandNatives.WORKING_DIRECTORY, link, false, facts);
                if (error == 0) {
                    if ((facts[CommandNatives.MODE] & 0170000) == 0040000) {
                        throw new Failure.Error("cannot overwrite directory");
                    }
                    if (sameFile(target, link)) {
                        // Removing the link's place would remove the target itself, as ln(1) refuses.
                        err.println("ventrix: " + Names.quote(target) + " and " + Names.quote(link) + " are the same file");
                        return FAILED;
                    }
                    error = CommandNatives.unlink(link);
                    if (error != 0 && error != Failure.ENOENT) {
                        throw new Failure.Error(error);
                    }
                } else if (error != Failure.ENOENT) {
                    throw new Failure.Error(error);
                }
            }
            int error = CommandNatives.makeSymbolicLink(target, link);
            if (error != 0) {
                throw new Failure.Error(error);
            }
            if (options.has("verbose")) {
                out.println(Names.quote(link) + " -> " + Names.quote(target));
            }
            return OK;
        } catch (IOException e) {
            report(err, link, e);
            return FAILED;
        }
    }

    /**
     * Whether the target, read from the working directory and through links as ln(1) reads it,
     * is the file that stands at the link's place (a link there counted as itself): the same
     * device and inode, through any spelling ({@code data}, {@code ./data}, {@code $PWD/data}).
     */
    private static boolean sameFile(byte[] target, byte[] link) {
        long[] targetFacts = new long[CommandNatives.STATUS_SLOTS];
        long[] linkFacts = new long[CommandNatives.STATUS_SLOTS];
        return CommandNatives.status(CommandNatives.WORKING_DIRECTORY, target, true, targetFacts) == 0
                && CommandNatives.status(CommandNatives.WORKING_DIRECTORY, link, false, linkFacts) == 0
                && targetFacts[CommandNatives.DEVICE] == linkFacts[CommandNatives.DEVICE]
                && targetFacts[CommandNatives.INODE] == linkFacts[CommandNatives.INODE];
    }

    /** Whether path is a directory or a link to one, as ln(1) asks. */
    private static boolean isDirectory(byte[] path) {
        long[] facts = new long[CommandNatives.STATUS_SLOTS];
        return CommandNatives.status(CommandNatives.WORKING_DIRECTORY, path, true, facts) == 0
                && (facts[CommandNatives.MODE] & 0170000) == 0040000;
    }

    /** The last name of a path, trailing slashes left out: {@code b} for {@code /a/b/}. */
    static byte[] lastName(byte[] path) {
        int end = path.length;
        while (end > 1 && path[end - 1] == '/') {
            end--;
        }
        int start = end;
        while (start > 0 && path[start - 1] != '/') {
            start--;
        }
        return start == end ? Arrays.copyOf(path, end) : Arrays.copyOfRange(path, start, end);
    }
}
