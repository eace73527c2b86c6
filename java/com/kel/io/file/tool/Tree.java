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
 * a directory before its entries, entries in the order the directory lists them. Symbolic
 * links are never followed into.
 */
final class Tree {

    /** The work done on one path; {@code operand} is true for a path given on the command line. */
    @FunctionalInterface
    interface Visitor {
        void visit(String path, boolean operand) throws IOException;
    }

    private Tree() {}

    /** Visits path (and below it when recursive), reporting each failure; 0 when none, else 1. */
    static int walk(String path, boolean recursive, PrintStream err, Visitor visitor) {
        return walk(path, true, recursive, err, visitor);
    }

    private static int walk(String path, boolean operand, boolean recursive, PrintStream err, Visitor visitor) {
        int status = Command.OK;
        try {
            visitor.visit(path, operand);
        } catch (IOException e) {
            Command.report(err, path, e);
            status = Command.FAILED;
        }
        if (!recursive || !Modes.isDirectory(path)) {
            return status;
        }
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
        for (String entry : entries) {
            status |= walk(entry, false, true, err, visitor);
        }
        return status;
    }
}
