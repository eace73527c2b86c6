package com.kel.io.file.tool;

import com.kel.io.file.UnixExtendedAttributes;
import com.kel.io.file.UnixFiles;
import com.kel.io.file.exception.UnixFailure;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.FileSystemException;
import java.nio.file.LinkOption;
import java.util.List;

/**
 * {@code ventrix setfattr [-h] (-n NAME [-v VALUE] | -x NAME) PATH...}: sets or removes an
 * extended attribute of each path, as Debian's setfattr does: the value as text (in double quotes
 * or not, with backslash escapes), {@code 0x} hex or {@code 0s} base64, an empty one without
 * {@code -v}.
 */
final class SetfattrCommand extends Command {

    @Override
    String name() {
        return "setfattr";
    }

    /** 2, as the attr package's tools exit on a usage error. */
    @Override
    int usageStatus() {
        return 2;
    }

    @Override
    String usage() {
        return "setfattr [-h] (-n NAME [-v VALUE] | -x NAME) PATH...";
    }

    @Override
    String help() {
        return "Sets the extended attribute NAME of each PATH to VALUE, or removes it.\n"
                + "  -n, --name=NAME          the attribute to set\n"
                + "  -v, --value=VALUE        its value: text (\"quoted\" or not; \\\\, \\\" and \\ooo escapes),\n"
                + "                           0x and hex digits, or 0s and base64; empty without -v\n"
                + "  -x, --remove=NAME        the attribute to remove\n"
                + "  -h, --no-dereference     the attribute of a link itself, not of its target\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.required('n', "name"), Options.required('v', "value"), Options.required('x', "remove"),
                Options.flag('h', "no-dereference"));
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        boolean set = options.has("name");
        if (set == options.has("remove") || (options.has("value") && !set)) {
            throw new Options.UsageException(set ? "-n and -x exclude each other" : "one of -n NAME and -x NAME is needed");
        }
        requireOperands(options, 1);
        String nameText = options.value(set ? "name" : "remove");
        byte[] name;
        byte[] value = null;
        try {
            name = Names.bytes(nameText);
            if (set) {
                value = options.has("value") ? AttributeTexts.value(Names.bytes(options.value("value")))
                        : new byte[0];
            }
        } catch (IOException e) {
            report(err, nameText, e);
            return FAILED;
        } catch (AttributeTexts.BadEncoding e) {
            for (int i = 0; i < options.operands.size(); i++) {
                err.println("ventrix setfattr: " + e.getMessage());
            }
            return FAILED;
        }
        LinkOption[] link = options.has("no-dereference") ? new LinkOption[] {LinkOption.NOFOLLOW_LINKS}
                : new LinkOption[0];
        int status = OK;
        for (String operand : options.operands) {
            byte[] path = null;
            try {
                path = Names.bytes(operand);
                UnixExtendedAttributes attributes = UnixFiles.extendedAttributes(Names.path(path), link);
                if (set) {
                    attributes.set(name, value);
                } else {
                    attributes.remove(name);
                }
            } catch (IOException e) {
                if (path == null) {
                    report(err, operand, e);
                } else if (!set && isNoAttribute(e)) {
                    err.println("ventrix: " + Names.quote(path) + ": No such attribute");
                } else {
                    report(err, path, e);
                }
                status = FAILED;
            }
        }
        return status;
    }

    /** The system's answer for an attribute the file does not have (ENODATA; ENOATTR on macOS). */
    private static boolean isNoAttribute(IOException e) {
        if (!(e instanceof FileSystemException) || !(e instanceof UnixFailure)) {
            return false;
        }
        String errno = ((UnixFailure) e).getErrnoName();
        return errno.equals("ENODATA") || errno.equals("ENOATTR");
    }
}
