package com.kel.io.file.tool;

import com.kel.io.file.UnixStatus;
import java.io.IOException;
import java.io.PrintStream;
import java.util.List;

/**
 * The work that {@code chown} and {@code chgrp} share: reading users and groups as chown(1)
 * reads them, before any file changes; the changes, through a walk that cannot be redirected;
 * the {@code -v} lines.
 *
 * <p>A user or group is read as chown(1) reads it, not by the library's rule for the texts of
 * {@code setFileOwner} (where digits are an id without a lookup and the empty text is id 0):
 * a name first, looked up in the system's databases, and when there is no such name a decimal
 * number up to 4294967294; with a leading {@code +} a number only. An empty part leaves that id
 * as it is.
 */
final class Ownership {

    /** The id that leaves an owner or group as it is. */
    static final long UNCHANGED = -1;
    private static final long LARGEST_ID = 4294967294L;

    private Ownership() {}

    /** The decimal number of name ({@code +} first allowed), -1 when it is none or out of range. */
    private static long number(byte[] name) {
        String digits = new String(name, java.nio.charset.StandardCharsets.ISO_8859_1);
        digits = digits.startsWith("+") ? digits.substring(1) : digits;
        if (digits.isEmpty() || digits.length() > 10 || !digits.chars().allMatch(c -> c >= '0' && c <= '9')) {
            return -1;
        }
        long value = Long.parseLong(digits);
        return value <= LARGEST_ID ? value : -1;
    }

    /** The uid and login gid of a user given by name or number, as bytes; null when there is none. */
    static long[] user(byte[] name) {
        if (name.length == 0 || name[0] != '+') {
            long[] ids = CommandNatives.user(name);
            if (ids != null) {
                return ids;
            }
        }
        long uid = number(name);
        return uid < 0 ? null : new long[] {uid, CommandNatives.loginGroup(uid)};
    }

    /** The gid of a group given by name or number, as bytes; -1 when there is none. */
    static long group(byte[] name) {
        if (name.length == 0 || name[0] != '+') {
            long gid = CommandNatives.group(name);
            if (gid >= 0) {
                return gid;
            }
        }
        return number(name);
    }

    /**
     * The gid of a group operand's text (all of the operand, or its part after ':'): the gid, or
     * -1 after saying {@code invalid group: 'OPERAND'} as GNU does.
     */
    static long groupOrSay(byte[] group, String operand, PrintStream err) {
        long gid = group(group);
        if (gid < 0) {
            err.println("ventrix: invalid group: " + Names.quote(operand));
        }
        return gid;
    }

    /** The user database's name for uid, else the number. */
    static String userName(long uid) {
        byte[] name = CommandNatives.userName(uid);
        return name != null ? Names.text(name) : Long.toString(uid);
    }

    /** The group database's name for gid, else the number. */
    static String groupName(long gid) {
        byte[] name = CommandNatives.groupName(gid);
        return name != null ? Names.text(name) : Long.toString(gid);
    }

    /**
     * Gives each path (and with {@code -R} everything below it) to uid and gid (either may be
     * {@link #UNCHANGED}), printing what {@code -v} or {@code -c} ask for in GNU's words. An
     * operand that is a symbolic link has its target changed, unless {@code -h} says to change the
     * link itself; with {@code -R} a link is changed itself and never followed, as chown -R does.
     */
    static int change(List<String> paths, long uid, long gid, Options options, boolean chgrp, PrintStream out,
            PrintStream err) {
        return change(paths, uid, gid, null, null, options, chgrp, out, err);
    }

    /**
     * {@link #change(List, long, long, Options, boolean, PrintStream, PrintStream)}, the new owner
     * and group shown in -v and -c as typed ({@code 65534}, as GNU echoes them), null for their
     * names in the databases.
     */
    static int change(List<String> paths, long uid, long gid, String userTyped, String groupTyped, Options options,
            boolean chgrp, PrintStream out, PrintStream err) {
        boolean recursive = options.has("recursive");
        boolean verbose = options.has("verbose");
        boolean changes = options.has("changes");
        boolean linkItself = options.has("no-dereference");
        int status = Command.OK;
        for (String path : paths) {
            status |= Tree.walk(path, recursive, true, err, file -> {
                boolean follow = file.operand && !recursive && !linkItself;
                UnixStatus before = follow ? file.followedStatus() : file.status;
                int error = file.changeOwner(uid, gid, follow);
                if (error != 0) {
                    throw new Failure.Error(error);
                }
                if (!verbose && !changes) {
                    return;
                }
                long oldUid = before.uid();
                long oldGid = before.gid();
                long newUid = uid == UNCHANGED ? oldUid : uid;
                long newGid = gid == UNCHANGED ? oldGid : gid;
                boolean changed = newUid != oldUid || newGid != oldGid;
                String q = Names.quote(file.path);
                String newGroup = groupTyped != null ? groupTyped : groupName(newGid);
                if (chgrp) {
                    if (verbose || changed) {
                        out.println(changed ? "changed group of " + q + " from " + groupName(oldGid) + " to "
                                + newGroup : "group of " + q + " retained as " + newGroup);
                    }
                    return;
                }
                String oldOwners = userName(oldUid) + (gid != UNCHANGED ? ":" + groupName(oldGid) : "");
                String newOwners = (uid == UNCHANGED ? "" : userTyped != null ? userTyped : userName(newUid))
                        + (gid != UNCHANGED ? ":" + newGroup : "");
                if (verbose || changed) {
                    out.println(changed ? "changed ownership of " + q + " from " + oldOwners + " to " + newOwners
                            : "ownership of " + q + " retained as " + newOwners);
                }
            });
        }
        return status;
    }

    static List<Options.Option> options() {
        return List.of(Options.flag('R', "recursive"), Options.flag('c', "changes"), Options.flag('v', "verbose"),
                Options.flag('h', "no-dereference"), Options.required('\0', "reference"));
    }

    /**
     * The facts of --reference's file RFILE (its target, when a link), as chown, chgrp and chmod
     * take them: null when it is not given; a failure reported as GNU's "failed to get
     * attributes of".
     */
    static FileStatus reference(Options options) throws IOException {
        String reference = options.value("reference");
        if (reference == null) {
            return null;
        }
        byte[] name = Names.bytes(reference);
        try {
            return FileStatus.of(name, true);
        } catch (Failure.Error e) {
            throw new Failure.Error("failed to get attributes of " + Names.quote(reference) + ": "
                    + Failure.describe(e.errno));
        }
    }

    static final String OPTIONS_HELP = "  -R, --recursive  change directories and everything below them; symbolic links met\n"
            + "                   there are changed themselves, never followed\n"
            + "  -h, --no-dereference  change a symbolic link operand itself, not its target\n"
            + "  -c, --changes    like --verbose, but only for the files that change\n"
            + "  -v, --verbose    say what was done for every file\n";
}
