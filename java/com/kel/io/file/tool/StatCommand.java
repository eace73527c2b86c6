package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.io.PrintStream;

/**
 * {@code ventrix stat PATH...}: one line per path, as {@code ls -l} shows the permission bits,
 * then their octal value, the owning user and group (names, or ids where they have none) and the
 * path, for example {@code rw-r----- 640 alice staff notes.txt}. A symbolic link is described
 * itself, not its target, and followed by the text it holds, as in
 * {@code rwxrwxrwx 777 alice staff latest -> notes.txt}.
 */
final class StatCommand implements Command {

    @Override
    public String usage() {
        return "stat PATH...";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length == 0) {
            err.println("usage: ventrix " + usage());
            return 2;
        }
        int status = 0;
        for (String path : args) {
            try {
                out.println(describe(path));
            } catch (IOException e) {
                err.println("ventrix stat: " + path + ": " + e.getMessage());
                status = 1;
            }
        }
        return status;
    }

    static String describe(String path) throws IOException {
        int owner = UnixVentrix.getUserPermissions(path);
        int group = UnixVentrix.getGroupPermissions(path);
        int world = UnixVentrix.getWorldPermissions(path);
        String ownerName = UnixVentrix.getFileOwner(path);
        String groupName = UnixVentrix.getFileGroup(path);
        String line = Modes.rwx(owner) + Modes.rwx(group) + Modes.rwx(world) + " " + owner + group + world + " "
                + ownerName + " " + groupName + " " + path;
        if (UnixVentrix.isSymLink(path) == 1) {
            line += " -> " + UnixVentrix.getSymLinkValue(path);
        }
        return line;
    }
}
