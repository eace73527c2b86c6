package com.kel.io.file.tool;

import com.kel.io.file.UnixFiles;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.IdentityHashMap;
import java.util.Map;

/**
 * File names as the system has them, bytes, and as the command shows them: the bytes each
 * operand was typed as, the one rule for acting on an operand (the bytes typed where they are
 * known; else only a text that cannot have lost a byte), and GNU's quoting of a name in a message.
 */
final class Names {

    /** The locale's codeset, as the JVM reads arguments and file names by it. */
    static final Charset CODESET = codeset();

    /** The bytes each operand text of this run was typed as, by the text's identity. */
    private static final Map<String, byte[]> TYPED = new IdentityHashMap<>();

    /**
     * Whether this run's arguments came from a process whose argument bytes could not be
     * learnt: its texts are the JVM's readings, which may have lost bytes.
     */
    private static boolean unlearnt;

    private Names() {}

    private static Charset codeset() {
        try {
            return Charset.forName(System.getProperty("sun.jnu.encoding", Charset.defaultCharset().name()));
        } catch (IllegalArgumentException e) {
            return Charset.defaultCharset();
        }
    }

    /** An operand the library cannot name: its bytes were not told, and its text may have lost some. */
    static final class CannotName extends IOException {
        private static final long serialVersionUID = 1L;
        final transient byte[] bytes;

        CannotName(byte[] bytes) {
            super("cannot name " + quote(bytes) + " in this locale");
            this.bytes = bytes;
        }
    }

    /**
     * The texts to run on for the arguments the JVM gave, each paired with the bytes it was
     * typed as where the platform tells them (Linux: {@code /proc/self/cmdline}; macOS: the
     * process's argument area). An argument whose text does not cross into its bytes is given
     * another text that does when there is one (the strict reading of the bytes in the locale's
     * codeset, else in UTF-8); otherwise it keeps its text, and what is done with it is done with
     * the bytes typed.
     */
    static String[] typed(String[] args) {
        byte[][] process = CommandNatives.processArguments();
        if (process == null || process.length < args.length) {
            unlearnt = true; // the platform does not tell: only texts that cannot have lost bytes are acted on
            return args;
        }
        String[] texts = args.clone();
        int first = process.length - args.length;
        for (int i = 0; i < args.length; i++) {
            byte[] bytes = process[first + i];
            // The JVM's text is its reading of these bytes; when it is not, the bytes belong to
            // another argument and none is paired.
            if (!new String(bytes, CODESET).equals(args[i])) {
                TYPED.clear();
                unlearnt = true;
                return args;
            }
            texts[i] = textFor(bytes, args[i]);
            TYPED.put(texts[i], bytes);
        }
        return texts;
    }

    /**
     * The text of arg from index from on (after an option's name, {@code --printf=} or
     * {@code -c}, which are ASCII), typed as the bytes arg was typed as from there.
     */
    static String tail(String arg, int from) {
        String tail = arg.substring(from);
        byte[] typed = TYPED.get(arg);
        if (typed != null && arg.substring(0, from).chars().allMatch(c -> c < 0x80)) {
            TYPED.put(tail, Arrays.copyOfRange(typed, from, typed.length));
        }
        return tail;
    }

    /** The first text that crosses into bytes: the JVM's, the strict codeset reading, the UTF-8 one. */
    private static String textFor(byte[] bytes, String jvm) {
        for (String candidate : new String[] {jvm, strict(bytes, CODESET), strict(bytes, StandardCharsets.UTF_8)}) {
            if (candidate != null && Arrays.equals(bytes, crossed(candidate))) {
                return candidate;
            }
        }
        return jvm;
    }

    private static String strict(byte[] bytes, Charset charset) {
        try {
            return decoder(charset).decode(ByteBuffer.wrap(bytes)).toString();
        } catch (CharacterCodingException e) {
            return null;
        }
    }

    private static CharsetDecoder decoder(Charset charset) {
        return charset.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT);
    }

    /** The bytes the library makes of text, null when it refuses it. */
    private static byte[] crossed(String text) {
        return CommandNatives.nativeBytes(text, new int[1]);
    }

    /**
     * The bytes to act on for text, the one rule of every subcommand for every operand and
     * option value: those it was typed as, where the platform told them, whatever the locale
     * makes of them; for a text whose bytes were not told (the arguments could not be learnt,
     * or a path joined by the command), the bytes the library makes of it, where they can only
     * be what was typed.
     *
     * @throws CannotName when the bytes were not told and the library would name other bytes, or none
     */
    static byte[] bytes(String text) throws IOException {
        byte[] typed = TYPED.get(text);
        if (typed != null) {
            return typed.clone();
        }
        int[] refusal = new int[1];
        byte[] crossed = CommandNatives.nativeBytes(text, refusal);
        if (crossed == null && refusal[0] == Failure.ENAMETOOLONG) {
            throw new Failure.Error(Failure.ENAMETOOLONG);
        }
        if (crossed == null || !learnt(text, crossed)) {
            throw new CannotName(text.getBytes(CODESET));
        }
        return crossed;
    }

    /**
     * Whether a text with no bytes paired to it names what was typed: always, when the
     * arguments' bytes were learnt or none were asked (a text handed to {@link Ventrix#run}),
     * for the command's own texts; otherwise only a text with no replacement character that
     * the locale's codeset writes as the bytes the library makes of it, so that the JVM's
     * reading of the arguments cannot have lost a byte of it.
     */
    private static boolean learnt(String text, byte[] crossed) {
        if (!unlearnt) {
            return true;
        }
        return text.indexOf('\uFFFD') < 0 && CODESET.newEncoder().canEncode(text)
                && Arrays.equals(text.getBytes(CODESET), crossed);
    }

    /** The bytes text was typed as, else its bytes in the locale's codeset: for messages. */
    static byte[] shown(String text) {
        byte[] typed = TYPED.get(text);
        return typed != null ? typed : text.getBytes(CODESET);
    }

    /** The text of bytes in the locale's codeset, for output. */
    static String text(byte[] bytes) {
        return new String(bytes, CODESET);
    }

    /**
     * The Path to act on for a name's bytes, made of exactly them: a trailing slash, which a Path
     * drops, kept as {@code /.}, so that the system resolves the name as the directory the slash
     * asks for (a link to a directory is the directory; a file or nothing named so fails).
     */
    static Path path(byte[] name) {
        if (name.length > 1 && name[name.length - 1] == '/') {
            byte[] dotted = Arrays.copyOf(name, name.length + 1);
            dotted[name.length] = '.';
            return UnixFiles.pathOf(dotted);
        }
        return UnixFiles.pathOf(name);
    }

    /** {@code a/b}: a name below a directory's path, both bytes. */
    static byte[] below(byte[] directory, byte[] name) {
        boolean slash = directory.length > 0 && directory[directory.length - 1] == '/';
        byte[] path = Arrays.copyOf(directory, directory.length + (slash ? 0 : 1) + name.length);
        if (!slash) {
            path[directory.length] = '/';
        }
        System.arraycopy(name, 0, path, path.length - name.length, name.length);
        return path;
    }

    /** {@link #quote(byte[])} of the bytes the text was typed as. */
    static String quote(String text) {
        return quote(shown(text));
    }

    /**
     * A name quoted as GNU tools quote one in a message (their shell-escape-always style), as
     * the text to print in the locale's codeset: inside single quotes, what the locale reads as
     * printable characters stays as it is; other bytes are written {@code $'\377'} (C escapes
     * for {@code \t}, {@code \n} and the like); a single quote is {@code '\''}, or the whole in
     * double quotes when nothing in it means something there.
     */
    static String quote(byte[] name) {
        CharsetDecoder decoder = decoder(CODESET);
        StringBuilder out = new StringBuilder("'");
        boolean escaping = false;
        boolean singleQuote = false;
        boolean doubleQuotable = true;
        StringBuilder plain = new StringBuilder();
        for (int i = 0; i < name.length; ) {
            int length = printableAt(decoder, name, i, plain);
            if (length == 0) {
                if (!escaping) {
                    out.append("'$'");
                    escaping = true;
                }
                out.append(escape(name[i] & 0xff));
                doubleQuotable = false;
                i++;
                continue;
            }
            String character = plain.toString();
            if (character.equals("'")) {
                out.append("'\\''");
                escaping = false;
                singleQuote = true;
            } else {
                if (escaping) {
                    out.append("''");
                    escaping = false;
                }
                out.append(character);
                doubleQuotable &= "\"$`\\!".indexOf(character.charAt(0)) < 0;
            }
            i += length;
        }
        if (singleQuote && doubleQuotable) {
            return "\"" + new String(name, CODESET) + "\"";
        }
        return out.append('\'').toString();
    }

    /**
     * The length of the printable character at name[at] in the locale's codeset (its text put
     * into character), 0 where the bytes there are no character or not a printable one.
     */
    private static int printableAt(CharsetDecoder decoder, byte[] name, int at, StringBuilder character) {
        character.setLength(0);
        for (int length = 1; length <= 4 && at + length <= name.length; length++) {
            CharBuffer decoded;
            try {
                decoded = decoder.reset().decode(ByteBuffer.wrap(name, at, length));
            } catch (CharacterCodingException e) {
                continue;
            }
            String text = decoded.toString();
            if (text.isEmpty() || text.codePointCount(0, text.length()) != 1) {
                return 0;
            }
            character.append(text);
            return printable(text.codePointAt(0)) ? length : 0;
        }
        return 0;
    }

    private static boolean printable(int codePoint) {
        int type = Character.getType(codePoint);
        return !Character.isISOControl(codePoint) && type != Character.UNASSIGNED && type != Character.SURROGATE
                && type != Character.LINE_SEPARATOR && type != Character.PARAGRAPH_SEPARATOR;
    }

    private static String escape(int b) {
        switch (b) {
            case 7: return "\\a";
            case '\b': return "\\b";
            case '\f': return "\\f";
            case '\n': return "\\n";
            case '\r': return "\\r";
            case '\t': return "\\t";
            case 11: return "\\v";
            default:
                String octal = Integer.toOctalString(b);
                return "\\" + "000".substring(octal.length()) + octal;
        }
    }
}
