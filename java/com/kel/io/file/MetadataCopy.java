package com.kel.io.file;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.EnumSet;
import java.util.List;
import java.util.Set;

/**
 * The copy of a file's metadata onto another file ({@link UnixFiles#copyAttributes}), part by
 * part in the one order that keeps each: the ownership first, since a change of owner clears the
 * set-ID bits and {@code security.capability}; then the mode; then the extended attributes, the
 * capability among them; then the ACLs, which must follow the mode whose group bits their mask
 * is; then the times, since setting any of the others changes the status-change time only; the
 * inode flags last, since an immutable or append-only file refuses every change before them.
 */
final class MetadataCopy {

    // The slots of the natives' status array (the library's platform/status.hpp).
    private static final int MODE = 1;
    private static final int UID = 3;
    private static final int GID = 4;
    private static final int ACCESS_SECONDS = 15;
    private static final int ACCESS_NANOS = 16;
    private static final int MODIFY_SECONDS = 17;
    private static final int MODIFY_NANOS = 18;

    private static final int TYPE_BITS = 0170000;
    private static final int SYMBOLIC_LINK = 0120000;
    private static final int REGULAR_FILE = 0100000;
    private static final int DIRECTORY = 0040000;
    private static final int SET_ID_BITS = 06000;
    private static final int SPECIAL_BITS = 07000;

    private static final byte[] ACCESS_ACL = "system.posix_acl_access".getBytes(StandardCharsets.US_ASCII);
    private static final byte[] DEFAULT_ACL = "system.posix_acl_default".getBytes(StandardCharsets.US_ASCII);

    private final Path source;
    private final Path target;
    private final byte[] from;
    private final byte[] to;
    private final boolean follow;
    private final List<UnixCopyFailure> failures = new ArrayList<>();

    private MetadataCopy(Path source, Path target, boolean follow) {
        this.source = source;
        this.target = target;
        this.from = PathBytes.of(source);
        this.to = PathBytes.of(target);
        this.follow = follow;
    }

    static UnixCopyReport copy(Path source, Path target, boolean follow) throws IOException {
        return new MetadataCopy(source, target, follow).run();
    }

    private UnixCopyReport run() throws IOException {
        long[] status = status(from, source);
        long[] before = status(to, target);
        boolean link = (status[MODE] & TYPE_BITS) == SYMBOLIC_LINK && !follow;
        boolean ownershipKept = copyOwnership(status, before);
        if (!link) {
            copyMode((int) status[MODE] & 07777, ownershipKept);
        }
        copyExtendedAttributes();
        copyTimes(status);
        if (!link && hasInodeFlags(status) && hasInodeFlags(before)) {
            copyInodeFlags();
        }
        return new UnixCopyReport(source, target, failures);
    }

    private long[] status(byte[] path, Path shown) throws IOException {
        long[] slots = new long[UnixFilesNative.STATUS_SLOTS];
        int failure = UnixFilesNative.status(path, follow, slots);
        if (failure != 0) {
            throw UnixFailures.of(failure, shown.toString());
        }
        return slots;
    }

    /**
     * The owner and group, each only where it differs. Where the system refuses both together
     * (a caller who is not root), the group alone is tried, which its owner may give to any group
     * they are in. Answers whether the target has the source's owner and group.
     */
    private boolean copyOwnership(long[] status, long[] before) {
        long uid = status[UID];
        long gid = status[GID];
        boolean owner = uid != before[UID];
        boolean group = gid != before[GID];
        if (!owner && !group) {
            return true;
        }
        int failure = UnixFilesNative.setOwner(to, owner ? uid : -1, group ? gid : -1, follow);
        if (failure == 0) {
            return true;
        }
        if (owner && group) {
            fail(UnixCopiedAttribute.OWNER, "", failure);
            int groupFailure = UnixFilesNative.setOwner(to, -1, gid, follow);
            if (groupFailure == 0) {
                return false;
            }
            fail(UnixCopiedAttribute.GROUP, "", groupFailure);
            return false;
        }
        fail(owner ? UnixCopiedAttribute.OWNER : UnixCopiedAttribute.GROUP, "", failure);
        return false;
    }

    /**
     * The twelve mode bits. Where the ownership was not copied, the set-ID and sticky bits are
     * not either: they would make the file run as, or hand files to, an identity that is not the
     * source's (the rule of {@code cp -p}); that is reported. The system also drops a
     * set-group-ID bit silently where the caller is not in the file's group, so a mode with
     * set-ID bits is read back and a bit lost is reported.
     */
    private void copyMode(int mode, boolean ownershipKept) {
        int wanted = ownershipKept ? mode : mode & ~SPECIAL_BITS;
        int failure = UnixFilesNative.setMode(to, wanted, follow);
        if (failure != 0) {
            fail(UnixCopiedAttribute.MODE, "", failure);
            return;
        }
        if (wanted != mode) {
            failMode("the set-ID and sticky bits " + Integer.toOctalString(mode & SPECIAL_BITS)
                    + " are not copied without the owner and group");
        } else if ((mode & SET_ID_BITS) != 0) {
            long[] after = new long[UnixFilesNative.STATUS_SLOTS];
            int kept = UnixFilesNative.status(to, follow, after) == 0 ? (int) after[MODE] & 07777 : mode;
            if (kept != mode) {
                failMode("the system kept " + Integer.toOctalString(kept) + " of " + Integer.toOctalString(mode)
                        + " (a set-group-ID bit needs a member of the file's group)");
            }
        }
    }

    private void failMode(String message) {
        int errno = UnixFailures.errnoNamed("EPERM");
        failures.add(new UnixCopyFailure(UnixCopiedAttribute.MODE, "", errno, UnixFailures.errnoName(errno), message));
    }

    /**
     * Every extended attribute the caller may read, ACLs after the others; where the target has an
     * ACL the source lacks, it is removed, so that the target's permissions are the source's.
     * A source on a file system without extended attributes has none to copy.
     */
    private void copyExtendedAttributes() {
        int[] failure = new int[1];
        byte[] list = UnixFilesNative.listAttributes(from, follow, failure);
        List<byte[]> names;
        if (list != null) {
            names = UnixExtendedAttributes.split(list);
        } else if (isUnsupported(failure[0])) {
            names = List.of();
        } else {
            fail(UnixCopiedAttribute.EXTENDED_ATTRIBUTE, "", failure[0]);
            return;
        }
        List<byte[]> acls = new ArrayList<>(2);
        for (byte[] name : names) {
            if (Arrays.equals(name, ACCESS_ACL) || Arrays.equals(name, DEFAULT_ACL)) {
                acls.add(name);
            } else {
                copyValue(name, UnixCopiedAttribute.EXTENDED_ATTRIBUTE);
            }
        }
        for (byte[] name : acls) {
            copyValue(name, kind(name));
        }
        if (acls.size() < 2) {
            removeAclsNotInSource(acls);
        }
    }

    private void copyValue(byte[] name, UnixCopiedAttribute kind) {
        int[] failure = new int[1];
        byte[] value = UnixFilesNative.readAttribute(from, name, follow, failure);
        if (value == null) {
            if (failure[0] != 0) {
                fail(kind, shown(name), failure[0]);
            }
            return; // removed since it was listed
        }
        int written = UnixFilesNative.writeAttribute(to, name, value, follow);
        if (written != 0) {
            fail(kind, shown(name), written);
        }
    }

    private void removeAclsNotInSource(List<byte[]> copied) {
        int[] failure = new int[1];
        byte[] list = UnixFilesNative.listAttributes(to, follow, failure);
        if (list == null) {
            return; // a target without extended attributes has no ACL either
        }
        for (byte[] name : UnixExtendedAttributes.split(list)) {
            boolean acl = Arrays.equals(name, ACCESS_ACL) || Arrays.equals(name, DEFAULT_ACL);
            if (acl && copied.stream().noneMatch(kept -> Arrays.equals(kept, name))) {
                int removed = UnixFilesNative.removeAttribute(to, name, follow);
                if (removed != 0) {
                    fail(kind(name), shown(name), removed);
                }
            }
        }
    }

    private static UnixCopiedAttribute kind(byte[] name) {
        return Arrays.equals(name, ACCESS_ACL) ? UnixCopiedAttribute.ACCESS_ACL : UnixCopiedAttribute.DEFAULT_ACL;
    }

    /** The access and modification times, to the nanosecond; a link's own without following. */
    private void copyTimes(long[] status) {
        int failure = UnixFilesNative.setTimes(to, status[ACCESS_SECONDS], status[ACCESS_NANOS],
                status[MODIFY_SECONDS], status[MODIFY_NANOS], follow);
        if (failure != 0) {
            fail(UnixCopiedAttribute.TIMES, "", failure);
        }
    }

    /**
     * The inode flags, last of all: an immutable or append-only target refuses every change
     * above. The flags a file system sets alone (extents, inline data, encryption, verity, a
     * directory's index) are left as the target's file system made them. The others are set
     * first, then the immutable and append-only flags in a call of their own, so that a caller
     * who may not set those (only the superuser may) still gets the rest. A source on a file
     * system that keeps no flags has none to copy; nor has a source without flags, whatever the
     * target's file system keeps.
     */
    private void copyInodeFlags() {
        int[] facts = new int[2];
        int failure = UnixFilesNative.inodeFlags(from, follow, facts);
        if (failure != 0) {
            if (!keepsNoFlags(failure)) {
                fail(UnixCopiedAttribute.INODE_FLAGS, "", failure);
            }
            return;
        }
        int copied = CopiedFlags.COPIED;
        int locking = CopiedFlags.LOCKING;
        int wanted = facts[0] & copied;
        failure = UnixFilesNative.changeInodeFlags(to, copied & ~locking, wanted & ~locking, follow, facts);
        if (failure != 0) {
            if (wanted != 0 || !keepsNoFlags(failure)) {
                fail(UnixCopiedAttribute.INODE_FLAGS, "", failure);
            }
            return;
        }
        if ((facts[0] & locking) != (wanted & locking)) {
            failure = UnixFilesNative.changeInodeFlags(to, locking, wanted & locking, follow, facts);
            if (failure != 0) {
                fail(UnixCopiedAttribute.INODE_FLAGS, "", failure);
            }
        }
    }

    /**
     * Whether a file of this status has inode flags to read or set: a regular file or a
     * directory. A link has none of its own, and a FIFO, device or socket is not opened for them.
     */
    private static boolean hasInodeFlags(long[] status) {
        long type = status[MODE] & TYPE_BITS;
        return type == REGULAR_FILE || type == DIRECTORY;
    }

    private static boolean keepsNoFlags(int failure) {
        String name = UnixFailures.errnoName(failure & 0xffff);
        return name.equals("ENOTTY") || name.equals("EOPNOTSUPP") || name.equals("ENOTSUP");
    }

    /** The platform's bits of the flags copied, and of those among them that lock a file. */
    private static final class CopiedFlags {
        static final int COPIED;
        static final int LOCKING;

        static {
            Set<UnixInodeFlag> setByFileSystem = EnumSet.of(UnixInodeFlag.EXTENTS, UnixInodeFlag.INLINE_DATA,
                    UnixInodeFlag.ENCRYPTED, UnixInodeFlag.VERITY, UnixInodeFlag.INDEXED_DIRECTORY,
                    UnixInodeFlag.DATALESS, UnixInodeFlag.FIRMLINK);
            Set<UnixInodeFlag> locks = EnumSet.of(UnixInodeFlag.IMMUTABLE, UnixInodeFlag.APPEND_ONLY,
                    UnixInodeFlag.SYSTEM_IMMUTABLE, UnixInodeFlag.SYSTEM_APPEND_ONLY);
            int copied = 0;
            int locking = 0;
            for (UnixInodeFlag flag : UnixInodeFlag.supported()) {
                if (!setByFileSystem.contains(flag)) {
                    copied |= flag.bit();
                }
                if (locks.contains(flag)) {
                    locking |= flag.bit();
                }
            }
            COPIED = copied;
            LOCKING = locking;
        }
    }

    private static boolean isUnsupported(int failure) {
        String name = UnixFailures.errnoName(failure & 0xffff);
        return name.equals("EOPNOTSUPP") || name.equals("ENOTSUP");
    }

    private void fail(UnixCopiedAttribute attribute, String name, int failure) {
        int errno = failure & 0xffff;
        failures.add(new UnixCopyFailure(attribute, name, errno, UnixFailures.errnoName(errno),
                UnixFailures.errnoText(errno)));
    }

    /** An attribute name as text where it is text, else with each byte beyond ASCII as \xHH. */
    static String shown(byte[] name) {
        String text = UnixExtendedAttributes.text(name);
        if (text != null) {
            return text;
        }
        StringBuilder shown = new StringBuilder();
        for (byte b : name) {
            int c = b & 0xff;
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                shown.append((char) c);
            } else {
                shown.append(String.format("\\x%02X", c));
            }
        }
        return shown.toString();
    }
}
