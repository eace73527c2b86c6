package com.kel.io.file.tool;

import com.kel.io.file.UnixFiles;
import com.kel.io.file.UnixStatus;
import com.kel.io.file.UnixTreeEntry;
import com.kel.io.file.UnixTreeVisitor;
import com.kel.io.file.exception.UnixFailure;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * A walk over an operand and, for {@code -R}, everything below it, that nobody can redirect: the
 * walk of {@link UnixFiles#walk}, which opens each directory without following a link and
 * enters it only when it is (device and inode) the directory just read, reads its entries from
 * that descriptor as bytes, and examines and changes each entry relative to it, never through a
 * link; of any depth, with a bounded number of open descriptors. A directory swapped for a link
 * or another directory while the walk runs is reported and not entered; an entry swapped is
 * changed as what it is then (a link is never followed), or not at all.
 *
 * <p>Entries come in the order the directory lists them, a directory before its entries
 * (chmod, which may have to open it up first) or after them (chown and chgrp).
 */
final class Tree {

    /** One file the walk meets, valid during the visitor's call. */
    static final class Entry {
        /** Its path from the operand, for messages. */
        final byte[] path;
        /** Its status as the walk read it, of a link itself. */
        final UnixStatus status;
        /** Whether it is an operand, given on the command line. */
        final boolean operand;
        private final UnixTreeEntry file;
        private final byte[] name;

        private Entry(UnixTreeEntry file, byte[] path, byte[] name) {
            this.file = file;
            this.path = path;
            this.name = name;
            this.operand = file.depth() == 0;
            this.status = file.status();
        }

        int mode() {
            return status.mode().bits() | typeBits(status);
        }

        boolean isDirectory() {
            return (mode() & 0170000) == 0040000;
        }

        boolean isLink() {
            return (mode() & 0170000) == 0120000;
        }

        /**
         * Sets its mode, never of what a link leads to: 0, errno, or
         * {@link CommandNatives#SYMBOLIC_LINK} when it is a link by now (nothing changed).
         */
        int changeMode(int mode) {
            try {
                file.setMode(com.kel.io.file.UnixMode.of(mode & 07777));
                return 0;
            } catch (IOException e) {
                int errno = errnoOf(e);
                return errno == EOPNOTSUPP ? CommandNatives.SYMBOLIC_LINK : errno;
            }
        }

        /** The status of what it leads to, when a link (an operand only), else its own. */
        UnixStatus followedStatus() throws Failure.Error {
            if (!isLink()) {
                return status;
            }
            try {
                return UnixFiles.status(Names.path(name));
            } catch (IOException | InvalidPathException e) {
                throw new Failure.Error(errnoOf(e));
            }
        }

        /**
         * Gives it to uid and gid (-1 leaves one as it is), a link itself unless follow (an
         * operand only, whose link is then followed): 0 or errno.
         */
        int changeOwner(long uid, long gid, boolean follow) {
            try {
                if (follow && operand) {
                    changeFollowed(Names.path(name), uid, gid);
                } else {
                    file.setOwner(uid < 0 ? UnixTreeEntry.KEEP : uid, gid < 0 ? UnixTreeEntry.KEEP : gid);
                }
                return 0;
            } catch (IOException | InvalidPathException e) {
                return errnoOf(e);
            }
        }
    }

    /** The work done on one file. */
    @FunctionalInterface
    interface Visitor {
        void visit(Entry entry) throws IOException;
    }

    private static final int EOPNOTSUPP = CommandNatives.errorNumber(new byte[] {'E', 'O', 'P', 'N', 'O', 'T', 'S', 'U', 'P', 'P'});
    private static final int EINVAL = CommandNatives.errorNumber(new byte[] {'E', 'I', 'N', 'V', 'A', 'L'});

    private Tree() {}

    /**
     * Visits the operand (and below it when recursive, a directory before or after its
     * entries), reporting each failure; 0 when none, else 1. An operand the library cannot name
     * as typed is reported and nothing is done with it.
     */
    static int walk(String operand, boolean recursive, boolean directoryLast, PrintStream err, Visitor visitor) {
        byte[] name;
        Path start;
        try {
            name = Names.bytes(operand);
            start = Names.path(name);
        } catch (IOException e) {
            Command.report(err, operand, e);
            return Command.FAILED;
        } catch (InvalidPathException e) {
            Command.report(err, operand, new Failure.Error(EINVAL));
            return Command.FAILED;
        }
        Walk walk = new Walk(name, start, recursive, directoryLast, err, visitor);
        try {
            UnixFiles.walk(start, walk, LinkOption.NOFOLLOW_LINKS);
        } catch (IOException e) {
            Command.report(err, name, errnoFailure(e));
            walk.status = Command.FAILED;
        }
        return walk.status;
    }

    /** The visitor that hands the command's visitor its entries and reports their failures. */
    private static final class Walk implements UnixTreeVisitor {
        private final byte[] operand;
        private final Path start;
        private final boolean recursive;
        private final boolean directoryLast;
        private final PrintStream err;
        private final Visitor visitor;
        /** The path from the operand of each directory on the way down, by depth. */
        private final List<byte[]> directories = new ArrayList<>();
        int status = Command.OK;

        Walk(byte[] operand, Path start, boolean recursive, boolean directoryLast, PrintStream err, Visitor visitor) {
            this.operand = operand;
            this.start = start;
            this.recursive = recursive;
            this.directoryLast = directoryLast;
            this.err = err;
            this.visitor = visitor;
        }

        private byte[] pathOf(int depth, byte[] name) {
            return depth == 0 ? operand : Names.below(directories.get(depth - 1), name);
        }

        private void visit(UnixTreeEntry file) {
            byte[] path = pathOf(file.depth(), file.nameBytes());
            try {
                visitor.visit(new Entry(file, path, file.nameBytes()));
            } catch (IOException e) {
                Command.report(err, path, e);
                status = Command.FAILED;
            }
        }

        @Override
        public Result preVisitDirectory(UnixTreeEntry directory) {
            byte[] path = pathOf(directory.depth(), directory.nameBytes());
            while (directories.size() > directory.depth()) {
                directories.remove(directories.size() - 1);
            }
            directories.add(path);
            if (!recursive || !directoryLast) {
                visit(directory);
            }
            return recursive ? Result.CONTINUE : Result.SKIP;
        }

        @Override
        public Result visitFile(UnixTreeEntry file) {
            visit(file);
            return Result.CONTINUE;
        }

        @Override
        public Result postVisitDirectory(UnixTreeEntry directory, IOException failure) {
            if (failure != null) {
                Command.report(err, directories.get(directory.depth()), errnoFailure(failure));
                status = Command.FAILED;
            }
            if (directoryLast) {
                visit(directory);
            }
            return Result.CONTINUE;
        }

        @Override
        public Result visitFailed(Path file, IOException failure) {
            int depth = file.equals(start) ? 0 : start.relativize(file).getNameCount();
            byte[] path = depth == 0 ? operand : pathOf(depth, UnixFiles.bytesOf(file.getFileName()));
            Command.report(err, path, errnoFailure(failure));
            status = Command.FAILED;
            return Result.CONTINUE;
        }
    }

    /** The failure as the command words it: the system's text and errno name where it has one. */
    private static IOException errnoFailure(IOException e) {
        if (e instanceof UnixFailure) {
            return new Failure.Error(((UnixFailure) e).errno().number());
        }
        String reason = e instanceof java.nio.file.FileSystemException
                ? ((java.nio.file.FileSystemException) e).getReason() : null;
        return new Failure.Error(reason != null ? reason : String.valueOf(e.getMessage()));
    }

    private static int errnoOf(Exception e) {
        return e instanceof UnixFailure ? ((UnixFailure) e).errno().number() : EINVAL;
    }

    /** Gives the file an operand's link leads to to uid and gid, through a walk of that file alone. */
    private static void changeFollowed(Path start, long uid, long gid) throws IOException {
        UnixFiles.walk(start, new UnixTreeVisitor() {
            private Result change(UnixTreeEntry file) throws IOException {
                file.setOwner(uid < 0 ? UnixTreeEntry.KEEP : uid, gid < 0 ? UnixTreeEntry.KEEP : gid);
                return Result.STOP;
            }

            @Override
            public Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
                return change(directory);
            }

            @Override
            public Result visitFile(UnixTreeEntry file) throws IOException {
                return change(file);
            }
        });
    }

    private static int typeBits(UnixStatus status) {
        switch (status.type()) {
            case REGULAR_FILE: return 0100000;
            case DIRECTORY: return 0040000;
            case SYMBOLIC_LINK: return 0120000;
            case CHARACTER_DEVICE: return 0020000;
            case BLOCK_DEVICE: return 0060000;
            case FIFO: return 0010000;
            case SOCKET: return 0140000;
            default: return 0;
        }
    }
}
