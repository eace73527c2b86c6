package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * A walk over a path and, for {@code -R}, everything below it, in the order GNU tools take:
 * entries in the order the directory lists them, a directory before its entries (chmod, which
 * may have to open it first) or after them (chown and chgrp). Symbolic links are never
 * followed into.
 */
final class Tree {

    /** The work done on one path; {@code operand} is true for a path given on the command line. */
    @FunctionalInterface
    interface Visitor {
        void visit(String path, boolean operand) throws IOException;
    }

    private Tree() {}

    /**
     * Visits path (and below it when recursive, a directory before or after its entries),
     * reporting each failure; 0 when none, else 1.
     */
    static int walk(String path, boolean recursive, boolean directoryLast, PrintStream err, Visitor visitor) {
        return walk(path, true, recursive, directoryLast, err, visitor);
    }

    private static int walk(String path, boolean operand, boolean recursive, boolean directoryLast, PrintStream err,
            Visitor visitor) {
        if (!recursive || !Modes.isDirectory(path)) {
            return visit(path, operand, err, visitor);
        }
        int status = directoryLast ? Command.OK : visit(path, operand, err, visitor);
        status |= walkEntries(path, directoryLast, err, visitor);
        return directoryLast ? status | visit(path, operand, err, visitor) : status;
    }

    private static int visit(String path, boolean operand, PrintStream err, Visitor visitor) {
        try {
            visitor.visit(path, operand);
            return Command.OK;
        } catch (IOException e) {
            Command.report(err, path, e);
            return Command.FAILED;
        }
    }

    private static int walkEntries(String path, boolean directoryLast, PrintStream err, Visitor visitor) {
        List<String> entries = new ArrayList<>();
        try (DirectoryStream<Path> stream = Files.newDirectoryStream(Path.of(path))) {
            String prefix = path.endsWith("/") ? path : path + "/";
            for (Path entry : stream) {
                entries.add(prefix + entry.getFileName());
            }
        } catch (IOException e) {
            Command.report(err, path, e);
            return Command.FAILED;
        }
        int status = Command.OK;
        for (String entry : entries) {
            status |= walk(entry, false, true, directoryLast, err, visitor);
        }
        return status;
    }
}
