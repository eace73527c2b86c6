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
 */
final class PathBytes {

    /** The JDK's file-name charset, fixed when the JVM starts. */
    private static final Charset CHARSET = fileNameCharset();

    /**
     * True where every text the charset decodes without U+FFFD encodes back to the very bytes it
     * was decoded from, so that a text without U+FFFD needs no further check.
     */
    private static final boolean DECODES_FAITHFULLY = CHARSET.equals(StandardCharsets.UTF_8)
            || CHARSET.equals(StandardCharsets.ISO_8859_1) || CHARSET.equals(StandardCharsets.US_ASCII);

    private static final FileSystem FILE_SYSTEM = FileSystems.getDefault();

    private static final Path ROOT = FILE_SYSTEM.getPath("/");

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
        if (DECODES_FAITHFULLY) {
            if (text.indexOf('\uFFFD') < 0) {
                return text.getBytes(CHARSET);
            }
        } else {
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
        String text = new String(bytes, CHARSET);
        byte[] again = encode(text);
        if (again != null && Arrays.equals(again, bytes)) {
            return FILE_SYSTEM.getPath(text);
        }
        for (byte b : bytes) {
            if (b == 0) {
                throw new InvalidPathException(text, "Nul character not allowed");
            }
        }
        boolean absolute = bytes.length > 0 && bytes[0] == '/';
        Path path = Path.of(URI.create("file://" + (absolute ? "" : "/") + percentEncoded(bytes)));
        return absolute ? path : ROOT.relativize(path);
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
