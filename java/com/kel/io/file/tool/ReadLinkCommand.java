package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.PrintStream;

/** {@code ventrix readlink PATH...}: the text stored in each symbolic link, one per line, unresolved. */
final class ReadLinkCommand implements Command {

    @Override
    public String usage() {
        return "readlink PATH...";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length == 0) {
            return usageError(err);
        }
        return forEachPath(args, 0, err, path -> out.println(UnixVentrix.getSymLinkValue(path)));
    }
}
