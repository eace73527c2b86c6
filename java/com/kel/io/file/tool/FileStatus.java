package com.kel.io.file.tool;

import com.kel.io.file.UnixFileType;
import com.kel.io.file.UnixMode;
import java.io.IOException;
import java.time.Instant;
import java.util.Optional;

/**
 * A file's whole status as the command reads it: the Path API's status layout, had through
 * {@link CommandNatives#status} for a path's bytes as typed (a trailing slash included, so
 * that the system answers for a directory or not at all), and the owners' names as the bytes
 * of the user and group databases.
 */
final class FileStatus {

    private final long[] slots;

    private FileStatus(long[] slots) {
        this.slots = slots;
    }

    /** The status of path, of a link itself unless follow. */
    static FileStatus of(byte[] path, boolean follow) throws IOException {
        long[] slots = new long[CommandNatives.STATUS_SLOTS];
        int error = CommandNatives.status(CommandNatives.WORKING_DIRECTORY, path, follow, slots);
        if (error != 0) {
            throw new Failure.Error(error);
        }
        return new FileStatus(slots);
    }

    UnixFileType type() {
        return UnixFileType.ofMode((int) slots[CommandNatives.MODE]);
    }

    UnixMode mode() {
        return UnixMode.of((int) slots[CommandNatives.MODE] & 07777);
    }

    /** st_mode as a whole: the type bits with the twelve mode bits. */
    long modeWord() {
        return slots[CommandNatives.MODE] & 0xffffffffL;
    }

    long uid() {
        return slots[CommandNatives.UID] & 0xffffffffL;
    }

    long gid() {
        return slots[CommandNatives.GID] & 0xffffffffL;
    }

    long linkCount() {
        return slots[CommandNatives.LINKS];
    }

    long inode() {
        return slots[CommandNatives.INODE];
    }

    long device() {
        return slots[CommandNatives.DEVICE];
    }

    long deviceMajor() {
        return slots[CommandNatives.DEVICE + 1] & 0xffffffffL;
    }

    long deviceMinor() {
        return slots[CommandNatives.DEVICE + 2] & 0xffffffffL;
    }

    long specialDevice() {
        return slots[CommandNatives.SPECIAL_DEVICE];
    }

    long specialDeviceMajor() {
        return slots[CommandNatives.SPECIAL_DEVICE + 1] & 0xffffffffL;
    }

    long specialDeviceMinor() {
        return slots[CommandNatives.SPECIAL_DEVICE + 2] & 0xffffffffL;
    }

    long size() {
        return slots[CommandNatives.FILE_SIZE];
    }

    long blocks() {
        return slots[CommandNatives.FILE_BLOCKS];
    }

    long blockSize() {
        return slots[CommandNatives.FILE_BLOCK_SIZE];
    }

    Instant lastAccessTime() {
        return instant(CommandNatives.ACCESS_TIME);
    }

    Instant lastModifiedTime() {
        return instant(CommandNatives.MODIFY_TIME);
    }

    Instant statusChangeTime() {
        return instant(CommandNatives.CHANGE_TIME);
    }

    /** The creation time; empty where the file system keeps none or the system does not tell it. */
    Optional<Instant> birthTime() {
        return (slots[CommandNatives.FILLED] & CommandNatives.FILLED_BIRTH_TIME) != 0
                ? Optional.of(instant(CommandNatives.BIRTH_TIME)) : Optional.empty();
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
