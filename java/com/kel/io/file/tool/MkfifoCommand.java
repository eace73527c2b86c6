package com.kel.io.file.tool;

import com.kel.io.file.UnixFiles;
import com.kel.io.file.UnixMode;
import java.io.IOException;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;

/**
 * {@code ventrix mkfifo [-m MODE] NAME...}: makes a FIFO at each name, as GNU mkfifo does: of
 * mode {@code a=rw} less the umask, or with {@code -m} of exactly MODE (a chmod mode applied to
 * {@code a=rw}, symbolic clauses without a class honouring the umask), whatever the umask.
 */
final class MkfifoCommand extends Command {

    private static final int READ_WRITE_ALL = 0666;
    private static final int PERMISSION_BITS = 0777;

    @Override
    String name() {
        return "mkfifo";
    }

    @Override
    String usage() {
        return "mkfifo [-m MODE] NAME...";
    }

    @Override
    String help() {
        return "Makes a FIFO (named pipe) at each NAME; an existing NAME is refused.\n"
                + "  -m, --mode=MODE  permission bits of exactly MODE (as chmod takes it, applied to a=rw),\n"
                + "                   not a=rw less the umask\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.required('\0', "mode"));
    }

    /** {@code -m} and {@code -mMODE}: the option parser takes no short option with a value. */
    @Override
    boolean operandLike(String arg) {
        // The argument after a bare -m is the mode, whatever it looks like (-m -w).
        boolean mode = modeNext || arg.startsWith("-m");
        modeNext = !modeNext && arg.equals("-m");
        return mode;
    }

    /** Whether the argument the parser asks about next follows a bare -m. */
    private boolean modeNext;

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        modeNext = false;
        String mode = options.has("mode") ? options.value("mode") : null;
        List<String> names = new ArrayList<>();
        List<String> operands = options.operands;
        for (int i = 0; i < operands.size(); i++) {
            String operand = operands.get(i);
            if (!operand.startsWith("-m") || !options.dashed.contains(operand)) {
                names.add(operand);
            } else if (operand.length() > 2) {
                mode = operand.substring(2);
            } else if (i + 1 < operands.size()) {
                mode = operands.get(++i);
            } else {
                throw new Options.UsageException("option requires an argument -- 'm'");
            }
        }
        if (names.isEmpty()) {
            throw new Options.UsageException("missing operand");
        }
        UnixMode fifoMode;
        try {
            UnixMode umask = UnixFiles.umask();
            fifoMode = mode == null ? UnixMode.of(READ_WRITE_ALL & ~umask.bits())
                    : UnixMode.of(READ_WRITE_ALL).apply(mode, false, umask);
        } catch (IllegalArgumentException e) {
            throw new Options.UsageException("invalid mode '" + mode + "'");
        } catch (IOException e) {
            report(err, "umask", e);
            return FAILED;
        }
        if ((fifoMode.bits() & ~PERMISSION_BITS) != 0) {
            throw new Options.UsageException("mode must specify only file permission bits");
        }
        return forEachPath(names, err, name -> {
            int error = CommandNatives.makeFifo(Names.bytes(name), fifoMode.bits());
            if (error != 0) {
                throw new Failure.Error(error);
            }
        });
    }
}
