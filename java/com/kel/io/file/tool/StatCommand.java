package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.io.PrintStream;

/**
 * {@code ventrix stat PATH...}: one line per path, as {@code ls -l} shows the permission bits
 * (the set-user-ID, set-group-ID and sticky bits as {@code s}, {@code S}, {@code t}, {@code T}),
 * then the four octal digits of the mode, the owning user and group (names, or ids where they
 * have none) and the path, for example {@code rwsr-xr-x 4755 root root tool} or
 * {@code rw-r----- 0640 alice staff notes.txt}. A symbolic link is described itself, not its
 * target, and followed by the text it holds: {@code rwxrwxrwx 0777 alice staff latest -> notes.txt}.
 */
final class StatCommand implements Command {

    @Override
    public String usage() {
        return "stat PATH...";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length == 0) {
            return usageError(err);
        }
        return forEachPath(args, 0, err, path -> out.println(describe(path)));
    }

    static String describe(String path) throws IOException {
        int mode = Modes.read(path);
        String line = Modes.symbolic(mode) + " " + Modes.octal(mode) + " " + UnixVentrix.getFileOwner(path) + " "
                + UnixVentrix.getFileGroup(path) + " " + path;
        if (UnixVentrix.isSymLink(path) == 1) {
            line += " -> " + UnixVentrix.getSymLinkValue(path);
        }
        return line;
    }
}
