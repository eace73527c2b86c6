package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.PrintStream;

/**
 * {@code ventrix chgrp GROUP PATH...}: gives each path to a group, named or given as a decimal
 * id. A symbolic link is followed: its target changes, its owner kept, as with chgrp(1).
 */
final class ChgrpCommand implements Command {

    @Override
    public String usage() {
        return "chgrp GROUP PATH...";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        // An empty group would be taken as id 0 by the library.
        if (args.length < 2 || args[0].isEmpty()) {
            return usageError(err);
        }
        return forEachPath(args, 1, err, path -> UnixVentrix.setFileGroup(ChownCommand.target(path), args[0]));
    }
}
