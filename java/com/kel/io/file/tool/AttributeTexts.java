package com.kel.io.file.tool;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Base64;

/**
 * The texts getfattr and setfattr exchange for extended attributes: a file's or an attribute's
 * name with the bytes that would break a line or an assignment escaped, a value shown as quoted
 * text or base64, and a value given as text, hex ({@code 0x}) or base64 ({@code 0s}).
 */
final class AttributeTexts {

    private AttributeTexts() {}

    /** A value the command line spells in none of the encodings. */
    static final class BadEncoding extends Exception {
        private static final long serialVersionUID = 1L;

        BadEncoding() {
            super("bad input encoding");
        }
    }

    /** A path's bytes for a {@code # file:} line: newline, return and backslash as {@code \ooo}. */
    static byte[] shownPath(byte[] path) {
        return escaped(path, false);
    }

    /** An attribute's name as listed: newline, return, backslash and {@code =} as {@code \ooo}. */
    static byte[] shownName(byte[] name) {
        return escaped(name, true);
    }

    private static byte[] escaped(byte[] bytes, boolean equalsToo) {
        ByteArrayOutputStream out = new ByteArrayOutputStream(bytes.length + 8);
        for (byte b : bytes) {
            if (b == '\n' || b == '\r' || b == '\\' || (equalsToo && b == '=')) {
                int c = b & 0xff;
                out.write('\\');
                out.write('0' + (c >> 6));
                out.write('0' + ((c >> 3) & 7));
                out.write('0' + (c & 7));
            } else {
                out.write(b);
            }
        }
        return out.toByteArray();
    }

    /**
     * A value as shown after {@code =}: quoted text where every byte is printable ASCII (one NUL
     * at its end left out), with {@code "} and {@code \} escaped by a backslash; else {@code 0s}
     * and its base64.
     */
    static byte[] shownValue(byte[] value) {
        int length = value.length > 0 && value[value.length - 1] == 0 ? value.length - 1 : value.length;
        for (int at = 0; at < length; at++) {
            if (value[at] < 0x20 || value[at] > 0x7e) {
                return ("0s" + Base64.getEncoder().encodeToString(value)).getBytes(StandardCharsets.US_ASCII);
            }
        }
        ByteArrayOutputStream out = new ByteArrayOutputStream(length + 2);
        out.write('"');
        for (int at = 0; at < length; at++) {
            if (value[at] == '"' || value[at] == '\\') {
                out.write('\\');
            }
            out.write(value[at]);
        }
        out.write('"');
        return out.toByteArray();
    }

    /**
     * A value given on the command line: {@code 0x} (or {@code 0X}) and hex digits in pairs,
     * {@code 0s} (or {@code 0S}) and base64, white space ignored in either; else text, in double
     * quotes when it begins and ends with one (unless that last one is escaped), with {@code \\}
     * for a backslash, {@code \"} for a quote and {@code \ooo} (one to three octal digits) for any
     * byte; any other backslash stands for itself.
     *
     * @throws BadEncoding when hex or base64 is malformed
     */
    static byte[] value(byte[] given) throws BadEncoding {
        if (given.length >= 2 && given[0] == '0' && (given[1] == 'x' || given[1] == 'X')) {
            return hex(withoutSpace(given, 2));
        }
        if (given.length >= 2 && given[0] == '0' && (given[1] == 's' || given[1] == 'S')) {
            byte[] base64 = withoutSpace(given, 2);
            if (base64.length % 4 != 0) {
                throw new BadEncoding();
            }
            try {
                return Base64.getDecoder().decode(base64);
            } catch (IllegalArgumentException e) {
                throw new BadEncoding();
            }
        }
        boolean quoted = given.length >= 2 && given[0] == '"' && given[given.length - 1] == '"';
        return text(given, quoted);
    }

    private static byte[] text(byte[] given, boolean quoted) {
        ByteArrayOutputStream out = new ByteArrayOutputStream(given.length);
        for (int at = quoted ? 1 : 0; at < given.length; at++) {
            byte b = given[at];
            if (quoted && b == '"' && at == given.length - 1) {
                break;
            }
            if (b != '\\' || at + 1 == given.length) {
                out.write(b);
                continue;
            }
            byte next = given[at + 1];
            if (next == '\\' || next == '"') {
                out.write(next);
                at++;
            } else if (next >= '0' && next <= '7') {
                int code = 0;
                int digits = 0;
                while (digits < 3 && at + 1 < given.length && given[at + 1] >= '0' && given[at + 1] <= '7') {
                    code = code * 8 + (given[++at] - '0');
                    digits++;
                }
                out.write(code & 0xff);
            } else {
                out.write(b);
            }
        }
        return out.toByteArray();
    }

    private static byte[] withoutSpace(byte[] given, int from) {
        byte[] kept = new byte[given.length - from];
        int count = 0;
        for (int at = from; at < given.length; at++) {
            byte b = given[at];
            if (b != ' ' && b != '\t' && b != '\n' && b != '\r' && b != 0x0b && b != '\f') {
                kept[count++] = b;
            }
        }
        return Arrays.copyOf(kept, count);
    }

    private static byte[] hex(byte[] digits) throws BadEncoding {
        if (digits.length % 2 != 0) {
            throw new BadEncoding();
        }
        byte[] value = new byte[digits.length / 2];
        for (int at = 0; at < value.length; at++) {
            int high = Character.digit(digits[2 * at], 16);
            int low = Character.digit(digits[2 * at + 1], 16);
            if (high < 0 || low < 0) {
                throw new BadEncoding();
            }
            value[at] = (byte) (high << 4 | low);
        }
        return value;
    }
}
