package com.kel.io.file;

import com.kel.io.file.exception.UnixFailure;
import com.kel.io.file.exception.UnixNotDirectoryException;
import java.io.IOException;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteOrder;
import java.nio.file.FileSystemException;
import java.util.function.Supplier;

/**
 * An open directory of {@link UnixDirectory} and of the walk: its descriptor, the device and
 * inode of what was opened, and its entries read in batches, one native call a batch. Not for
 * more than one thread.
 */
final class OpenDirectory implements AutoCloseable {

    /** The room of one batch; the library writes at most this much a call. */
    private static final int BATCH = 16384;

    private static final VarHandle LONG = MethodHandles.byteArrayViewVarHandle(long[].class, ByteOrder.LITTLE_ENDIAN);

    private static final UnixFileType[] TYPES = new UnixFileType[16];

    static {
        for (int bits = 0; bits < TYPES.length; bits++) {
            TYPES[bits] = UnixFileType.ofMode(bits << 12);
        }
    }

    private long reader;
    private final int descriptor;
    private final long device;
    private final long inode;
    private byte[] batch;
    private int at;
    private int end;
    private boolean exhausted;

    /** The entry {@link #next} read last. */
    byte[] name;
    UnixFileType type;
    long entryInode;

    private OpenDirectory(long reader, long[] opened) {
        this.reader = reader;
        this.descriptor = (int) opened[UnixFilesNative.OPENED_DESCRIPTOR];
        this.device = opened[UnixFilesNative.OPENED_DEVICE];
        this.inode = opened[UnixFilesNative.OPENED_INODE];
    }

    /**
     * Opens the directory name in directory (a descriptor, or the working directory), never
     * through a link unless follow.
     *
     * @param file the path to name in a failure, asked for only when there is one
     */
    static OpenDirectory open(int directory, byte[] name, boolean follow, Supplier<String> file) throws IOException {
        long[] opened = new long[UnixFilesNative.OPENED_FACTS];
        long reader = UnixFilesNative.openDirectory(directory, name, follow, opened);
        if (reader < 0) {
            throw failure((int) -reader, file.get());
        }
        return new OpenDirectory(reader, opened);
    }

    /** The exception for a failure code about a directory: {@code ENOTDIR} as NIO's NotDirectoryException. */
    static FileSystemException failure(int code, String file) {
        int errno = code & 0xffff;
        if (errno == ENOTDIR) {
            return new UnixNotDirectoryException(file, UnixFailures.errnoText(errno), errno, UnixFailures.errnoName(errno));
        }
        return UnixFailures.of(code, file);
    }

    private static final int ENOTDIR = UnixFailures.errnoNamed("ENOTDIR");

    /** The error number of a failure of the library's, -1 for another. */
    static int errnoOf(IOException e) {
        return e instanceof UnixFailure ? ((UnixFailure) e).errno().number() : -1;
    }

    int descriptor() {
        return descriptor;
    }

    long device() {
        return device;
    }

    long inode() {
        return inode;
    }

    boolean isOpen() {
        return reader != 0;
    }

    /**
     * Reads the next entry into {@link #name}, {@link #type} and {@link #entryInode}: false at
     * the end of the directory (and after close).
     *
     * @param file the directory's path to name in a failure
     */
    boolean next(String file) throws IOException {
        if (at >= end) {
            if (exhausted || reader == 0) {
                return false;
            }
            if (batch == null) {
                batch = new byte[BATCH];
            }
            int got = UnixFilesNative.readEntries(reader, batch);
            if (got < 0) {
                exhausted = true;
                throw failure(-got, file);
            }
            if (got == 0) {
                exhausted = true;
                return false;
            }
            at = 0;
            end = got;
        }
        byte[] bytes = batch;
        type = TYPES[bytes[at] & 0xf];
        entryInode = (long) LONG.get(bytes, at + 1);
        int length = (bytes[at + 9] & 0xff) | (bytes[at + 10] & 0xff) << 8;
        byte[] entry = new byte[length];
        System.arraycopy(bytes, at + 11, entry, 0, length);
        name = entry;
        at += 11 + length;
        return true;
    }

    @Override
    public void close() {
        if (reader != 0) {
            long closing = reader;
            reader = 0;
            batch = null;
            at = 0;
            end = 0;
            UnixFilesNative.closeDirectory(closing);
        }
    }
}
