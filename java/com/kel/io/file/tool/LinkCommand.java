package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import com.kel.io.file.exception.FileNotFoundException;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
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
        if (operands.size() == 1) {
            // ln -s TARGET: a link of TARGET's last name in the current directory.
            return make(operands.get(0), "./" + lastName(operands.get(0)), options, out, err);
        }
        String last = operands.get(operands.size() - 1);
        try {
            // Whether it is a directory is asked of the name typed, and links are made below it.
            Names.bytes(last);
        } catch (IOException e) {
            report(err, last, e);
            return FAILED;
        }
        if (operands.size() == 2 && !isDirectory(last)) {
            return make(operands.get(0), last, options, out, err);
        }
        if (!isDirectory(last)) {
            err.println("ventrix: target " + Names.quote(last) + " is not a directory");
            return FAILED;
        }
        String directory = last.endsWith("/") ? last : last + "/";
        int status = OK;
        for (String target : operands.subList(0, operands.size() - 1)) {
            status |= make(target, directory + lastName(target), options, out, err);
        }
        return status;
    }

    private static int make(String target, String link, Options options, PrintStream out, PrintStream err) {
        try {
            Names.bytes(target);
            byte[] linkBytes = Names.bytes(link);
            if (exists(link)) {
                if (!options.has("force")) {
                    throw new Failure.Error(Failure.EEXIST);
                }
                if (Modes.isDirectory(link)) {
                    throw new Failure.Error("cannot overwrite directory");
                }
                if (sameFile(Names.bytes(target), linkBytes)) {
                    // Removing the link's place would remove the target itself, as ln(1) refuses.
                    err.println("ventrix: " + Names.quote(target) + " and " + Names.quote(link) + " are the same file");
                    return FAILED;
                }
                UnixVentrix.symlinkDelete(link);
            }
            UnixVentrix.createSymLink(link, target);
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
        long[] targetFacts = new long[CommandNatives.FACTS];
        long[] linkFacts = new long[CommandNatives.FACTS];
        return CommandNatives.status(CommandNatives.WORKING_DIRECTORY, target, true, targetFacts) == 0
                && CommandNatives.status(CommandNatives.WORKING_DIRECTORY, link, false, linkFacts) == 0
                && targetFacts[CommandNatives.DEVICE] == linkFacts[CommandNatives.DEVICE]
                && targetFacts[CommandNatives.INODE] == linkFacts[CommandNatives.INODE];
    }

    /** Whether anything, a dangling link included, stands at path. */
    private static boolean exists(String path) throws IOException {
        try {
            UnixVentrix.isSymLink(path);
            return true;
        } catch (FileNotFoundException e) {
            return false;
        }
    }

    /** Whether path is a directory or a link to one, as ln(1) asks. */
    private static boolean isDirectory(String path) {
        try {
            return Files.isDirectory(Path.of(path));
        } catch (InvalidPathException e) {
            return false;
        }
    }

    /** The last name of a path, trailing slashes left out: {@code b} for {@code /a/b/}. */
    static String lastName(String path) {
        String trimmed = path;
        while (trimmed.length() > 1 && trimmed.endsWith("/")) {
            trimmed = trimmed.substring(0, trimmed.length() - 1);
        }
        int slash = trimmed.lastIndexOf('/');
        return slash >= 0 && trimmed.length() > 1 ? trimmed.substring(slash + 1) : trimmed;
    }
}
