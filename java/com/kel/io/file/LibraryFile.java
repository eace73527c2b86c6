package com.kel.io.file;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.HashSet;
import java.util.Set;

/**
 * What a shared object names and which build of the library it is, read without loading it: a
 * wrong file is never run (none of its constructors executes).
 *
 * <p>The names are those of the dynamic string table (ELF, found as the dynamic loader finds it,
 * through the program headers) or of the symbol string table (Mach-O): a few kilobytes read at
 * known offsets, not the whole file. The version is the one the library's notice
 * ({@code newcopyright}) states, {@code "libventrix 1.0.0: ..."}.
 */
final class LibraryFile {

    /** Far larger than the string table of any build of the library; a larger one is not read. */
    private static final int LARGEST_STRING_TABLE = 16 << 20;
    private static final String NOTICE_PREFIX = "libventrix ";

    private static final int PT_LOAD = 1;
    private static final int PT_DYNAMIC = 2;
    private static final long DT_NULL = 0;
    private static final long DT_STRTAB = 5;
    private static final long DT_STRSZ = 10;
    private static final int MACHO_MAGIC_64 = 0xfeedfacf;
    private static final int LC_SYMTAB = 0x2;

    private LibraryFile() {}

    /**
     * The names in the dynamic string table of the shared object {@code file}.
     *
     * @throws IOException when it cannot be read, or is no 64-bit ELF or Mach-O shared object
     */
    static Set<String> names(Path file) throws IOException {
        try (FileChannel channel = FileChannel.open(file, StandardOpenOption.READ)) {
            ByteBuffer header = read(channel, 0, 64);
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
        ByteBuffer table = read(channel, tableOffset, entrySize * count).order(header.order());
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
        ByteBuffer dynamic = read(channel, dynamicOffset, (int) dynamicSize).order(header.order());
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
        ByteBuffer loadCommands = read(channel, 32, commandsSize).order(ByteOrder.LITTLE_ENDIAN);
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
        ByteBuffer table = read(channel, offset, (int) size);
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

    private static ByteBuffer read(FileChannel channel, long offset, int size) throws IOException {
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
     * none (a build older than the notice's version).
     */
    static String statedVersion(Path file) throws IOException {
        // The notice is a string constant; nothing tells where the compiler put it.
        String content = new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1);
        for (int at = content.indexOf(NOTICE_PREFIX); at >= 0; at = content.indexOf(NOTICE_PREFIX, at + 1)) {
            int end = at + NOTICE_PREFIX.length();
            while (end < content.length() && isVersionCharacter(content.charAt(end))) {
                end++;
            }
            if (end > at + NOTICE_PREFIX.length() && end < content.length() && content.charAt(end) == ':'
                    && (at == 0 || content.charAt(at - 1) == 0)) {
                return content.substring(at + NOTICE_PREFIX.length(), end);
            }
        }
        return "";
    }

    private static boolean isVersionCharacter(char c) {
        return (c >= '0' && c <= '9') || c == '.';
    }

    /** Whether {@code file} is a regular file, after links. */
    static String kind(Path file) {
        if (Files.isRegularFile(file)) {
            return null;
        }
        return Files.exists(file, LinkOption.NOFOLLOW_LINKS) ? "not a regular file" : "no such file";
    }
}
