package com.kel.io.file.tool;

import java.io.PrintStream;
import java.util.List;

/**
 * {@code ventrix chgrp [-Rcv] GROUP PATH...}: gives each path to a group, named or given as a
 * decimal id, checked before any file changes. A symbolic link is followed: its target changes,
 * as with chgrp(1).
 */
final class ChgrpCommand extends Command {

    @Override
    String name() {
        return "chgrp";
    }

    @Override
    String usage() {
        return "chgrp [-Rcv] GROUP PATH...";
    }

    @Override
    String help() {
        return "Gives each PATH to GROUP (a name or a decimal id). A symbolic link's target changes.\n"
                + Ownership.OPTIONS_HELP;
    }

    @Override
    List<Options.Option> options() {
        return Ownership.options();
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        requireOperands(options, 2);
        String group = options.operands.get(0);
        if (!group.isEmpty() && !Ownership.groupExists(group)) {
            err.println("ventrix: invalid group: " + ChmodCommand.quote(group));
            return FAILED;
        }
        // An empty group leaves the group as it is (the library would read "" as id 0).
        return Ownership.change(options.operands.subList(1, options.operands.size()),
                null, group.isEmpty() ? null : group, options, true, out, err);
    }
}
