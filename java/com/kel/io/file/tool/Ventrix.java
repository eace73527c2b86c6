package com.kel.io.file.tool;

import java.io.PrintStream;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.Map;

/** The {@code ventrix} command: Unix file facts and operations from the shell, through the library. */
public final class Ventrix {

    private static final Map<String, Command> COMMANDS = new LinkedHashMap<>();

    static {
        COMMANDS.put("stat", new StatCommand());
        COMMANDS.put("chmod", new ChmodCommand());
        COMMANDS.put("chown", new ChownCommand());
        COMMANDS.put("chgrp", new ChgrpCommand());
        COMMANDS.put("ln", new LinkCommand());
        COMMANDS.put("readlink", new ReadLinkCommand());
        COMMANDS.put("rm", new RemoveCommand());
        COMMANDS.put("df", new DfCommand());
    }

    private Ventrix() {}

    public static void main(String[] args) {
        System.exit(run(args, System.out, System.err));
    }

    static int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length == 0 || args[0].equals("-h") || args[0].equals("--help")) {
            printUsage(args.length == 0 ? err : out);
            return args.length == 0 ? 2 : 0;
        }
        Command command = COMMANDS.get(args[0]);
        if (command == null) {
            err.println("ventrix: unknown command '" + args[0] + "'");
            printUsage(err);
            return 2;
        }
        int status = command.run(Arrays.copyOfRange(args, 1, args.length), out, err);
        out.flush();
        return status;
    }

    private static void printUsage(PrintStream stream) {
        stream.println("usage:");
        for (Command command : COMMANDS.values()) {
            stream.println("  ventrix " + command.usage());
        }
    }
}
