package com.kel.io.file.loader;

import com.kel.io.file.UnixVentrix;
import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.Set;

/**
 * The smallest shared objects that name given symbols: an ELF file with a loadable segment and
 * a dynamic section pointing at its string table (mapped at another address than its offset, as
 * real ones are), and a Mach-O file with a symbol table command.
 */
final class SharedObjects {

    private static final int LOAD_ADDRESS = 0x10000;

    private SharedObjects() {}

    static byte[] elf(Set<String> names) {
        byte[] strings = strings(names, "");
        int dynamic = 64 + 2 * 56;
        int table = dynamic + 3 * 16;
        ByteBuffer file = ByteBuffer.allocate(table + strings.length).order(ByteOrder.LITTLE_ENDIAN);
        file.put(new byte[] {0x7f, 'E', 'L', 'F', 2, 1, 1});
        file.putShort(16, (short) 3).putShort(18, (short) 62).putInt(20, 1);
        file.putLong(0x20, 64).putShort(0x34, (short) 64).putShort(0x36, (short) 56).putShort(0x38, (short) 2);
        programHeader(file, 64, 1, 0, file.capacity());
        programHeader(file, 64 + 56, 2, dynamic, 3 * 16);
        file.putLong(dynamic, 5).putLong(dynamic + 8, LOAD_ADDRESS + table);
        file.putLong(dynamic + 16, 10).putLong(dynamic + 24, strings.length);
        file.position(table);
        file.put(strings);
        return file.array();
    }

    private static void programHeader(ByteBuffer file, int at, int type, int offset, int size) {
        file.putInt(at, type).putInt(at + 4, 5).putLong(at + 8, offset).putLong(at + 16, LOAD_ADDRESS + offset)
                .putLong(at + 24, LOAD_ADDRESS + offset).putLong(at + 32, size).putLong(at + 40, size)
                .putLong(at + 48, 0x1000);
    }

    static byte[] machO(Set<String> names) {
        byte[] strings = strings(names, "_");
        int table = 32 + 24;
        ByteBuffer file = ByteBuffer.allocate(table + strings.length).order(ByteOrder.LITTLE_ENDIAN);
        file.putInt(0xfeedfacf).putInt(0x01000007).putInt(3).putInt(6).putInt(1).putInt(24).putInt(0).putInt(0);
        file.putInt(2).putInt(24).putInt(0).putInt(0).putInt(table).putInt(strings.length);
        file.put(strings);
        return file.array();
    }

    /** A string table: a NUL, then each name with {@code prefix} and a NUL. */
    private static byte[] strings(Set<String> names, String prefix) {
        ByteArrayOutputStream table = new ByteArrayOutputStream();
        table.write(0);
        for (String name : names) {
            table.writeBytes((prefix + name).getBytes(StandardCharsets.US_ASCII));
            table.write(0);
        }
        return table.toByteArray();
    }

    /** Null when {@code file} names every native of {@link UnixVentrix}, else why it is not the library. */
    static String whyNot(java.nio.file.Path file) {
        return SharedObject.whyNotThisLibrary(file, SharedObject.jniSymbols(UnixVentrix.class));
    }
}
