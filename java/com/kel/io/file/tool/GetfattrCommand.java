package com.kel.io.file.tool;

import com.kel.io.file.UnixExtendedAttributes;
import com.kel.io.file.UnixFiles;
import com.kel.io.file.exception.UnixFailure;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Optional;
import java.util.regex.Pattern;
import java.util.regex.PatternSyntaxException;

/**
 * {@code ventrix getfattr [-h] [-d] [-m PATTERN] [-n NAME] PATH...}: a file's extended attributes,
 * printed byte for byte as Debian's getfattr prints them for the same options: a {@code # file:}
 * line, the attributes sorted by their bytes, a blank line; values as quoted text or {@code 0s}
 * base64; absolute paths without their leading slashes.
 */
final class GetfattrCommand extends Command {

    /** The names listed without {@code -m}: the user namespace. */
    private static final String USER_NAMESPACE = "^user\\.";

    @Override
    String name() {
        return "getfattr";
    }

    /** 2, as the attr package's tools exit on a usage error. */
    @Override
    int usageStatus() {
        return 2;
    }

    @Override
    String usage() {
        return "getfattr [-hd] [-m PATTERN] [-n NAME] PATH...";
    }

    @Override
    String help() {
        return "Prints the extended attributes of each PATH, sorted by name, each file's after a '# file:' line.\n"
                + "  -n, --name=NAME          the value of the attribute NAME alone\n"
                + "  -d, --dump               every value of the names listed\n"
                + "  -m, --match=PATTERN      the names that match the extended regular expression PATTERN\n"
                + "                           ('-' for every name; default '^user\\.')\n"
                + "  -h, --no-dereference     the attributes of a link itself, not of its target\n"
                + "Values are shown as \"text\" where every byte is printable ASCII, else as 0s and base64.\n";
    }

    @Override
    List<Options.Option> options() {
        return List.of(Options.required('n', "name"), Options.flag('d', "dump"), Options.required('m', "match"),
                Options.flag('h', "no-dereference"));
    }

    @Override
    int run(Options options, PrintStream out, PrintStream err) throws Options.UsageException {
        requireOperands(options, 1);
        String match = options.has("match") ? options.value("match") : USER_NAMESPACE;
        Pattern pattern;
        try {
            pattern = match.equals("-") ? null : Pattern.compile(javaRegex(latin1(operandText(match))));
        } catch (PatternSyntaxException e) {
            err.println("ventrix getfattr: invalid regular expression \"" + match + "\"");
            return FAILED;
        }
        LinkOption[] link = options.has("no-dereference") ? new LinkOption[] {LinkOption.NOFOLLOW_LINKS}
                : new LinkOption[0];
        byte[] name = null;
        if (options.has("name")) {
            try {
                name = Names.bytes(options.value("name"));
            } catch (IOException e) {
                report(err, options.value("name"), e);
                return FAILED;
            }
        }
        boolean dump = options.has("dump");
        int status = OK;
        boolean warned = false;
        for (String operand : options.operands) {
            byte[] path;
            try {
                path = Names.bytes(operand);
            } catch (IOException e) {
                report(err, operand, e);
                status = FAILED;
                continue;
            }
            byte[] shown = relative(path);
            if (shown.length != path.length && !warned) {
                err.println("ventrix getfattr: Removing leading '/' from absolute path names");
                warned = true;
            }
            UnixExtendedAttributes attributes = UnixFiles.extendedAttributes(Names.path(path), link);
            ByteArrayOutputStream block = new ByteArrayOutputStream();
            try {
                if (name != null) {
                    Optional<byte[]> value = attributes.get(name);
                    if (value.isEmpty()) {
                        err.println("ventrix: " + Names.quote(path) + ": " + Names.text(name) + ": No such attribute");
                        status = FAILED;
                        continue;
                    }
                    line(block, name, value.get());
                } else {
                    for (byte[] listed : sorted(names(attributes), pattern)) {
                        Optional<byte[]> value = dump ? attributes.get(listed) : Optional.empty();
                        if (!dump || value.isPresent()) {
                            line(block, listed, value.orElse(null));
                        }
                    }
                }
            } catch (IOException e) {
                if (name != null && !(e instanceof NoSuchFileException)) {
                    err.println("ventrix: " + Names.quote(path) + ": " + Names.text(name) + ": " + Failure.reason(e));
                } else {
                    report(err, path, e);
                }
                status = FAILED;
                continue;
            }
            if (block.size() > 0) {
                out.write(bytes("# file: "), 0, 8);
                byte[] file = AttributeTexts.shownPath(shown);
                out.write(file, 0, file.length);
                out.write('\n');
                out.write(block.toByteArray(), 0, block.size());
                out.write('\n');
            }
        }
        return status;
    }

    /** The names, none where the file system keeps no extended attributes. */
    private static List<byte[]> names(UnixExtendedAttributes attributes) throws IOException {
        try {
            return attributes.nameBytes();
        } catch (IOException e) {
            if (e instanceof UnixFailure && ((UnixFailure) e).getErrno() == Failure.EOPNOTSUPP) {
                return List.of();
            }
            throw e;
        }
    }

    /** The names that match, sorted by their bytes, as unsigned. */
    private static List<byte[]> sorted(List<byte[]> names, Pattern pattern) {
        List<byte[]> kept = new ArrayList<>();
        for (byte[] listed : names) {
            if (pattern == null || pattern.matcher(latin1(listed)).find()) {
                kept.add(listed);
            }
        }
        kept.sort(Arrays::compareUnsigned);
        return kept;
    }

    /** {@code NAME} or {@code NAME=VALUE} and a newline. */
    private static void line(ByteArrayOutputStream block, byte[] name, byte[] value) {
        byte[] shownName = AttributeTexts.shownName(name);
        block.write(shownName, 0, shownName.length);
        if (value != null) {
            block.write('=');
            byte[] shownValue = AttributeTexts.shownValue(value);
            block.write(shownValue, 0, shownValue.length);
        }
        block.write('\n');
    }

    /** The path without its leading slashes, as the listing shows an absolute one. */
    private static byte[] relative(byte[] path) {
        int from = 0;
        while (from < path.length && path[from] == '/') {
            from++;
        }
        return from == path.length && from > 0 ? path : Arrays.copyOfRange(path, from, path.length);
    }

    /** An operand's bytes where they can be learnt, for matching; its text's otherwise. */
    private static byte[] operandText(String text) {
        try {
            return Names.bytes(text);
        } catch (IOException e) {
            return Names.shown(text);
        }
    }

    /** Bytes as the characters U+0000 to U+00FF, one each, so a pattern matches bytes. */
    private static String latin1(byte[] bytes) {
        return new String(bytes, StandardCharsets.ISO_8859_1);
    }

    private static byte[] bytes(String ascii) {
        return ascii.getBytes(StandardCharsets.US_ASCII);
    }

    /**
     * A POSIX extended regular expression as java.util.regex reads the same: inside a bracket
     * expression a backslash, {@code [} and {@code &} stand for themselves, a {@code ]} first in it
     * too, and {@code [:class:]} is the class of that name.
     */
    static String javaRegex(String posix) {
        StringBuilder java = new StringBuilder(posix.length() + 8);
        for (int at = 0; at < posix.length(); at++) {
            char c = posix.charAt(at);
            if (c == '\\' && at + 1 < posix.length()) {
                java.append(c).append(posix.charAt(++at));
            } else if (c == '[') {
                at = bracket(posix, at, java);
            } else {
                java.append(c);
            }
        }
        return java.toString();
    }

    /** Appends the bracket expression at {@code at}; answers the place of its closing bracket. */
    private static int bracket(String posix, int at, StringBuilder java) {
        int start = at;
        int written = java.length();
        java.append('[');
        at++;
        if (at < posix.length() && posix.charAt(at) == '^') {
            java.append('^');
            at++;
        }
        boolean first = true;
        for (; at < posix.length(); at++, first = false) {
            char c = posix.charAt(at);
            if (c == ']' && !first) {
                java.append(']');
                return at;
            }
            if (c == '[' && at + 1 < posix.length() && posix.charAt(at + 1) == ':') {
                int end = posix.indexOf(":]", at + 2);
                if (end > 0) {
                    String name = posix.substring(at + 2, end);
                    java.append("\\p{").append(name.equals("xdigit") ? "XDigit" : name.isEmpty() ? ""
                            : Character.toUpperCase(name.charAt(0)) + name.substring(1)).append('}');
                    at = end + 1;
                    continue;
                }
            }
            if (c == '\\' || c == '[' || c == ']' || c == '&') {
                java.append('\\');
            }
            java.append(c);
        }
        // no closing bracket: left for the pattern compiler to refuse
        java.setLength(written);
        java.append(posix, start, posix.length());
        return posix.length();
    }
}
