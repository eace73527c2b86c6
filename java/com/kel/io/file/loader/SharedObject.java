package com.kel.io.file.loader;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.Arrays;

/**
 * Which library a file is, read without loading it: a wrong file is refused before any of its
 * code (a constructor) can run.
 *
 * <p>A file is this library when the notice it exports ({@code newcopyright},
 * {@code "libventrix 1.0.0: ..."}) states the version of these classes: every build of a version
 * exports that version's native methods and no others (the build checks its exports), so the
 * version tells both that the file is libventrix and that it holds the natives these classes
 * call. The notice is read from the start of the file up to the notice and no further.
 */
final class SharedObject {

    private static final String NOTICE_PREFIX = "libventrix ";
    /** How much of a file is read at a time while looking for the notice. */
    private static final int PIECE = 16 << 10;

    private SharedObject() {}

    /**
     * Null when {@code file} is a regular file whose notice states {@code version} (any version
     * when that is empty: classes that do not know their own), else why it is not this library:
     * another library states no version, another build another one.
     */
    static String whyNotThisLibrary(Path file, String version) {
        if (!Files.isRegularFile(file)) {
            return Files.exists(file, LinkOption.NOFOLLOW_LINKS) ? "not a regular file" : "no such file";
        }
        String stated;
        try {
            stated = statedVersion(file);
        } catch (IOException e) {
            return "not readable: " + e.getMessage();
        }
        if (!stated.isEmpty() && (version.isEmpty() || stated.equals(version))) {
            return null;
        }
        return stated.isEmpty()
                ? "not libventrix" + (version.isEmpty() ? "" : " " + version) + ": it states no libventrix version"
                        + " (another library, or a build older than " + (version.isEmpty() ? "its notice" : version) + ")"
                : "libventrix " + stated + ", not " + version + ", the version of these classes";
    }

    /**
     * The version the library file {@code file} states in its notice, {@code ""} when it states
     * none (a build older than the notice's version). The notice is a string constant, placed
     * where the compiler chose: the file is read a piece at a time from its start, and no piece
     * after the one that ends the notice.
     */
    static String statedVersion(Path file) throws IOException {
        try (FileChannel channel = FileChannel.open(file, StandardOpenOption.READ)) {
            ByteBuffer buffer = ByteBuffer.allocate(2 * PIECE);
            byte[] prefix = NOTICE_PREFIX.getBytes(StandardCharsets.US_ASCII);
            boolean atStart = true;
            boolean ended = false;
            while (!ended) {
                ended = channel.read(buffer) < 0;
                if (!ended && buffer.hasRemaining()) {
                    continue;
                }
                byte[] bytes = buffer.array();
                int limit = buffer.position();
                // A notice that begins here and ends in the next piece is found in the next round.
                int searchEnd = ended ? limit : limit - PIECE;
                for (int at = 0; at < searchEnd; at++) {
                    if ((at == 0 ? atStart : bytes[at - 1] == 0) && startsWith(bytes, at, limit, prefix)) {
                        int end = at + prefix.length;
                        while (end < limit && (Character.isDigit(bytes[end]) || bytes[end] == '.')) {
                            end++;
                        }
                        if (end > at + prefix.length && end < limit && bytes[end] == ':') {
                            return new String(bytes, at + prefix.length, end - at - prefix.length,
                                    StandardCharsets.US_ASCII);
                        }
                    }
                }
                atStart = false;
                if (!ended) {
                    // Keep the last piece; its first byte's predecessor is the byte before it.
                    boolean previousIsNul = bytes[searchEnd - 1] == 0;
                    System.arraycopy(bytes, searchEnd, bytes, 0, limit - searchEnd);
                    buffer.position(limit - searchEnd);
                    atStart = previousIsNul;
                }
            }
            return "";
        }
    }

    /** Whether {@code prefix} stands at {@code at} in the first {@code limit} bytes of {@code bytes}. */
    static boolean startsWith(byte[] bytes, int at, int limit, byte[] prefix) {
        return at + prefix.length <= limit && Arrays.equals(bytes, at, at + prefix.length, prefix, 0, prefix.length);
    }
}
