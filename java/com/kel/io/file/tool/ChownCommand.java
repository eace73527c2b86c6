package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.util.Arrays;
import java.util.List;

/**
 * {@code ventrix chown [-Rcv] [USER][:[GROUP]] PATH...}: gives each path to a user and, after a
 * colon, a group: {@code USER:GROUP}, {@code USER} alone, {@code :GROUP} alone, {@code USER:}
 * for the user and the user's login group. Names or decimal ids ({@code +} first: an id only),
 * read as chown(1) reads them (see {@link Ownership}); both are checked before any file
 * changes. A symbolic link operand is followed: its target changes, as with chown(1); with
 * {@code -h} the link itself changes.
 */
final class ChownCommand extends Command {

    @Override
    String name() {
        return "chown";
    }

    @Override
    String usage() {
        return "chown [-Rchv] ([USER][:[GROUP]] | --reference=RFILE) PATH...";
    }

    @Override
    String help() {
        return "Gives each PATH to USER and, after ':', to GROUP (names or decimal ids); USER: means the user's\n"
                + "login group; with --reference=RFILE, RFILE's owner and group. A symbolic link's target changes\n"
                + "(with -h, the link itself).\n" + Ownership.OPTIONS_HELP;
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
            return Ownership.change(options.operands, facts.uid(), facts.gid(), options,
                    false, out, err);
        }
        requireOperands(options, 2);
        String owners = options.operands.get(0);
        int colon = owners.indexOf(':');
        String user = colon < 0 ? owners : owners.substring(0, colon);
        // Both are resolved before any file changes: a bad group changes no owner.
        long uid = Ownership.UNCHANGED;
        long gid = Ownership.UNCHANGED;
        try {
            // The parts are looked up as the bytes typed, split at the first ':' byte.
            byte[] typed = Names.bytes(owners);
            int at = indexOf(typed, (byte) ':');
            byte[] userBytes = at < 0 ? typed : Arrays.copyOf(typed, at);
            byte[] groupBytes = at < 0 ? new byte[0] : Arrays.copyOfRange(typed, at + 1, typed.length);
            if (userBytes.length > 0) {
                long[] ids = Ownership.user(userBytes);
                if (ids == null) {
                    err.println("ventrix: invalid user: " + Names.quote(owners));
                    return FAILED;
                }
                uid = ids[0];
                if (at >= 0 && groupBytes.length == 0) {
                    // USER: is the user's login group, from the user database.
                    if (ids[1] < 0) {
                        err.println("ventrix: cannot get the login group of a numeric UID");
                        return FAILED;
                    }
                    gid = ids[1];
                }
            }
            if (groupBytes.length > 0 && (gid = Ownership.groupOrSay(groupBytes, owners, err)) < 0) {
                return FAILED;
            }
        } catch (IOException e) {
            report(err, owners, e);
            return FAILED;
        }
        // A user alone is shown by -v and -c as typed (65534, not its name), as GNU shows it.
        return Ownership.change(options.operands.subList(1, options.operands.size()), uid, gid,
                colon < 0 ? user : null, null, options, false, out, err);
    }

    private static int indexOf(byte[] bytes, byte b) {
        for (int i = 0; i < bytes.length; i++) {
            if (bytes[i] == b) {
                return i;
            }
        }
        return -1;
    }
}
