package com.kel.io.file.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.List;

/**
 * {@code ventrix chmod MODE PATH...}: changes the mode of each path, MODE octal ({@code 4755})
 * or symbolic ({@code u+x,g-w,o=r}, {@code u+s}, {@code +t}, {@code a=rx}; see {@link ModeOperand}).
 *
 * <p>Built on the library, which never changes a symbolic link nor what it points to: a link
 * is reported and left as it is.
 */
final class ChmodCommand implements Command {

    @Override
    public String usage() {
        return "chmod MODE PATH...";
    }

    @Override
    public int run(String[] args, PrintStream out, PrintStream err) {
        if (args.length < 2) {
            return usageError(err);
        }
        ModeOperand operand;
        try {
            operand = ModeOperand.parse(args[0]);
        } catch (IllegalArgumentException e) {
            err.println("ventrix chmod: " + e.getMessage());
            return usageError(err);
        }
        int umask = operand.needsUmask() ? currentUmask() : 0;
        return forEachPath(args, 1, err, path -> {
            if (isSymbolicLink(path)) {
                err.println("ventrix chmod: " + path + ": symbolic link, left unchanged");
                return;
            }
            int from = Modes.read(path);
            boolean directory = operand.needsDirectory() && isDirectory(path);
            Modes.write(path, from, operand.apply(from, directory, umask));
        });
    }

    private static boolean isSymbolicLink(String path) {
        try {
            return Files.isSymbolicLink(Path.of(path));
        } catch (InvalidPathException e) {
            return false;
        }
    }

    private static boolean isDirectory(String path) {
        try {
            return Files.isDirectory(Path.of(path), LinkOption.NOFOLLOW_LINKS);
        } catch (InvalidPathException e) {
            return false;
        }
    }

    /**
     * The process's umask, which Java cannot ask for directly: Linux shows it in
     * /proc/self/status. Where it cannot be read, 0: a clause without classes acts on all bits.
     */
    static int currentUmask() {
        try {
            List<String> lines = Files.readAllLines(Path.of("/proc/self/status"));
            for (String line : lines) {
                if (line.startsWith("Umask:")) {
                    return Integer.parseInt(line.substring(6).trim(), 8) & 0777;
                }
            }
        } catch (IOException | NumberFormatException e) {
            // fall through: no umask known
        }
        return 0;
    }
}
