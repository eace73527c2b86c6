package com.kel.io.file.tool;

import com.kel.io.file.UnixFiles;
import com.kel.io.file.UnixInodeFlag;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.List;
import java.util.Set;

/**
 * {@code ventrix chattr [-Rf] [-+=]FLAGS... PATH...}: changes the inode flags of each path as
 * e2fsprogs' chattr does: {@code +} sets the flags of its letters, {@code -} clears them,
 * {@code =} sets exactly them (bits no letter names are kept). A link is never followed. With
 * {@code -R} a directory's entries change too, one level deep: a directory among them changes
 * itself, and is reported as not entered.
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
                + "  -R, --recursive  also the entries of a directory (one level: a directory among them changes\n"
                + "                   itself and is reported as not entered)\n"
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
        boolean changed = true;
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(Names.path(name))) {
            for (Path entry : entries) {
                byte[] path = Names.below(name, UnixFiles.bytesOf(entry.getFileName()));
                changed &= changeFile(path, change, silent, err);
                if (isDirectoryEntry(path)) {
                    notEntered(err, silent, path);
                    changed = false;
                }
            }
        } catch (IOException | DirectoryIteratorException e) {
            IOException cause = e instanceof IOException ? (IOException) e : ((DirectoryIteratorException) e).getCause();
            fail(err, silent, cause, "while reading", name);
            return false;
        }
        return changed;
    }

    /** Whether an entry met by -R is a directory (itself, not through a link); false when it is gone. */
    private static boolean isDirectoryEntry(byte[] path) {
        try {
            return LsattrCommand.isDirectory(path);
        } catch (IOException e) {
            return false;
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

    /** A directory below the operand's, which -R changes but does not enter. */
    private static void notEntered(PrintStream err, boolean silent, byte[] name) {
        if (!silent) {
            byte[] start = "ventrix chattr: -R enters one level; not entering ".getBytes(StandardCharsets.US_ASCII);
            byte[] line = Arrays.copyOf(start, start.length + name.length + 1);
            System.arraycopy(name, 0, line, start.length, name.length);
            line[line.length - 1] = '\n';
            err.write(line, 0, line.length);
            err.flush();
        }
    }

    private static void fail(PrintStream err, boolean silent, IOException e, String what, byte[] name) {
        if (!silent) {
            LsattrCommand.message(err, "chattr", e, what, name);
        }
    }
}
