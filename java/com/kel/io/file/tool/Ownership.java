package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.attribute.UserPrincipalLookupService;
import java.nio.file.attribute.UserPrincipalNotFoundException;
import java.util.List;

/**
 * The work that {@code chown} and {@code chgrp} share: checking users and groups before any
 * file changes, following a link to its target, walking trees, and the {@code -v} lines.
 */
final class Ownership {

    private Ownership() {}

    /** Whether text is a decimal id, which the library uses without a lookup. */
    static boolean isId(String text) {
        return !text.isEmpty() && text.length() <= 10 && text.chars().allMatch(c -> c >= '0' && c <= '9')
                && Long.parseLong(text) <= Integer.MAX_VALUE;
    }

    /** Whether the system knows this user (by the C library's lookup, through the JDK). */
    static boolean userExists(String user) {
        if (isId(user)) {
            return true;
        }
        try {
            lookup().lookupPrincipalByName(user);
            return true;
        } catch (UserPrincipalNotFoundException e) {
            return false;
        } catch (IOException e) {
            return true; // the library reports on it when the change is made
        }
    }

    /** Whether the system knows this group. */
    static boolean groupExists(String group) {
        if (isId(group)) {
            return true;
        }
        try {
            lookup().lookupPrincipalByGroupName(group);
            return true;
        } catch (UserPrincipalNotFoundException e) {
            return false;
        } catch (IOException e) {
            return true;
        }
    }

    private static UserPrincipalLookupService lookup() {
        return FileSystems.getDefault().getUserPrincipalLookupService();
    }

    /**
     * The login group id of a user, from the password file (the JDK offers no lookup of it);
     * null when the user is not there.
     */
    static String loginGroup(String user) {
        try {
            for (String line : Files.readAllLines(Path.of("/etc/passwd"))) {
                String[] fields = line.split(":", -1);
                if (fields.length >= 4 && (fields[0].equals(user) || (isId(user) && fields[2].equals(user)))) {
                    return fields[3];
                }
            }
        } catch (IOException e) {
            // no login group known
        }
        return null;
    }

    /**
     * The file a change of {@code path} is meant for: the path itself, or the file a symbolic
     * link leads to. The library reads the ids it keeps from the path without following a link
     * while chown follows it, so a change made through a link would give the target the link's
     * own other id, and a change of both ids through a link would undo the first.
     */
    static String target(String path) throws IOException {
        Path given;
        try {
            given = Path.of(path);
        } catch (InvalidPathException e) {
            return path; // not a path the JDK can name; the library reports on it itself
        }
        if (!Files.isSymbolicLink(given)) {
            return path;
        }
        try {
            return given.toRealPath().toString();
        } catch (NoSuchFileException e) {
            throw new Failure.Error("symbolic link leads to no file");
        }
    }

    /**
     * Gives each path (and with {@code -R} everything below it) to user and group (either may be
     * null: left as it is), printing what {@code -v} or {@code -c} ask for in GNU's words.
     */
    static int change(List<String> paths, String user, String group, Options options, boolean chgrp,
            PrintStream out, PrintStream err) {
        boolean recursive = options.has("recursive");
        boolean verbose = options.has("verbose");
        boolean changes = options.has("changes");
        int status = Command.OK;
        for (String path : paths) {
            status |= Tree.walk(path, recursive, true, err, (file, given) -> {
                if (recursive && UnixVentrix.isSymLink(file) == 1) {
                    // -R changes links themselves; the library can only change what a link leads to.
                    throw new Failure.Error("symbolic link, ownership left unchanged");
                }
                String target = target(file);
                String oldUser = UnixVentrix.getFileOwner(target);
                String oldGroup = UnixVentrix.getFileGroup(target);
                if (user != null) {
                    UnixVentrix.setFileOwner(target, user);
                }
                if (group != null) {
                    UnixVentrix.setFileGroup(target, group);
                }
                if (!verbose && !changes) {
                    return;
                }
                String newUser = UnixVentrix.getFileOwner(target);
                String newGroup = UnixVentrix.getFileGroup(target);
                boolean changed = !newUser.equals(oldUser) || !newGroup.equals(oldGroup);
                String q = ChmodCommand.quote(file);
                if (chgrp) {
                    if (verbose || changed) {
                        out.println(changed ? "changed group of " + q + " from " + oldGroup + " to " + newGroup
                                : "group of " + q + " retained as " + newGroup);
                    }
                    return;
                }
                String oldOwners = oldUser + (group != null ? ":" + oldGroup : "");
                String newOwners = (user != null ? newUser : "") + (group != null ? ":" + newGroup : "");
                if (verbose || changed) {
                    out.println(changed ? "changed ownership of " + q + " from " + oldOwners + " to " + newOwners
                            : "ownership of " + q + " retained as " + newOwners);
                }
            });
        }
        return status;
    }

    static List<Options.Option> options() {
        return List.of(Options.flag('R', "recursive"), Options.flag('c', "changes"), Options.flag('v', "verbose"));
    }

    static final String OPTIONS_HELP = "  -R, --recursive  change directories and everything below them; symbolic links met\n"
            + "                   there are reported and left alone (the library cannot change a link itself)\n"
            + "  -c, --changes    like --verbose, but only for the files that change\n"
            + "  -v, --verbose    say what was done for every file\n";
}
