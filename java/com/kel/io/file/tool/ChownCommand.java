package com.kel.io.file.tool;

import java.io.PrintStream;
import java.util.List;

/**
 * {@code ventrix chown [-Rcv] [USER][:[GROUP]] PATH...}: gives each path to a user and, after a
 * colon, a group: {@code USER:GROUP}, {@code USER} alone, {@code :GROUP} alone, {@code USER:}
 * for the user and the user's login group. Names or decimal ids; both are checked before any
 * file changes. A symbolic link is followed: its target changes, as with chown(1).
 */
final class ChownCommand extends Command {

    @Override
    String name() {
        return "chown";
    }

    @Override
    String usage() {
        return "chown [-Rcv] [USER][:[GROUP]] PATH...";
    }

    @Override
    String help() {
        return "Gives each PATH to USER and, after ':', to GROUP (names or decimal ids); USER: means the user's\n"
                + "login group. A symbolic link's target changes.\n" + Ownership.OPTIONS_HELP;
    }

    @Override
    List<Options.Option> options() {
        return Ownership.options();
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        requireOperands(options, 2);
        String owners = options.operands.get(0);
        int colon = owners.indexOf(':');
        String user = colon < 0 ? owners : owners.substring(0, colon);
        String group = colon < 0 ? null : owners.substring(colon + 1);
        // Both names are resolved before any file changes: a bad group changes no owner.
        if (!user.isEmpty() && !Ownership.userExists(user)) {
            err.println("ventrix: invalid user: " + ChmodCommand.quote(owners));
            return FAILED;
        }
        if (group != null && group.isEmpty() && !user.isEmpty()) {
            group = Ownership.loginGroup(user);
            if (group == null) {
                err.println("ventrix: " + ChmodCommand.quote(owners) + ": no login group known for this user");
                return FAILED;
            }
        } else if (group != null && !group.isEmpty() && !Ownership.groupExists(group)) {
            err.println("ventrix: invalid group: " + ChmodCommand.quote(owners));
            return FAILED;
        }
        // An empty part stays as it is (the library would read "" as id 0).
        return Ownership.change(options.operands.subList(1, options.operands.size()), user.isEmpty() ? null : user,
                group == null || group.isEmpty() ? null : group, options, false, out, err);
    }
}
