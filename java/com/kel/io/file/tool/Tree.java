package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;

/**
 * A walk over an operand and, for {@code -R}, everything below it, that nobody can redirect:
 * each directory is opened without following a link ({@code O_NOFOLLOW | O_DIRECTORY}) and
 * checked to be the directory just read (device and inode), its entries are read from that
 * descriptor as bytes, and each entry is examined and changed relative to it, never through a
 * link. A directory swapped for a link while the walk runs is not entered; an entry swapped is
 * changed as what it is then (a link is never followed), or not at all.
 *
 * <p>Entries come in the order the directory lists them, a directory before its entries
 * (chmod, which may have to open it up first) or after them (chown and chgrp).
 */
final class Tree {

    /** One file the walk meets. */
    static final class Entry {
        /** The open directory it is in, or {@link CommandNatives#WORKING_DIRECTORY} for an operand. */
        final int directory;
        /** Its name there: one component, or the operand as typed. */
        final byte[] name;
        /** Its path from the operand, for messages. */
        final byte[] path;
        /** Its status as the walk read it: {@link CommandNatives#MODE} and the rest. */
        final long[] facts;
        /** Whether it is an operand, given on the command line. */
        final boolean operand;

        Entry(int directory, byte[] name, byte[] path, long[] facts, boolean operand) {
            this.directory = directory;
            this.name = name;
            this.path = path;
            this.facts = facts;
            this.operand = operand;
        }

        int mode() {
            return (int) facts[CommandNatives.MODE];
        }

        boolean isDirectory() {
            return (mode() & 0170000) == 0040000;
        }

        boolean isLink() {
            return (mode() & 0170000) == 0120000;
        }
    }

    /** The work done on one file. */
    @FunctionalInterface
    interface Visitor {
        void visit(Entry entry) throws IOException;
    }

    private Tree() {}

    /**
     * Visits the operand (and below it when recursive, a directory before or after its
     * entries), reporting each failure; 0 when none, else 1. An operand the library cannot name
     * as typed is reported and nothing is done with it.
     */
    static int walk(String operand, boolean recursive, boolean directoryLast, PrintStream err, Visitor visitor) {
        byte[] name;
        try {
            name = Names.bytes(operand);
        } catch (IOException e) {
            Command.report(err, operand, e);
            return Command.FAILED;
        }
        long[] facts = new long[CommandNatives.FACTS];
        int error = CommandNatives.status(CommandNatives.WORKING_DIRECTORY, name, false, facts);
        if (error != 0) {
            Command.report(err, name, new Failure.Error(error));
            return Command.FAILED;
        }
        return walk(new Entry(CommandNatives.WORKING_DIRECTORY, name, name, facts, true), recursive, directoryLast,
                err, visitor);
    }

    private static int walk(Entry entry, boolean recursive, boolean directoryLast, PrintStream err, Visitor visitor) {
        if (!recursive || !entry.isDirectory()) {
            return visit(entry, err, visitor);
        }
        int status = directoryLast ? Command.OK : visit(entry, err, visitor);
        status |= walkEntries(entry, directoryLast, err, visitor);
        return directoryLast ? status | visit(entry, err, visitor) : status;
    }

    private static int visit(Entry entry, PrintStream err, Visitor visitor) {
        try {
            visitor.visit(entry);
            return Command.OK;
        } catch (IOException e) {
            Command.report(err, entry.path, e);
            return Command.FAILED;
        }
    }

    private static int walkEntries(Entry entry, boolean directoryLast, PrintStream err, Visitor visitor) {
        long[] opened = new long[CommandNatives.FACTS];
        int directory = CommandNatives.openDirectory(entry.directory, entry.name, opened);
        if (directory < 0) {
            Command.report(err, entry.path, new Failure.Error(-directory));
            return Command.FAILED;
        }
        try {
            if (opened[CommandNatives.DEVICE] != entry.facts[CommandNatives.DEVICE]
                    || opened[CommandNatives.INODE] != entry.facts[CommandNatives.INODE]) {
                // Another directory took its place since it was read: not this walk's to enter.
                Command.report(err, entry.path, new Failure.Error("directory replaced while walked, not entered"));
                return Command.FAILED;
            }
            int[] error = new int[1];
            byte[][] names = CommandNatives.readNames(directory, error);
            if (names == null) {
                Command.report(err, entry.path, new Failure.Error(error[0]));
                return Command.FAILED;
            }
            int status = Command.OK;
            for (byte[] name : names) {
                byte[] path = Names.below(entry.path, name);
                long[] facts = new long[CommandNatives.FACTS];
                int failed = CommandNatives.status(directory, name, false, facts);
                if (failed != 0) {
                    Command.report(err, path, new Failure.Error(failed));
                    status = Command.FAILED;
                    continue;
                }
                status |= walk(new Entry(directory, name, path, facts, false), true, directoryLast, err, visitor);
            }
            return status;
        } finally {
            CommandNatives.closeDirectory(directory);
        }
    }
}
