package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import com.kel.io.file.exception.FileNotFoundException;
import java.io.IOException;
import java.io.PrintStream;

/**
 * {@code ventrix ln -s TARGET LINK}: makes LINK a symbolic link holding the text TARGET, which is
 * stored as given and need not exist. Like ln(1), and unlike {@link UnixVentrix#createSymLink},
 * it fails when something already stands at LINK, since it would otherwise report success for a
 * link it did not make.
 */
final class LinkCommand implements Command {

    @Override
    public String usage() {
        return "ln -s TARGET LINK";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length != 3 || !args[0].equals("-s")) {
            return usageError(err);
        }
        String target = args[1];
        String link = args[2];
        try {
            if (exists(link)) {
                err.println("ventrix ln: " + link + ": already exists");
                return 1;
            }
            UnixVentrix.createSymLink(link, target);
            return 0;
        } catch (IOException e) {
            err.println("ventrix ln: " + link + ": " + e.getMessage());
            return 1;
        }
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
}
