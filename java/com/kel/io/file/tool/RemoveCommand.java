package com.kel.io.file.tool;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.io.PrintStream;

/**
 * {@code ventrix rm PATH...}: removes each path, whatever it names except a directory. A symbolic
 * link is removed itself; its target stays.
 */
final class RemoveCommand implements Command {

    @Override
    public String usage() {
        return "rm PATH...";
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
                UnixVentrix.symlinkDelete(path);
            } catch (IOException e) {
                err.println("ventrix rm: " + path + ": " + e.getMessage());
                status = 1;
            }
        }
        return status;
    }
}
