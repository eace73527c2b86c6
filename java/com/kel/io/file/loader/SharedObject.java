package com.kel.io.file.loader;

import java.io.IOException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;

/**
 * What a shared object names, and the version it states, read without loading it: a wrong file
 * is refused before any of its code (a constructor) can run.
 *
 * <p>The names are those of the dynamic string table (ELF, found as the dynamic loader finds it,
 * through the program headers) or of the symbol string table (Mach-O): a few kilobytes read at
 * known offsets. The version is the one the library's notice ({@code newcopyright}) states,
 * {@code "libventrix 1.0.0: ..."}, read from the start of the file up to the notice and no
 * further.
 */
final class SharedObject {

    private static final String NOTICE_PREFIX = "libventrix ";
    /** How much of a file is read at a time while looking for the notice. */
    private static final int PIECE = 16 << 10;

    private SharedObject() {}

    /** The JNI symbol of every native method of {@code described}, sorted. */
    static Set<String> jniSymbols(Class<?> described) {
        String prefix = "Java_" + described.getName().replace('.', '_') + "_";
        Set<String> symbols = new TreeSet<>();
        for (Method method : described.getDeclaredMethods()) {
            if (Modifier.isNative(method.getModifiers())) {
                // The JNI short name of a method name made of letters, digits and underscores.
                symbols.add(prefix + method.getName().replace("_", "_1"));
            }
        }
        return symbols;
    }

    /** Null when {@code file} names every one of {@code natives}, else why it is not this library. */
    static String whyNotThisLibrary(Path file, Set<String> natives) {
        if (!Files.isRegularFile(file)) {
            return Files.exists(file, LinkOption.NOFOLLOW_LINKS) ? "not a regular file" : "no such file";
        }
        Set<String> named;
        try {
            named = dynamicNames(file);
        } catch (IOException e) {
            return "not libventrix: " + e.getMessage();
        }
        List<String> missing = new ArrayList<>();
        for (String symbol : natives) {
            if (!named.contains(symbol)) {
                missing.add(symbol);
            }
        }
        if (missing.isEmpty()) {
            return null;
        }
        String owner = natives.iterator().next().replaceFirst("^Java_(.*)_[^_]+$", "$1").replace('_', '.');
        return "not libventrix: it lacks " + missing.size() + " of the " + natives.size() + " native methods of "
                + owner + " (" + missing.get(0) + (missing.size() > 1 ? ", ..." : "") + ")";
    }

    private static final int LARGEST_STRING_TABLE = 16 << 20;

    private static final int PT_LOAD = 1;
    private static final int PT_DYNAMIC = 2;
    private static final long DT_NULL = 0;
    private static final long DT_STRTAB = 5;
    private static final long DT_STRSZ = 10;
    private static final int MACHO_MAGIC_64 = 0xfeedfacf;
    private static final int LC_SYMTAB = 0x2;

    /**
     * The names in the dynamic string table of the shared object {@code file}.
     *
     * @throws IOException when it cannot be read, or is no 64-bit ELF or Mach-O shared object
     */
    static Set<String> dynamicNames(Path file) throws IOException {
        try (FileChannel channel = FileChannel.open(file, StandardOpenOption.READ)) {
            ByteBuffer header = readAt(channel, 0, 64);
            if (header.getInt(0) == 0x7f454c46) {
                return elfNames(channel, header);
            }
            header.order(ByteOrder.LITTLE_ENDIAN);
            if (header.getInt(0) == MACHO_MAGIC_64) {
                return machONames(channel, header);
            }
            throw new IOException("not a 64-bit ELF or Mach-O shared object");
        }
    }

    private static Set<String> elfNames(FileChannel channel, ByteBuffer header) throws IOException {
        if (header.get(4) != 2) {
            throw new IOException("not a 64-bit ELF shared object");
        }
        header.order(header.get(5) == 2 ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN);
        long tableOffset = header.getLong(0x20);
        int entrySize = Short.toUnsignedInt(header.getShort(0x36));
        int count = Short.toUnsignedInt(header.getShort(0x38));
        if (entrySize < 56) {
            throw new IOException("an ELF file without program headers");
        }
        ByteBuffer table = readAt(channel, tableOffset, entrySize * count).order(header.order());
        long dynamicOffset = -1;
        long dynamicSize = 0;
        for (int i = 0; i < count; i++) {
            if (table.getInt(i * entrySize) == PT_DYNAMIC) {
                dynamicOffset = table.getLong(i * entrySize + 8);
                dynamicSize = table.getLong(i * entrySize + 32);
            }
        }
        if (dynamicOffset < 0 || dynamicSize > LARGEST_STRING_TABLE) {
            throw new IOException("an ELF file without a dynamic section: not a shared object");
        }
        ByteBuffer dynamic = readAt(channel, dynamicOffset, (int) dynamicSize).order(header.order());
        long address = -1;
        long size = -1;
        for (int at = 0; at + 16 <= dynamic.limit(); at += 16) {
            long tag = dynamic.getLong(at);
            if (tag == DT_NULL) {
                break;
            } else if (tag == DT_STRTAB) {
                address = dynamic.getLong(at + 8);
            } else if (tag == DT_STRSZ) {
                size = dynamic.getLong(at + 8);
            }
        }
        // The table's address, in the file where the loadable segment holding it starts.
        for (int i = 0; i < count && address >= 0; i++) {
            int entry = i * entrySize;
            long start = table.getLong(entry + 16);
            if (table.getInt(entry) == PT_LOAD && address >= start && address < start + table.getLong(entry + 32)) {
                return strings(channel, table.getLong(entry + 8) + address - start, size);
            }
        }
        throw new IOException("an ELF shared object without a dynamic string table");
    }

    private static Set<String> machONames(FileChannel channel, ByteBuffer header) throws IOException {
        int commands = header.getInt(16);
        int commandsSize = header.getInt(20);
        if (commandsSize < 0 || commandsSize > LARGEST_STRING_TABLE) {
            throw new IOException("a Mach-O file with a broken header");
        }
        ByteBuffer loadCommands = readAt(channel, 32, commandsSize).order(ByteOrder.LITTLE_ENDIAN);
        int at = 0;
        for (int i = 0; i < commands && at + 24 <= commandsSize; i++) {
            int command = loadCommands.getInt(at);
            int size = loadCommands.getInt(at + 4);
            if (command == LC_SYMTAB) {
                Set<String> names = new HashSet<>();
                // Mach-O spells a C name with a leading underscore.
                for (String name : strings(channel, Integer.toUnsignedLong(loadCommands.getInt(at + 16)),
                        Integer.toUnsignedLong(loadCommands.getInt(at + 20)))) {
                    names.add(name.startsWith("_") ? name.substring(1) : name);
                }
                return names;
            }
            if (size < 8) {
                break;
            }
            at += size;
        }
        throw new IOException("a Mach-O file without a symbol table");
    }

    /** The NUL-terminated texts of the string table at {@code offset}, {@code size} bytes. */
    private static Set<String> strings(FileChannel channel, long offset, long size) throws IOException {
        if (size < 0 || size > LARGEST_STRING_TABLE) {
            throw new IOException("a string table of " + size + " bytes");
        }
        ByteBuffer table = readAt(channel, offset, (int) size);
        Set<String> names = new HashSet<>();
        int start = 0;
        for (int at = 0; at < table.limit(); at++) {
            if (table.get(at) == 0) {
                if (at > start) {
                    names.add(new String(table.array(), start, at - start, StandardCharsets.ISO_8859_1));
                }
                start = at + 1;
            }
        }
        return names;
    }

    private static ByteBuffer readAt(FileChannel channel, long offset, int size) throws IOException {
        if (offset < 0 || size < 0 || offset + size > channel.size()) {
            throw new IOException("cut short: no " + size + " bytes at " + offset);
        }
        ByteBuffer buffer = ByteBuffer.allocate(size);
        while (buffer.hasRemaining()) {
            if (channel.read(buffer, offset + buffer.position()) < 0) {
                throw new IOException("cut short at " + (offset + buffer.position()));
            }
        }
        return buffer.flip();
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

    private static boolean startsWith(byte[] bytes, int at, int limit, byte[] prefix) {
        if (at + prefix.length > limit) {
            return false;
        }
        for (int i = 0; i < prefix.length; i++) {
            if (bytes[at + i] != prefix[i]) {
                return false;
            }
        }
        return true;
    }
}
