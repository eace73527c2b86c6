package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.io.PrintStream;
import java.util.List;

/**
 * {@code ventrix stat PATH...}: one line per path: the type letter and the permission bits as
 * {@code ls -l} shows them (the set-user-ID, set-group-ID and sticky bits as {@code s}, {@code S},
 * {@code t}, {@code T}), the four octal digits of the mode, the owning user and group (names, or
 * ids where they have none) and the path: {@code -rwsr-xr-x 4755 root root tool},
 * {@code drwxrwxrwt 1777 root root /tmp}. A symbolic link is described itself, followed by the
 * text it holds: {@code lrwxrwxrwx 0777 alice staff latest -> notes.txt}. With {@code --json},
 * one JSON object per line instead.
 */
final class StatCommand extends Command {

    @Override
    String name() {
        return "stat";
    }

    @Override
    String usage() {
        return "stat [--json] PATH...";
    }

    @Override
    String help() {
        return "Shows the type, mode, owner and group of each PATH (a symbolic link itself, and its text).\n"
                + "  --json  one JSON object per PATH and line:\n"
                + "          {\"path\", \"type\", \"permissions\", \"mode\" (octal text), \"modeValue\" (number),\n"
                + "           \"owner\", \"group\", \"link\" (the link's text, or null)}\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('\0', "json"));
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        requireOperands(options, 1);
        boolean json = options.has("json");
        return forEachPath(options.operands, err, path -> out.println(json ? json(path) : describe(path)));
    }

    /** The facts shown for one path. */
    static final class Facts {
        final String path;
        final char type;
        final int mode;
        final String owner;
        final String group;
        final String link;

        Facts(String path) throws IOException {
            this.path = path;
            this.mode = Modes.read(path);
            this.owner = UnixVentrix.getFileOwner(path);
            this.group = UnixVentrix.getFileGroup(path);
            this.link = UnixVentrix.isSymLink(path) == 1 ? UnixVentrix.getSymLinkValue(path) : null;
            this.type = link != null ? 'l' : Modes.typeLetter(path);
        }

        String permissions() {
            return type + Modes.symbolic(mode);
        }
    }

    static String describe(String path) throws IOException {
        Facts facts = new Facts(path);
        String line = facts.permissions() + " " + Modes.octal(facts.mode) + " " + facts.owner + " " + facts.group + " " + path;
        return facts.link != null ? line + " -> " + facts.link : line;
    }

    static String json(String path) throws IOException {
        Facts facts = new Facts(path);
        return new Json().put("path", path).put("type", typeName(facts.type)).put("permissions", facts.permissions())
                .put("mode", Modes.octal(facts.mode)).put("modeValue", facts.mode)
                .put("owner", facts.owner).put("group", facts.group).put("link", facts.link).toString();
    }

    private static String typeName(char letter) {
        switch (letter) {
            case '-': return "file";
            case 'd': return "directory";
            case 'l': return "link";
            case 'c': return "character-device";
            case 'b': return "block-device";
            case 'p': return "fifo";
            case 's': return "socket";
            default: return "unknown";
        }
    }
}
