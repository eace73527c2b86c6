package com.kel.io.file.tool;

import com.kel.io.file.NativeLibraryLoader;
import java.io.PrintStream;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.Map;

/** The {@code ventrix} command: Unix file facts and operations from the shell, through the library. */
public final class Ventrix {

    /** The exit status without a subcommand that can run: none or an unknown one given, or no library. */
    static final int NO_COMMAND = 2;

    private static final Map<String, Command> COMMANDS = new LinkedHashMap<>();

    static {
        for (Command command : new Command[] {new StatCommand(), new ChmodCommand(), new ChownCommand(),
            new ChgrpCommand(), new LinkCommand(), new ReadLinkCommand(), new RemoveCommand(), new DfCommand(), new MkfifoCommand(),
            new GetfattrCommand(), new SetfattrCommand(),
            new LsattrCommand(), new ChattrCommand()}) {
            COMMANDS.put(command.name(), command);
        }
    }

    private Ventrix() {}

    /** Runs a command on the arguments as typed: their bytes, where the platform tells them. */
    public static void main(String[] args) {
        int status;
        try {
            status = run(Names.typed(args), System.out, System.err);
        } catch (LinkageError e) {
            status = cannotLoad(e, System.err);
        }
        System.exit(status);
    }

    /** Runs a command on arguments taken as the texts typed; the exit status. */
    static int run(String[] args, PrintStream out, PrintStream err) {
        try {
            return dispatch(args, out, err);
        } catch (LinkageError e) {
            return cannotLoad(e, err);
        } finally {
            out.flush();
        }
    }

    /** The library could not be loaded (UnixVentrix's initializer failed, or failed before). */
    private static int cannotLoad(LinkageError e, PrintStream err) {
        err.println("ventrix: cannot load the native library: " + loadFailure(e));
        return NO_COMMAND;
    }

    private static int dispatch(String[] args, PrintStream out, PrintStream err) {
        if (args.length == 0) {
            printUsage(err);
            return NO_COMMAND;
        }
        if (args[0].equals("-h") || args[0].equals("--help")) {
            printUsage(out);
            return Command.OK;
        }
        if (args[0].equals("--version")) {
            out.println("ventrix " + NativeLibraryLoader.version());
            out.println("library: " + NativeLibraryLoader.loadedFile());
            return Command.OK;
        }
        Command command = COMMANDS.get(args[0]);
        if (command == null) {
            err.println("ventrix: unknown command '" + args[0] + "'");
            printUsage(err);
            return NO_COMMAND;
        }
        return command.main(Arrays.copyOfRange(args, 1, args.length), out, err);
    }

    /** The reason a load failed, in one line: the innermost message found. */
    static String loadFailure(Throwable failure) {
        String reason = failure.toString();
        for (Throwable t = failure; t != null; t = t.getCause()) {
            if (t.getMessage() != null) {
                reason = t.getMessage();
            }
            if (t instanceof UnsatisfiedLinkError) {
                break;
            }
        }
        return reason.replace('\n', ' ');
    }

    private static void printUsage(PrintStream stream) {
        stream.println("usage: ventrix COMMAND [OPTION]... [ARGUMENT]...");
        for (Command command : COMMANDS.values()) {
            stream.println("  ventrix " + command.usage());
        }
        stream.println("  ventrix --version");
        stream.println("Options may come anywhere; '--' ends them. 'ventrix COMMAND --help' describes a command.");
    }
}
