package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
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
            err.println("usage: ventrix " + usage());
            return 2;
        }
        int status = 0;
        for (String path : args) {
            try {
                out.println(UnixVentrix.getSymLinkValue(path));
            } catch (IOException e) {
                err.println("ventrix readlink: " + path + ": " + e.getMessage());
                status = 1;
            }
        }
        return status;
    }
}
