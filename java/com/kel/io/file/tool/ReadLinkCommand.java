package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import com.kel.io.file.exception.UnixIOException;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Path;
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
                Names.bytes(path);
                String result = need == null ? UnixVentrix.getSymLinkValue(path) : canonical(path, need);
                out.print(newline ? result + "\n" : result);
            } catch (IOException e) {
                if (options.has("verbose")) {
                    report(err, path, e);
                }
                status = FAILED;
            }
        }
        return status;
    }

    /** The absolute path of name with every link, "." and ".." resolved, through the library. */
    static String canonical(String name, Need need) throws IOException {
        if (name.isEmpty()) {
            throw new Failure.Error(Failure.ENOENT);
        }
        String start = name.startsWith("/") ? name : Path.of("").toAbsolutePath() + "/" + name;
        Deque<String> pending = new ArrayDeque<>(Arrays.asList(start.split("/", -1)));
        List<String> resolved = new ArrayList<>();
        Set<String> followed = new HashSet<>();
        int links = 0;
        while (!pending.isEmpty()) {
            String part = pending.pop();
            if (part.isEmpty() || part.equals(".")) {
                continue;
            }
            if (part.equals("..")) {
                if (!resolved.isEmpty()) {
                    resolved.remove(resolved.size() - 1);
                }
                continue;
            }
            String candidate = joined(resolved) + "/" + part;
            boolean last = pending.stream().allMatch(String::isEmpty);
            boolean link;
            try {
                link = UnixVentrix.isSymLink(candidate) == 1;
            } catch (UnixIOException e) {
                // With -m nothing need exist: a name below a file or a loop is a name like any other.
                boolean missing = e.getErrno() == Failure.ENOENT || (need == Need.NOTHING
                        && (e.getErrno() == Failure.ENOTDIR || e.getErrno() == Failure.ELOOP));
                if (missing && (need == Need.NOTHING || (need == Need.ALL_BUT_LAST && last))) {
                    resolved.add(part);
                    continue;
                }
                throw e;
            }
            // A link met a second time is a loop: an error, or with -m a name like any other.
            boolean loop = link && (!followed.add(candidate) || ++links > MAX_LINKS);
            if (loop && need != Need.NOTHING) {
                throw new Failure.Error(Failure.ELOOP);
            }
            if (!link && need != Need.NOTHING && !pending.isEmpty() && !Modes.isDirectory(candidate)) {
                // Something follows (a name, ".", "..", a trailing slash): it must be a directory.
                throw new Failure.Error(Failure.ENOTDIR);
            }
            if (!link || loop) {
                resolved.add(part);
                continue;
            }
            String target = UnixVentrix.getSymLinkValue(candidate);
            List<String> parts = Arrays.asList(target.split("/", -1));
            for (int i = parts.size() - 1; i >= 0; i--) {
                pending.push(parts.get(i));
            }
            if (target.startsWith("/")) {
                resolved.clear();
            }
        }
        return resolved.isEmpty() ? "/" : joined(resolved);
    }

    private static String joined(List<String> parts) {
        return parts.isEmpty() ? "" : "/" + String.join("/", parts);
    }
}
