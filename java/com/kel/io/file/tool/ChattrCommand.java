package com.kel.io.file.tool;

import com.kel.io.file.UnixFiles;
import com.kel.io.file.UnixInodeFlag;
import com.kel.io.file.UnixTreeEntry;
import com.kel.io.file.UnixTreeVisitor;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.List;
import java.util.Set;

/**
 * {@code ventrix chattr [-Rf] [-+=]FLAGS... PATH...}: changes the inode flags of each path as
 * e2fsprogs' chattr does: {@code +} sets the flags of its letters, {@code -} clears them,
 * {@code =} sets exactly them (bits no letter names are kept). A link is never followed. With
 * {@code -R} everything below a directory changes too, through a walk that nobody can redirect
 * ({@link UnixFiles#walk}): a directory before its entries, entered only when its own change
 * succeeded; a link, FIFO, device or socket met is reported as e2fsprogs reports it, never
 * followed or opened.
 */
final class ChattrCommand extends Command {

    @Override
    String name() {
        return "chattr";
    }

    @Override
    String usage() {
        return "chattr [-Rf] [-+=][" + InodeFlagLetters.SETTABLE + "]... PATH...";
    }

    @Override
    String help() {
        return "Sets (+), clears (-) or sets exactly (=) the inode flags of each PATH, by lsattr's letters:\n"
                + "  a append only, A no atime, c compressed, C no copy on write, d no dump, D synchronous\n"
                + "  directory updates, e extents, F case-insensitive, i immutable, j data journalled, m no\n"
                + "  compression, P project inherit, s secure deletion, S synchronous, t no tail merging,\n"
                + "  T top of directory hierarchy, u undeletable, x direct access. A link is not followed.\n"
                + "  -R, --recursive  also everything below each directory (links met there are reported,\n"
                + "                   never followed)\n"
                + "  -f, --silent     report no failure\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('R', "recursive"), Options.flag('f', "silent"));
    }

    /** {@code -i}, {@code -dA}: a clearing mode, not options. */
    @Override
    boolean operandLike(String arg) {
        if (arg.length() < 2 || arg.startsWith("--")) {
            return false;
        }
        for (int i = 1; i < arg.length(); i++) {
            if (arg.charAt(i) == 'R' || arg.charAt(i) == 'f') {
                return false;
            }
        }
        return true;
    }

    /** What to do to each file: the flags to set and to clear, or to set exactly. */
    private static final class Change {
        final Set<UnixInodeFlag> add = EnumSet.noneOf(UnixInodeFlag.class);
        final Set<UnixInodeFlag> remove = EnumSet.noneOf(UnixInodeFlag.class);
        final Set<UnixInodeFlag> exactly = EnumSet.noneOf(UnixInodeFlag.class);
        boolean exact;
        boolean relative;
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        Change change = new Change();
        List<String> operands = options.operands;
        int first = 0;
        for (; first < operands.size(); first++) {
            String operand = operands.get(first);
            char sign = operand.isEmpty() ? ' ' : operand.charAt(0);
            if (sign != '+' && sign != '-' && sign != '=') {
                break;
            }
            Set<UnixInodeFlag> target = sign == '+' ? change.add : sign == '-' ? change.remove : change.exactly;
            change.exact |= sign == '=';
            change.relative |= sign != '=';
            for (int i = 1; i < operand.length(); i++) {
                UnixInodeFlag flag = InodeFlagLetters.settable(operand.charAt(i));
                if (flag == null) {
                    throw new Options.UsageException("invalid flag '" + operand.charAt(i) + "'");
                }
                target.add(flag);
            }
        }
        if (first == 0) {
            if (operands.isEmpty()) {
                throw new Options.UsageException("missing operand");
            }
            err.println("ventrix chattr: Must use =, - or +");
            return FAILED;
        }
        if (first == operands.size()) {
            throw new Options.UsageException("missing operand after '" + operands.get(first - 1) + "'");
        }
        if (change.exact && change.relative) {
            err.println("ventrix chattr: = is incompatible with - and +");
            return FAILED;
        }
        Set<UnixInodeFlag> both = EnumSet.noneOf(UnixInodeFlag.class);
        both.addAll(change.add);
        both.retainAll(change.remove);
        if (!both.isEmpty()) {
            err.println("ventrix chattr: Can't both set and unset same flag.");
            return FAILED;
        }
        boolean silent = options.has("silent");
        boolean recursive = options.has("recursive");
        int status = OK;
        for (String operand : operands.subList(first, operands.size())) {
            byte[] name;
            try {
                name = Names.bytes(operand);
            } catch (IOException e) {
                if (!silent) {
                    report(err, operand, e);
                }
                status = FAILED;
                continue;
            }
            if (!changeOperand(name, change, recursive, silent, err)) {
                status = FAILED;
            }
        }
        return status;
    }

    private static boolean changeOperand(byte[] name, Change change, boolean recursive, boolean silent, PrintStream err) {
        boolean directory;
        try {
            directory = LsattrCommand.isDirectory(name);
        } catch (IOException e) {
            fail(err, silent, e, "while trying to stat", name);
            return false;
        }
        if (!changeFile(name, change, silent, err)) {
            return false;
        }
        if (!recursive || !directory) {
            return true;
        }
        Walk walk = new Walk(name, change, silent, err);
        try {
            UnixFiles.walk(Names.path(name), walk, LinkOption.NOFOLLOW_LINKS);
        } catch (IOException e) {
            fail(err, silent, e, "while reading", name);
            return false;
        }
        return walk.changed;
    }

    /**
     * chattr -R below a directory operand changed already: each entry changed by its name in its
     * open directory, as it is (a link, FIFO, device or socket refused, never followed or opened),
     * a directory before its entries and entered only when its change succeeded; each shown by
     * its path from the operand, {@code DIR/NAME}, as e2fsprogs writes it.
     */
    private static final class Walk implements UnixTreeVisitor {
        private final Change change;
        private final boolean silent;
        private final PrintStream err;
        /** The paths of the directories entered, the operand's first. */
        private final List<byte[]> directories = new ArrayList<>();
        boolean changed = true;

        Walk(byte[] operand, Change change, boolean silent, PrintStream err) {
            this.change = change;
            this.silent = silent;
            this.err = err;
            directories.add(operand);
        }

        /** {@code DIR/NAME} below the directory being read, one slash added, as e2fsprogs joins them. */
        private byte[] pathOf(byte[] name) {
            byte[] directory = directories.get(directories.size() - 1);
            byte[] path = Arrays.copyOf(directory, directory.length + 1 + name.length);
            path[directory.length] = '/';
            System.arraycopy(name, 0, path, directory.length + 1, name.length);
            return path;
        }

        @Override
        public Result preVisitDirectory(UnixTreeEntry entry) {
            if (entry.depth() == 0) {
                return Result.CONTINUE;
            }
            byte[] path = pathOf(entry.nameBytes());
            if (!change(entry, path)) {
                return Result.SKIP;
            }
            directories.add(path);
            return Result.CONTINUE;
        }

        @Override
        public Result visitFile(UnixTreeEntry entry) {
            change(entry, pathOf(entry.nameBytes()));
            return Result.CONTINUE;
        }

        @Override
        public Result postVisitDirectory(UnixTreeEntry entry, IOException failure) {
            byte[] path = directories.remove(directories.size() - 1);
            if (failure != null) {
                fail(err, silent, failure, "while reading", path);
                changed = false;
            }
            return Result.CONTINUE;
        }

        @Override
        public Result visitFailed(Path file, IOException failure) {
            byte[] name = file.getFileName() != null ? UnixFiles.bytesOf(file.getFileName()) : new byte[0];
            fail(err, silent, failure, "while trying to stat", pathOf(name));
            changed = false;
            return Result.CONTINUE;
        }

        /** The entry's flags read, then changed, as {@link #changeFile} does a path's. */
        private boolean change(UnixTreeEntry entry, byte[] path) {
            try {
                entry.inodeFlags();
            } catch (IOException e) {
                fail(err, silent, e, "while reading flags on", path);
                changed = false;
                return false;
            }
            try {
                if (change.exact) {
                    entry.setInodeFlags(change.exactly);
                } else {
                    entry.changeInodeFlags(change.add, change.remove);
                }
                return true;
            } catch (IOException e) {
                fail(err, silent, e, "while setting flags on", path);
                changed = false;
                return false;
            }
        }
    }

    /** One file's flags changed: read first, so that the message tells which step failed. */
    private static boolean changeFile(byte[] name, Change change, boolean silent, PrintStream err) {
        Path path = Names.path(name);
        try {
            UnixFiles.rawInodeFlags(path);
        } catch (IOException e) {
            fail(err, silent, e, "while reading flags on", name);
            return false;
        }
        try {
            if (change.exact) {
                UnixFiles.setInodeFlags(path, change.exactly);
            } else {
                UnixFiles.changeInodeFlags(path, change.add, change.remove);
            }
            return true;
        } catch (IOException e) {
            fail(err, silent, e, "while setting flags on", name);
            return false;
        }
    }

    private static void fail(PrintStream err, boolean silent, IOException e, String what, byte[] name) {
        if (!silent) {
            LsattrCommand.message(err, "chattr", e, what, name);
        }
    }
}
