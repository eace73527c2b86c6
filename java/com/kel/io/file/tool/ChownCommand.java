package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * {@code ventrix chown USER[:GROUP] PATH...}: gives each path to a user and, when one is given
 * after a colon, to a group; {@code :GROUP} changes the group alone. Users and groups are names
 * or decimal ids. A symbolic link is followed: its target changes, as with chown(1).
 */
final class ChownCommand implements Command {

    @Override
    public String usage() {
        return "chown USER[:GROUP] PATH...";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length < 2) {
            return usageError(err);
        }
        String operand = args[0];
        int colon = operand.indexOf(':');
        String user = colon < 0 ? operand : operand.substring(0, colon);
        String group = colon < 0 ? null : operand.substring(colon + 1);
        // An empty part would be taken as id 0 by the library: refuse it rather than give
        // files to root by accident. ":GROUP" leaves the owner alone, as chown(1) does.
        boolean ownerOnly = group == null;
        if ((ownerOnly && user.isEmpty()) || (!ownerOnly && group.isEmpty())) {
            err.println("ventrix chown: invalid owner '" + operand + "'");
            return usageError(err);
        }
        return forEachPath(args, 1, err, path -> {
            String target = target(path);
            if (!user.isEmpty()) {
                UnixVentrix.setFileOwner(target, user);
            }
            if (group != null) {
                UnixVentrix.setFileGroup(target, group);
            }
        });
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
            given = Paths.get(path);
        } catch (InvalidPathException e) {
            return path; // not a path the JDK can name; the library reports on it itself
        }
        if (!Files.isSymbolicLink(given)) {
            return path;
        }
        try {
            return given.toRealPath().toString();
        } catch (NoSuchFileException e) {
            throw new IOException("symbolic link leads to no file", e);
        } catch (IOException e) {
            throw new IOException("cannot follow the symbolic link: " + e, e);
        }
    }
}
