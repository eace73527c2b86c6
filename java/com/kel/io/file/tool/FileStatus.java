package com.kel.io.file.tool;

import com.kel.io.file.UnixFileType;
import com.kel.io.file.UnixMode;
import java.io.IOException;
import java.time.Instant;
import java.util.Optional;

/**
 * A file's whole status as the command reads it: the Path API's status layout, had through
 * {@link CommandNatives#fileStatus} for a path's bytes as typed (a trailing slash included, so
 * that the system answers for a directory or not at all), and the owners' names as the bytes
 * of the user and group databases.
 */
final class FileStatus {

    // The slots of the library's status layout (the same as UnixStatus reads).
    private static final int FILLED = 0;
    private static final int MODE = 1;
    private static final int LINKS = 2;
    private static final int UID = 3;
    private static final int GID = 4;
    private static final int INODE = 5;
    private static final int DEVICE = 6;
    private static final int SPECIAL_DEVICE = 9;
    private static final int SIZE = 12;
    private static final int BLOCKS = 13;
    private static final int BLOCK_SIZE = 14;
    private static final int ACCESS = 15;
    private static final int MODIFY = 17;
    private static final int CHANGE = 19;
    private static final int BIRTH = 21;
    private static final long FILLED_BIRTH_TIME = 0x800;

    private final long[] slots;

    private FileStatus(long[] slots) {
        this.slots = slots;
    }

    /** The status of path, of a link itself unless follow. */
    static FileStatus of(byte[] path, boolean follow) throws IOException {
        long[] slots = new long[CommandNatives.STATUS_SLOTS];
        int error = CommandNatives.fileStatus(path, follow, slots);
        if (error != 0) {
            throw new Failure.Error(error);
        }
        return new FileStatus(slots);
    }

    UnixFileType type() {
        return UnixFileType.ofMode((int) slots[MODE]);
    }

    UnixMode mode() {
        return UnixMode.of((int) slots[MODE] & 07777);
    }

    /** st_mode as a whole: the type bits with the twelve mode bits. */
    long modeWord() {
        return slots[MODE] & 0xffffffffL;
    }

    long uid() {
        return slots[UID] & 0xffffffffL;
    }

    long gid() {
        return slots[GID] & 0xffffffffL;
    }

    long linkCount() {
        return slots[LINKS];
    }

    long inode() {
        return slots[INODE];
    }

    long device() {
        return slots[DEVICE];
    }

    long deviceMajor() {
        return slots[DEVICE + 1] & 0xffffffffL;
    }

    long deviceMinor() {
        return slots[DEVICE + 2] & 0xffffffffL;
    }

    long specialDevice() {
        return slots[SPECIAL_DEVICE];
    }

    long specialDeviceMajor() {
        return slots[SPECIAL_DEVICE + 1] & 0xffffffffL;
    }

    long specialDeviceMinor() {
        return slots[SPECIAL_DEVICE + 2] & 0xffffffffL;
    }

    long size() {
        return slots[SIZE];
    }

    long blocks() {
        return slots[BLOCKS];
    }

    long blockSize() {
        return slots[BLOCK_SIZE];
    }

    Instant lastAccessTime() {
        return instant(ACCESS);
    }

    Instant lastModifiedTime() {
        return instant(MODIFY);
    }

    Instant statusChangeTime() {
        return instant(CHANGE);
    }

    /** The creation time; empty where the file system keeps none or the system does not tell it. */
    Optional<Instant> birthTime() {
        return (slots[FILLED] & FILLED_BIRTH_TIME) != 0 ? Optional.of(instant(BIRTH)) : Optional.empty();
    }

    private Instant instant(int seconds) {
        return Instant.ofEpochSecond(slots[seconds], slots[seconds + 1]);
    }

    /** The user database's name of the owner, as its bytes; empty where it has none. */
    Optional<byte[]> ownerName() {
        return Optional.ofNullable(CommandNatives.userName(uid()));
    }

    /** The group database's name of the group, as its bytes; empty where it has none. */
    Optional<byte[]> groupName() {
        return Optional.ofNullable(CommandNatives.groupName(gid()));
    }
}
