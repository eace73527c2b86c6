package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.PrintStream;

/**
 * {@code ventrix rm PATH...}: removes each path, whatever it names except a directory. A symbolic
 * link is removed itself; its target stays.
 */
final class RemoveCommand implements Command {

    @Override
    public String usage() {
        return "rm PATH...";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length == 0) {
            return usageError(err);
        }
        return forEachPath(args, 0, err, UnixVentrix::symlinkDelete);
    }
}
