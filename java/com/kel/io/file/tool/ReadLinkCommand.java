package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Deque;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * {@code ventrix readlink [-f|-e|-m] [-nv] PATH...}: the text each symbolic link holds,
 * unresolved; or with {@code -f}, {@code -e}, {@code -m} the path with every link, {@code .} and
 * {@code ..} resolved, as readlink(1) gives it. Like readlink(1), silent on failure (status 1)
 * unless {@code -v} is given.
 */
final class ReadLinkCommand extends Command {

    private static final int MAX_LINKS = 40;

    /** How much of a path must exist for it to be resolved. */
    enum Need { ALL, ALL_BUT_LAST, NOTHING }

    @Override
    String name() {
        return "readlink";
    }

    @Override
    String usage() {
        return "readlink [-f|-e|-m] [-nv] PATH...";
    }

    @Override
    String help() {
        return "Prints the text each symbolic link PATH holds.\n"
                + "  -f, --canonicalize           resolve every link; all but the last part must exist\n"
                + "  -e, --canonicalize-existing  resolve every link; every part must exist\n"
                + "  -m, --canonicalize-missing   resolve every link; no part need exist\n"
                + "  -n, --no-newline             no newline after the (single) result\n"
                + "  -v, --verbose                report failures\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('f', "canonicalize"), Options.flag('e', "canonicalize-existing"),
                Options.flag('m', "canonicalize-missing"), Options.flag('n', "no-newline"), Options.flag('v', "verbose"));
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        requireOperands(options, 1);
        // Of -e, -f and -m the last given wins, as readlink(1) takes them.
        String mode = options.last("canonicalize-existing", "canonicalize", "canonicalize-missing");
        Need need = mode == null ? null
                : mode.equals("canonicalize-existing") ? Need.ALL
                : mode.equals("canonicalize") ? Need.ALL_BUT_LAST : Need.NOTHING;
        boolean newline = !options.has("no-newline");
        if (!newline && options.operands.size() > 1) {
            err.println("ventrix: ignoring --no-newline with multiple arguments");
            newline = true;
        }
        int status = OK;
        for (String path : options.operands) {
            try {
                byte[] name = Names.bytes(path);
                byte[] result = need == null ? StatCommand.linkText(name) : canonical(name, need);
                out.write(result, 0, result.length);
                if (newline) {
                    out.write('\n');
                }
            } catch (IOException e) {
                if (options.has("verbose")) {
                    report(err, path, e);
                }
                status = FAILED;
            }
        }
        return status;
    }

    /**
     * The absolute path of name with every link, "." and ".." resolved, as bytes: each part
     * is the bytes the user typed or a link held, and each step asks the system of the bytes
     * resolved so far.
     */
    static byte[] canonical(byte[] name, Need need) throws IOException {
        if (name.length == 0) {
            throw new Failure.Error(Failure.ENOENT);
        }
        byte[] start = name[0] == '/' ? name : Names.below(workingDirectory(), name);
        Deque<byte[]> pending = new ArrayDeque<>(parts(start));
        List<byte[]> resolved = new ArrayList<>();
        Set<String> followed = new HashSet<>();
        int links = 0;
        while (!pending.isEmpty()) {
            byte[] part = pending.pop();
            if (part.length == 0 || Arrays.equals(part, DOT)) {
                continue;
            }
            if (Arrays.equals(part, DOT_DOT)) {
                if (!resolved.isEmpty()) {
                    resolved.remove(resolved.size() - 1);
                }
                continue;
            }
            byte[] candidate = Names.below(joined(resolved), part);
            boolean last = pending.stream().allMatch(p -> p.length == 0);
            long[] facts = new long[CommandNatives.STATUS_SLOTS];
            int error = CommandNatives.status(CommandNatives.WORKING_DIRECTORY, candidate, false, facts);
            if (error != 0) {
                // With -m nothing need exist: a name below a file or a loop is a name like any other.
                boolean missing = error == Failure.ENOENT || (need == Need.NOTHING
                        && (error == Failure.ENOTDIR || error == Failure.ELOOP));
                if (missing && (need == Need.NOTHING || (need == Need.ALL_BUT_LAST && last))) {
                    resolved.add(part);
                    continue;
                }
                throw new Failure.Error(error);
            }
            boolean link = (facts[CommandNatives.MODE] & 0170000) == 0120000;
            // A link met a second time is a loop: an error, or with -m a name like any other.
            boolean loop = link && (!followed.add(StatCommand.latin(candidate)) || ++links > MAX_LINKS);
            if (loop && need != Need.NOTHING) {
                throw new Failure.Error(Failure.ELOOP);
            }
            if (!link && need != Need.NOTHING && !pending.isEmpty() && (facts[CommandNatives.MODE] & 0170000) != 0040000) {
                // Something follows (a name, ".", "..", a trailing slash): it must be a directory.
                throw new Failure.Error(Failure.ENOTDIR);
            }
            if (!link || loop) {
                resolved.add(part);
                continue;
            }
            byte[] target = StatCommand.linkText(candidate);
            List<byte[]> parts = parts(target);
            for (int i = parts.size() - 1; i >= 0; i--) {
                pending.push(parts.get(i));
            }
            if (target.length > 0 && target[0] == '/') {
                resolved.clear();
            }
        }
        return resolved.isEmpty() ? new byte[] {'/'} : joined(resolved);
    }

    private static final byte[] DOT = {'.'};
    private static final byte[] DOT_DOT = {'.', '.'};

    /** The working directory's absolute path, as the system has it. */
    private static byte[] workingDirectory() throws IOException {
        int[] error = new int[1];
        byte[] directory = CommandNatives.workingDirectory(error);
        if (directory == null) {
            throw new Failure.Error(error[0]);
        }
        return directory;
    }

    /** The parts of a path between its slashes, an empty one where two slashes meet or at an end. */
    private static List<byte[]> parts(byte[] path) {
        List<byte[]> parts = new ArrayList<>();
        int from = 0;
        for (int i = 0; i <= path.length; i++) {
            if (i == path.length || path[i] == '/') {
                parts.add(Arrays.copyOfRange(path, from, i));
                from = i + 1;
            }
        }
        return parts;
    }

    /** "/a/b" of the parts a, b; "" of none. */
    private static byte[] joined(List<byte[]> parts) {
        java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
        for (byte[] part : parts) {
            out.write('/');
            out.writeBytes(part);
        }
        return out.toByteArray();
    }
}
