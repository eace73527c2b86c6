package com.kel.io.file.tool;

import com.kel.io.file.UnixFiles;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * {@code ventrix lsattr [-d] [PATH]...}: the inode flags of each path, one line each, as
 * e2fsprogs' lsattr writes them on Linux: 22 columns, a flag's letter where it is set, then the
 * name as typed. A directory's entries are listed instead (their names not starting with '.'),
 * in the order the directory is read, unless {@code -d}; without a path, those of {@code .}. A
 * link is never followed.
 */
final class LsattrCommand extends Command {

    @Override
    String name() {
        return "lsattr";
    }

    @Override
    String usage() {
        return "lsattr [-d] [PATH]...";
    }

    @Override
    String help() {
        return "Writes the inode flags of each PATH (of the entries of a directory; of those of . without a PATH)\n"
                + "as 22 letters or '-' in the columns suSDiadAcEjItTeCxFNPVm, then the name. A link is not followed.\n"
                + "  -d, --directory  a directory's own flags, not its entries'\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.flag('d', "directory"));
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) {
        boolean directories = options.has("directory");
        int status = OK;
        if (options.operands.isEmpty()) {
            return listDirectory(new byte[] {'.'}, out, err) ? OK : FAILED;
        }
        for (String operand : options.operands) {
            byte[] name;
            try {
                name = Names.bytes(operand);
            } catch (IOException e) {
                report(err, operand, e);
                status = FAILED;
                continue;
            }
            if (!listOperand(name, directories, out, err)) {
                status = FAILED;
            }
        }
        return status;
    }

    /** One operand: its flags, or a directory's entries'; false when it failed. */
    private static boolean listOperand(byte[] name, boolean directories, PrintStream out, PrintStream err) {
        boolean directory;
        try {
            directory = isDirectory(name);
        } catch (IOException e) {
            fail(err, e, "while trying to stat", name);
            return false;
        }
        if (directory && !directories) {
            return listDirectory(name, out, err);
        }
        return listFile(name, out, err);
    }

    /**
     * A directory's entries, in the order it is read. A failure of an entry is reported and does
     * not fail the command (as e2fsprogs' lsattr answers); one of the directory itself does.
     */
    private static boolean listDirectory(byte[] directory, PrintStream out, PrintStream err) {
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(Names.path(directory))) {
            for (Path entry : entries) {
                byte[] name = UnixFiles.bytesOf(entry.getFileName());
                if (name.length > 0 && name[0] != '.') {
                    listFile(Names.below(directory, name), out, err);
                }
            }
            return true;
        } catch (IOException | DirectoryIteratorException e) {
            IOException cause = e instanceof IOException ? (IOException) e : ((DirectoryIteratorException) e).getCause();
            fail(err, cause, "While reading", directory);
            return false;
        }
    }

    private static boolean listFile(byte[] name, PrintStream out, PrintStream err) {
        try {
            String columns = InodeFlagLetters.columns(UnixFiles.inodeFlags(Names.path(name)));
            ByteArrayOutputStream line = new ByteArrayOutputStream();
            line.writeBytes(columns.getBytes(StandardCharsets.US_ASCII));
            line.write(' ');
            line.writeBytes(name);
            line.write('\n');
            out.write(line.toByteArray(), 0, line.size());
            return true;
        } catch (IOException e) {
            fail(err, e, "While reading flags on", name);
            return false;
        }
    }

    /**
     * Whether a name is a directory, by its own status as the system takes the bytes (lstat: an
     * empty name is none, a trailing slash resolves a link to a directory).
     *
     * @throws IOException with the system's error number when there is no status
     */
    static boolean isDirectory(byte[] name) throws IOException {
        long[] facts = new long[CommandNatives.STATUS_SLOTS];
        int error = CommandNatives.status(CommandNatives.WORKING_DIRECTORY, name, false, facts);
        if (error != 0) {
            throw new Failure.Error(error);
        }
        return (facts[CommandNatives.MODE] & 0170000) == 0040000;
    }

    /** {@code ventrix lsattr: TEXT WHAT NAME}, the name's bytes as they are. */
    private static void fail(PrintStream err, IOException e, String what, byte[] name) {
        message(err, "lsattr", e, what, name);
    }

    /** {@code ventrix COMMAND: TEXT WHAT NAME}: e2fsprogs' words, the name's bytes as they are. */
    static void message(PrintStream err, String command, IOException e, String what, byte[] name) {
        ByteArrayOutputStream line = new ByteArrayOutputStream();
        line.writeBytes(("ventrix " + command + ": ").getBytes(StandardCharsets.US_ASCII));
        line.writeBytes((InodeFlagLetters.reason(e) + " " + what + " ").getBytes(Names.CODESET));
        line.writeBytes(name);
        line.write('\n');
        err.write(line.toByteArray(), 0, line.size());
        err.flush();
    }
}
