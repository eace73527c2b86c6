package com.kel.io.file;

import java.io.IOException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;

/**
 * Tells, before a file is handed to the dynamic loader, whether it is this library: it must name
 * the JNI symbol of every native method of {@link UnixVentrix}.
 *
 * <p>Any shared object loads; a wrong one would otherwise surface only as an
 * {@link UnsatisfiedLinkError} at its first call, far from the setting that chose it. The check
 * reads the file's symbol names and calls nothing in it, so a wrong file is never run (no
 * constructor of it executes) and the library's trace sees no extra call.
 */
final class LibraryIdentity {

    private static final String PREFIX = "Java_com_kel_io_file_UnixVentrix_";
    private static final byte[] PREFIX_BYTES = PREFIX.getBytes(StandardCharsets.US_ASCII);
    private static final long LARGEST_LIBRARY = 256L << 20;

    private LibraryIdentity() {}

    /**
     * Null when {@code file} names every native of {@link UnixVentrix}, else why it is not this
     * library.
     */
    static String refusal(Path file) {
        if (!Files.isRegularFile(file)) {
            return Files.exists(file, LinkOption.NOFOLLOW_LINKS) ? "not a regular file" : "no such file";
        }
        byte[] content;
        try {
            if (Files.size(file) > LARGEST_LIBRARY) {
                return "larger than any build of libventrix (" + Files.size(file) + " bytes)";
            }
            content = Files.readAllBytes(file);
        } catch (IOException e) {
            return "cannot be read: " + e.getMessage();
        }
        Set<String> named = namedSymbols(content);
        List<String> missing = new ArrayList<>();
        for (String symbol : expectedSymbols()) {
            if (!named.contains(symbol)) {
                missing.add(symbol);
            }
        }
        if (missing.isEmpty()) {
            return null;
        }
        return "not libventrix: it lacks " + missing.size() + " of the " + expectedSymbols().size()
                + " native methods of com.kel.io.file.UnixVentrix (" + missing.get(0)
                + (missing.size() > 1 ? ", ..." : "") + ")";
    }

    /** The JNI symbol of every native method of {@link UnixVentrix}, sorted. */
    static Set<String> expectedSymbols() {
        Set<String> symbols = new TreeSet<>();
        for (Method method : UnixVentrix.class.getDeclaredMethods()) {
            if (Modifier.isNative(method.getModifiers())) {
                symbols.add(PREFIX + mangle(method.getName()));
            }
        }
        return symbols;
    }

    /** Every NUL-terminated name starting with the JNI prefix of UnixVentrix in {@code content}. */
    static Set<String> namedSymbols(byte[] content) {
        Set<String> names = new HashSet<>();
        int last = content.length - PREFIX_BYTES.length;
        for (int at = 0; at <= last; at++) {
            if (content[at] != 'J' || !startsWithPrefix(content, at)) {
                continue;
            }
            int end = at + PREFIX_BYTES.length;
            while (end < content.length && isSymbolByte(content[end])) {
                end++;
            }
            if (end < content.length && content[end] == 0) {
                names.add(new String(content, at, end - at, StandardCharsets.US_ASCII));
            }
            at = end;
        }
        return names;
    }

    private static boolean startsWithPrefix(byte[] content, int at) {
        for (int i = 0; i < PREFIX_BYTES.length; i++) {
            if (content[at + i] != PREFIX_BYTES[i]) {
                return false;
            }
        }
        return true;
    }

    private static boolean isSymbolByte(byte b) {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
    }

    /** The JNI short-name form of a method name made of letters, digits and underscores. */
    private static String mangle(String name) {
        return name.replace("_", "_1");
    }
}
