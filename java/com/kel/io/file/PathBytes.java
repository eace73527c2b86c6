package com.kel.io.file;

import java.net.URI;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileSystem;
import java.nio.file.FileSystems;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.ProviderMismatchException;
import java.util.Arrays;

/**
 * A Path's bytes and a Path for bytes, exactly as the JDK's own file system names a file.
 *
 * <p>A Path of the default file system is a sequence of bytes; its text is those bytes decoded
 * with the JDK's file-name charset ({@code sun.jnu.encoding}), and bytes that do not decode read
 * as U+FFFD, so the text of two different names can be the same. The bytes are therefore learnt
 * from the text only where the text provably encodes back to them; otherwise from the Path's URI,
 * which carries every byte percent-encoded. The other way round, a Path is made from its text
 * only where the text encodes back to exactly the bytes, else from a URI of the bytes.
 *
 * <p>What a call costs: for a Path whose text holds no U+FFFD, in UTF-8, ISO-8859-1 or US-ASCII,
 * one encoding of the text the Path keeps; in another charset, the text encoded and checked
 * against the Path; only a name the text cannot tell goes through the URI.
 */
final class PathBytes {

    /** The JDK's file-name charset, fixed when the JVM starts. */
    private static final Charset CHARSET = fileNameCharset();

    /**
     * True where the JDK writes a name's text in another Unicode normalization than it reads it
     * back (macOS: decomposed on the way in, composed on the way out), so that a text with any
     * character beyond ASCII does not tell its bytes.
     */
    private static final boolean NORMALIZES_TEXT = System.getProperty("os.name", "").startsWith("Mac");

    /**
     * True where every text the charset decodes without U+FFFD encodes back to the very bytes it
     * was decoded from, and the JDK's path is those bytes, so that a text without U+FFFD needs no
     * further check.
     */
    private static final boolean DECODES_FAITHFULLY = !NORMALIZES_TEXT && (CHARSET.equals(StandardCharsets.UTF_8)
            || CHARSET.equals(StandardCharsets.ISO_8859_1) || CHARSET.equals(StandardCharsets.US_ASCII));

    private static final FileSystem FILE_SYSTEM = FileSystems.getDefault();

    /** What the empty path names: the working directory, as NIO reads it. */
    private static final byte[] WORKING_DIRECTORY = {'.'};

    private static final ThreadLocal<CharsetEncoder> ENCODER = ThreadLocal.withInitial(() -> CHARSET.newEncoder()
            .onMalformedInput(CodingErrorAction.REPORT).onUnmappableCharacter(CodingErrorAction.REPORT));

    private PathBytes() {}

    /** The charset the JDK's file system encodes and decodes names with. */
    static Charset charset() {
        return CHARSET;
    }

    /**
     * The bytes a path names its file by, as the system is handed them (no NUL at the end); the
     * empty path gives {@code "."}, the working directory, as NIO's calls read it.
     *
     * @throws ProviderMismatchException when the path is not of the default file system
     */
    static byte[] of(Path path) {
        if (path.getFileSystem() != FILE_SYSTEM) {
            throw new ProviderMismatchException("not a path of the default file system: " + path);
        }
        String text = path.toString();
        if (text.isEmpty()) {
            return WORKING_DIRECTORY;
        }
        if (DECODES_FAITHFULLY && text.indexOf('\uFFFD') < 0) {
            return text.getBytes(CHARSET);
        }
        return slowly(path, text);
    }

    /**
     * The bytes of a path whose text may not tell them: the text's own bytes where the path is
     * exactly what the text names, else the bytes its URI carries.
     */
    private static byte[] slowly(Path path, String text) {
        if (!NORMALIZES_TEXT || isAscii(text)) {
            byte[] bytes = encode(text);
            if (bytes != null && FILE_SYSTEM.getPath(text).equals(path)) {
                return bytes;
            }
        }
        return fromUri(path);
    }

    /**
     * A Path that names exactly these bytes, relative where they are.
     *
     * @throws InvalidPathException when they hold a NUL, which no name can
     */
    static Path toPath(byte[] bytes) {
        for (byte b : bytes) {
            if (b == 0) {
                throw new InvalidPathException(new String(bytes, CHARSET), "Nul character not allowed");
            }
        }
        byte[] name = normalized(bytes);
        String text = new String(name, CHARSET);
        if (!NORMALIZES_TEXT || isAscii(text)) {
            byte[] again = encode(text);
            if (again != null && Arrays.equals(again, name)) {
                return FILE_SYSTEM.getPath(text);
            }
        }
        boolean absolute = name[0] == '/';
        Path path = Path.of(URI.create("file://" + (absolute ? "" : "/") + percentEncoded(name)));
        return absolute ? path : path.subpath(0, path.getNameCount());
    }

    /**
     * The bytes as the JDK keeps a path: no slash twice in a row and none at the end, but for
     * the root (the system reads them so too, but for a final slash, which no Path can hold).
     */
    private static byte[] normalized(byte[] bytes) {
        int length = bytes.length;
        boolean plain = length == 0 || length == 1 || bytes[length - 1] != '/';
        for (int at = 1; plain && at < length; at++) {
            plain = bytes[at] != '/' || bytes[at - 1] != '/';
        }
        if (plain) {
            return bytes;
        }
        byte[] kept = new byte[length];
        int count = 0;
        for (int at = 0; at < length; at++) {
            if (bytes[at] != '/' || count == 0 || kept[count - 1] != '/') {
                kept[count++] = bytes[at];
            }
        }
        if (count > 1 && kept[count - 1] == '/') {
            count--;
        }
        return Arrays.copyOf(kept, count);
    }

    private static boolean isAscii(String text) {
        for (int at = 0; at < text.length(); at++) {
            if (text.charAt(at) >= 0x80) {
                return false;
            }
        }
        return true;
    }

    /**
     * A name's bytes for the system (a user's or group's name): the text in the file-name charset,
     * as the JDK writes names; null when the charset cannot write it exactly or it holds a NUL.
     */
    static byte[] nameBytes(String text) {
        if (text.indexOf('\0') >= 0) {
            return null;
        }
        try {
            ByteBuffer buffer = ENCODER.get().reset().encode(CharBuffer.wrap(text));
            return Arrays.copyOf(buffer.array(), buffer.limit());
        } catch (CharacterCodingException unmappable) {
            return null;
        }
    }

    /** The text's bytes in the file-name charset; null when it cannot write them all. */
    private static byte[] encode(String text) {
        if (DECODES_FAITHFULLY) {
            return CHARSET.equals(StandardCharsets.UTF_8) || ENCODER.get().canEncode(text) ? text.getBytes(CHARSET) : null;
        }
        try {
            ByteBuffer buffer = ENCODER.get().reset().encode(CharBuffer.wrap(text));
            return Arrays.copyOf(buffer.array(), buffer.limit());
        } catch (CharacterCodingException unmappable) {
            return null;
        }
    }

    /**
     * The bytes of a path whose text does not name it: its URI carries them percent-encoded. The
     * URI is absolute, so a relative path's bytes are what follows the working directory's.
     */
    private static byte[] fromUri(Path path) {
        byte[] absolute = uriBytes(path.toAbsolutePath());
        if (path.isAbsolute()) {
            return absolute;
        }
        byte[] base = uriBytes(FILE_SYSTEM.getPath("").toAbsolutePath());
        int from = base.length == 1 ? 1 : base.length + 1;
        return Arrays.copyOfRange(absolute, from, absolute.length);
    }

    /** The bytes of an absolute path from its URI, less the slash the URI adds to a directory. */
    private static byte[] uriBytes(Path absolute) {
        String raw = absolute.toUri().getRawPath();
        int length = raw.length();
        if (length > 1 && raw.charAt(length - 1) == '/') {
            length--;
        }
        byte[] bytes = new byte[length];
        int count = 0;
        for (int at = 0; at < length; at++) {
            char c = raw.charAt(at);
            if (c == '%') {
                bytes[count++] = (byte) Integer.parseInt(raw, at + 1, at + 3, 16);
                at += 2;
            } else {
                bytes[count++] = (byte) c;
            }
        }
        return Arrays.copyOf(bytes, count);
    }

    private static final char[] HEX = "0123456789ABCDEF".toCharArray();

    /** Every byte but the URI path's plain ASCII letters, digits, "-._~" and "/" as %XX. */
    private static String percentEncoded(byte[] bytes) {
        StringBuilder text = new StringBuilder(bytes.length * 3);
        for (byte b : bytes) {
            int c = b & 0xFF;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
                text.append((char) c);
            } else {
                text.append('%').append(HEX[c >> 4]).append(HEX[c & 0xF]);
            }
        }
        return text.toString();
    }

    /**
     * The JDK's file-name charset: {@code sun.jnu.encoding} where this JVM supports it, else
     * UTF-8, which is what a JDK that starts in such a locale names files with.
     */
    private static Charset fileNameCharset() {
        String name = System.getProperty("sun.jnu.encoding");
        try {
            if (name != null && Charset.isSupported(name)) {
                return Charset.forName(name);
            }
        } catch (IllegalArgumentException unsupported) {
            // an illegal name: as an unsupported one
        }
        return StandardCharsets.UTF_8;
    }
}
