package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.util.List;

/**
 * {@code ventrix chgrp [-Rchv] GROUP PATH...}: gives each path to a group, named or given as a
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
        return "chgrp [-Rchv] (GROUP | --reference=RFILE) PATH...";
    }

    @Override
    String help() {
        return "Gives each PATH to GROUP (a name or a decimal id). A symbolic link's target changes (with -h,\n"
                + "the link itself).\n"
                + Ownership.OPTIONS_HELP;
    }

    @Override
    List<Options.Option> options() {
        return Ownership.options();
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        if (options.value("reference") != null) {
            requireOperands(options, 1);
            FileStatus facts;
            try {
                facts = Ownership.reference(options);
            } catch (IOException e) {
                err.println("ventrix: " + e.getMessage());
                return FAILED;
            }
            return Ownership.change(options.operands, Ownership.UNCHANGED, facts.gid(), options, true,
                    out, err);
        }
        requireOperands(options, 2);
        String group = options.operands.get(0);
        long gid = Ownership.UNCHANGED;
        try {
            byte[] typed = Names.bytes(group);
            if (typed.length > 0 && (gid = Ownership.groupOrSay(typed, group, err)) < 0) {
                return FAILED;
            }
        } catch (IOException e) {
            report(err, group, e);
            return FAILED;
        }
        return Ownership.change(options.operands.subList(1, options.operands.size()), Ownership.UNCHANGED, gid,
                null, group.isEmpty() ? null : group, options, true, out, err);
    }
}
