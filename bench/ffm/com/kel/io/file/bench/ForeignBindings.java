package com.kel.io.file.bench;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static java.lang.foreign.ValueLayout.JAVA_LONG;

import java.io.IOException;
import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.Linker;
import java.lang.foreign.MemoryLayout;
import java.lang.foreign.MemorySegment;
import java.lang.foreign.StructLayout;
import java.lang.foreign.SymbolLookup;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.VarHandle;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.function.IntUnaryOperator;

/**
 * The natives' jobs bound with {@code java.lang.foreign} (JDK 22 and later), making the same
 * system calls as the library, in two forms:
 *
 * <ul>
 *   <li>{@link #plain()}: as the JDK's documentation teaches it, a confined arena per call, the
 *       strings copied in with {@code allocateFrom(String)}, errno captured with
 *       {@code captureCallState("errno")};
 *   <li>{@link #best()}: the fastest form found: every segment allocated once and reused
 *       ({@code setString} writes a path into its buffer), and every downcall
 *       {@code critical(false)}, which leaves out the thread-state transition. Its segments are
 *       shared, so it serves one thread only: enough for the benchmark, not for a library.
 * </ul>
 *
 * <p>The C structures are read at the offsets of the 64-bit Linux ABIs of x86-64 and aarch64; the
 * benchmark's verification compares every answer with the library's.
 */
// Restricted methods (downcalls, reinterpret) are the point here; the harness allows them.
@SuppressWarnings("restricted")
final class ForeignBindings {

    private ForeignBindings() {}

    static Binding plain() {
        return new Plain();
    }

    static Binding best() {
        return new Best();
    }

    // ---- The C library's structures ------------------------------------------------------------

    private static final boolean AARCH64 = System.getProperty("os.arch").equals("aarch64");

    /** struct stat: its size and the offsets of st_mode, st_uid and st_gid. */
    private static final long STAT_SIZE = AARCH64 ? 128 : 144;
    private static final long ST_MODE = AARCH64 ? 16 : 24;
    private static final long ST_UID = AARCH64 ? 24 : 28;
    private static final long ST_GID = AARCH64 ? 28 : 32;

    /** struct statfs, the same on both. */
    private static final long STATFS_SIZE = 120;
    private static final long F_BSIZE = 8;
    private static final long F_BLOCKS = 16;
    private static final long F_BFREE = 24;
    private static final long F_BAVAIL = 32;
    private static final long F_FRSIZE = 72;

    /** struct passwd and struct group: the name first, then the password, then the id. */
    private static final long RECORD_SIZE = 48;
    private static final long RECORD_ID = 16;

    /** struct mntent: mnt_dir is its second pointer. */
    private static final long MNTENT_SIZE = 40;
    private static final long MNT_DIR = 8;

    private static final int AT_FDCWD = -100;
    private static final int AT_SYMLINK_NOFOLLOW = 0x100;
    private static final long SYS_FCHMODAT2 = 452;
    private static final int S_IFMT = 0170000;
    private static final int S_IFLNK = 0120000;

    /** As large as the library's lookup scratch. */
    private static final int SCRATCH_SIZE = 16768;
    private static final int TEXT_SIZE = 1024;
    private static final int LINE_SIZE = 4096;

    private static final StructLayout CALL_STATE = Linker.Option.captureStateLayout();
    private static final VarHandle ERRNO = CALL_STATE.varHandle(MemoryLayout.PathElement.groupElement("errno"));

    /**
     * The downcalls of one form, made with its options. A record, so that the JIT takes its final
     * fields for constants as it does static finals: a method handle it cannot see through is not
     * inlined, and the call would cost several times more.
     */
    private record Functions(MethodHandle lstat, MethodHandle fchmodat2, MethodHandle getpwuid, MethodHandle getgrgid,
            MethodHandle getpwnam, MethodHandle getgrnam, MethodHandle chown, MethodHandle readlink,
            MethodHandle symlink, MethodHandle unlink, MethodHandle setmntent, MethodHandle getmntent,
            MethodHandle endmntent, MethodHandle statfs, MethodHandle geteuid) {

        static Functions with(Linker.Option... extra) {
            Linker.Option errno = Linker.Option.captureCallState("errno");
            FunctionDescriptor byId = FunctionDescriptor.of(JAVA_INT, JAVA_INT, ADDRESS, ADDRESS, JAVA_LONG, ADDRESS);
            FunctionDescriptor byName = FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, ADDRESS, JAVA_LONG, ADDRESS);
            return new Functions(
                    function("lstat", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS), and(extra, errno)),
                    // long syscall(long number, ...): fchmodat2(dirfd, path, mode, flags)
                    function("syscall",
                            FunctionDescriptor.of(JAVA_LONG, JAVA_LONG, JAVA_INT, ADDRESS, JAVA_INT, JAVA_INT),
                            and(extra, errno, Linker.Option.firstVariadicArg(1))),
                    function("getpwuid_r", byId, extra),
                    function("getgrgid_r", byId, extra),
                    function("getpwnam_r", byName, extra),
                    function("getgrnam_r", byName, extra),
                    function("chown", FunctionDescriptor.of(JAVA_INT, ADDRESS, JAVA_INT, JAVA_INT), and(extra, errno)),
                    function("readlink", FunctionDescriptor.of(JAVA_LONG, ADDRESS, ADDRESS, JAVA_LONG), and(extra, errno)),
                    function("symlink", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS), and(extra, errno)),
                    function("unlink", FunctionDescriptor.of(JAVA_INT, ADDRESS), and(extra, errno)),
                    function("setmntent", FunctionDescriptor.of(ADDRESS, ADDRESS, ADDRESS), and(extra, errno)),
                    function("getmntent_r", FunctionDescriptor.of(ADDRESS, ADDRESS, ADDRESS, ADDRESS, JAVA_INT), extra),
                    function("endmntent", FunctionDescriptor.of(JAVA_INT, ADDRESS), extra),
                    function("statfs", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS), and(extra, errno)),
                    function("geteuid", FunctionDescriptor.of(JAVA_INT), extra));
        }

        private static MethodHandle function(String name, FunctionDescriptor descriptor, Linker.Option... options) {
            Linker linker = Linker.nativeLinker();
            SymbolLookup libc = linker.defaultLookup();
            return linker.downcallHandle(libc.find(name).orElseThrow(), descriptor, options);
        }

        private static Linker.Option[] and(Linker.Option[] extra, Linker.Option... more) {
            Linker.Option[] all = new Linker.Option[extra.length + more.length];
            System.arraycopy(more, 0, all, 0, more.length);
            System.arraycopy(extra, 0, all, more.length, extra.length);
            return all;
        }
    }

    private static IOException failure(String call, MemorySegment state, String path) {
        return new IOException(call + "(" + path + "): errno " + (int) ERRNO.get(state, 0L));
    }

    private static int edited(int mode, int shift, int triplet) {
        return (mode & ~(7 << shift)) | (triplet & 7) << shift;
    }

    private static int withBit(int mode, int bit, int flag) {
        return flag != 0 ? mode | bit : mode & ~bit;
    }

    private static long freeBytes(MemorySegment figures, Functions functions) throws Throwable {
        long unit = figures.get(JAVA_LONG, F_FRSIZE) != 0 ? figures.get(JAVA_LONG, F_FRSIZE)
                : figures.get(JAVA_LONG, F_BSIZE);
        long free = figures.get(JAVA_LONG, F_BFREE);
        long available = figures.get(JAVA_LONG, F_BAVAIL);
        // The superuser may also fill the blocks held back from others.
        if (free != available && (int) functions.geteuid().invokeExact() == 0 && free > 0) return unit * free;
        return unit * available;
    }

    private static long totalBytes(MemorySegment figures) {
        long unit = figures.get(JAVA_LONG, F_FRSIZE) != 0 ? figures.get(JAVA_LONG, F_FRSIZE)
                : figures.get(JAVA_LONG, F_BSIZE);
        return unit * figures.get(JAVA_LONG, F_BLOCKS);
    }

    private static String cString(MemorySegment pointer) {
        return pointer.reinterpret(Long.MAX_VALUE).getString(0);
    }

    // ---- The common part: every native in terms of a few calls ------------------------------------

    private abstract static class Common implements Binding {

        /** lstat's st_mode. */
        abstract int mode(String path) throws Throwable;

        /** lstat, edit, the change without following a link (nothing for a link). */
        abstract void changeMode(String path, IntUnaryOperator edit) throws Throwable;

        @Override
        public int getUserPermissions(String path) throws Throwable {
            return mode(path) >> 6 & 7;
        }

        @Override
        public int getGroupPermissions(String path) throws Throwable {
            return mode(path) >> 3 & 7;
        }

        @Override
        public int getWorldPermissions(String path) throws Throwable {
            return mode(path) & 7;
        }

        @Override
        public int isSetUIDBit(String path) throws Throwable {
            return (mode(path) & 04000) != 0 ? 1 : 0;
        }

        @Override
        public int isSetGIDBit(String path) throws Throwable {
            return (mode(path) & 02000) != 0 ? 1 : 0;
        }

        @Override
        public int isSetStickyBit(String path) throws Throwable {
            return (mode(path) & 01000) != 0 ? 1 : 0;
        }

        @Override
        public int isSymLink(String path) throws Throwable {
            return (mode(path) & S_IFMT) == S_IFLNK ? 1 : 0;
        }

        @Override
        public void setUserPermissions(String path, int triplet) throws Throwable {
            changeMode(path, mode -> edited(mode, 6, triplet));
        }

        @Override
        public void setGroupPermissions(String path, int triplet) throws Throwable {
            changeMode(path, mode -> edited(mode, 3, triplet));
        }

        @Override
        public void setWorldPermissions(String path, int triplet) throws Throwable {
            changeMode(path, mode -> edited(mode, 0, triplet));
        }

        @Override
        public void setPermissions(String path, int owner, int group, int world) throws Throwable {
            changeMode(path, mode -> edited(edited(edited(mode, 6, owner), 3, group), 0, world));
        }

        @Override
        public void setUIDBit(String path, int flag) throws Throwable {
            changeMode(path, mode -> withBit(mode, 04000, flag));
        }

        @Override
        public void setGIDBit(String path, int flag) throws Throwable {
            changeMode(path, mode -> withBit(mode, 02000, flag));
        }

        @Override
        public void setStickyBit(String path, int flag) throws Throwable {
            changeMode(path, mode -> withBit(mode, 01000, flag));
        }
    }

    // ---- The straightforward binding: an arena per call -------------------------------------------

    private static final class Plain extends Common {
        private static final Functions F = Functions.with();

        @Override
        int mode(String path) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                MemorySegment state = arena.allocate(CALL_STATE);
                MemorySegment status = arena.allocate(STAT_SIZE, 8);
                if ((int) F.lstat().invokeExact(state, arena.allocateFrom(path), status) != 0) {
                    throw failure("lstat", state, path);
                }
                return status.get(JAVA_INT, ST_MODE);
            }
        }

        @Override
        void changeMode(String path, IntUnaryOperator edit) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                MemorySegment state = arena.allocate(CALL_STATE);
                MemorySegment status = arena.allocate(STAT_SIZE, 8);
                MemorySegment name = arena.allocateFrom(path);
                if ((int) F.lstat().invokeExact(state, name, status) != 0) throw failure("lstat", state, path);
                int mode = status.get(JAVA_INT, ST_MODE);
                if ((mode & S_IFMT) == S_IFLNK) return;
                int changed = edit.applyAsInt(mode) & 07777;
                if ((long) F.fchmodat2().invokeExact(state, SYS_FCHMODAT2, AT_FDCWD, name, changed, AT_SYMLINK_NOFOLLOW)
                        != 0) {
                    throw failure("fchmodat2", state, path);
                }
            }
        }

        @Override
        public String getFileOwner(String path) throws Throwable {
            return ownerName(path, false);
        }

        @Override
        public String getFileGroup(String path) throws Throwable {
            return ownerName(path, true);
        }

        private String ownerName(String path, boolean group) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                MemorySegment state = arena.allocate(CALL_STATE);
                MemorySegment status = arena.allocate(STAT_SIZE, 8);
                if ((int) F.lstat().invokeExact(state, arena.allocateFrom(path), status) != 0) {
                    throw failure("lstat", state, path);
                }
                int id = status.get(JAVA_INT, group ? ST_GID : ST_UID);
                MemorySegment record = arena.allocate(RECORD_SIZE, 8);
                MemorySegment scratch = arena.allocate(SCRATCH_SIZE);
                MemorySegment found = arena.allocate(ADDRESS);
                int error = group
                        ? (int) F.getgrgid().invokeExact(id, record, scratch, (long) SCRATCH_SIZE, found)
                        : (int) F.getpwuid().invokeExact(id, record, scratch, (long) SCRATCH_SIZE, found);
                MemorySegment entry = found.get(ADDRESS, 0);
                if (error != 0 || entry.equals(MemorySegment.NULL)) return Integer.toString(id);
                return cString(record.get(ADDRESS, 0));
            }
        }

        @Override
        public void setFileOwner(String path, String user) throws Throwable {
            changeOwner(path, user, false);
        }

        @Override
        public void setFileGroup(String path, String group) throws Throwable {
            changeOwner(path, group, true);
        }

        private void changeOwner(String path, String name, boolean group) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                MemorySegment state = arena.allocate(CALL_STATE);
                MemorySegment status = arena.allocate(STAT_SIZE, 8);
                MemorySegment file = arena.allocateFrom(path);
                if ((int) F.lstat().invokeExact(state, file, status) != 0) throw failure("lstat", state, path);
                int uid = status.get(JAVA_INT, ST_UID);
                int gid = status.get(JAVA_INT, ST_GID);
                MemorySegment record = arena.allocate(RECORD_SIZE, 8);
                MemorySegment scratch = arena.allocate(SCRATCH_SIZE);
                MemorySegment found = arena.allocate(ADDRESS);
                MemorySegment text = arena.allocateFrom(name);
                int error = group
                        ? (int) F.getgrnam().invokeExact(text, record, scratch, (long) SCRATCH_SIZE, found)
                        : (int) F.getpwnam().invokeExact(text, record, scratch, (long) SCRATCH_SIZE, found);
                if (error != 0 || found.get(ADDRESS, 0).equals(MemorySegment.NULL)) {
                    throw new IOException("no such " + (group ? "group: " : "user: ") + name);
                }
                if (group) {
                    gid = record.get(JAVA_INT, RECORD_ID);
                } else {
                    uid = record.get(JAVA_INT, RECORD_ID);
                }
                if ((int) F.chown().invokeExact(state, file, uid, gid) != 0) throw failure("chown", state, path);
            }
        }

        @Override
        public String getSymLinkValue(String path) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                MemorySegment state = arena.allocate(CALL_STATE);
                MemorySegment text = arena.allocate(TEXT_SIZE);
                long length = (long) F.readlink().invokeExact(state, arena.allocateFrom(path), text, (long) TEXT_SIZE - 1);
                if (length < 0) throw failure("readlink", state, path);
                return new String(text.asSlice(0, length).toArray(JAVA_BYTE), StandardCharsets.UTF_8);
            }
        }

        @Override
        public void createSymLink(String link, String target) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                MemorySegment state = arena.allocate(CALL_STATE);
                if ((int) F.symlink().invokeExact(state, arena.allocateFrom(target), arena.allocateFrom(link)) != 0) {
                    throw failure("symlink", state, link);
                }
            }
        }

        @Override
        public void symlinkDelete(String path) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                MemorySegment state = arena.allocate(CALL_STATE);
                if ((int) F.unlink().invokeExact(state, arena.allocateFrom(path)) != 0) {
                    throw failure("unlink", state, path);
                }
            }
        }

        @Override
        public String[] getMountedFileSystems() throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                MemorySegment state = arena.allocate(CALL_STATE);
                MemorySegment table = (MemorySegment) F.setmntent().invokeExact(state,
                        arena.allocateFrom("/proc/self/mounts"), arena.allocateFrom("r"));
                if (table.equals(MemorySegment.NULL)) throw failure("setmntent", state, "/proc/self/mounts");
                MemorySegment entry = arena.allocate(MNTENT_SIZE, 8);
                MemorySegment line = arena.allocate(LINE_SIZE);
                List<String> points = new ArrayList<>();
                while (!((MemorySegment) F.getmntent().invokeExact(table, entry, line, LINE_SIZE))
                        .equals(MemorySegment.NULL)) {
                    points.add(cString(entry.get(ADDRESS, MNT_DIR)));
                }
                int closed = (int) F.endmntent().invokeExact(table);
                return closed == 1 ? points.toArray(new String[0]) : null;
            }
        }

        @Override
        public long getFreeSpace(String path) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                return freeBytes(statfs(arena, path), F);
            }
        }

        @Override
        public long getFileSystemSize(String path) throws Throwable {
            try (Arena arena = Arena.ofConfined()) {
                return totalBytes(statfs(arena, path));
            }
        }

        private static MemorySegment statfs(Arena arena, String path) throws Throwable {
            MemorySegment state = arena.allocate(CALL_STATE);
            MemorySegment figures = arena.allocate(STATFS_SIZE, 8);
            if ((int) F.statfs().invokeExact(state, arena.allocateFrom(path), figures) != 0) {
                throw failure("statfs", state, path);
            }
            return figures;
        }
    }

    // ---- The fastest binding: segments made once, critical downcalls ---------------------------------

    private static final class Best extends Common {
        private static final Functions F = Functions.with(Linker.Option.critical(false));
        private static final Arena ARENA = Arena.ofAuto();
        private static final MemorySegment STATE = ARENA.allocate(CALL_STATE);
        private static final MemorySegment PATH = ARENA.allocate(TEXT_SIZE);
        private static final MemorySegment TEXT = ARENA.allocate(TEXT_SIZE);
        private static final MemorySegment STATUS = ARENA.allocate(STAT_SIZE, 8);
        private static final MemorySegment FIGURES = ARENA.allocate(STATFS_SIZE, 8);
        private static final MemorySegment RECORD = ARENA.allocate(RECORD_SIZE, 8);
        private static final MemorySegment SCRATCH = ARENA.allocate(SCRATCH_SIZE);
        private static final MemorySegment FOUND = ARENA.allocate(ADDRESS);
        private static final MemorySegment ENTRY = ARENA.allocate(MNTENT_SIZE, 8);
        private static final MemorySegment LINE = ARENA.allocate(LINE_SIZE);
        private static final MemorySegment MOUNTS = ARENA.allocateFrom("/proc/self/mounts");
        private static final MemorySegment READ = ARENA.allocateFrom("r");

        private static MemorySegment path(String path) {
            PATH.setString(0, path);
            return PATH;
        }

        private static MemorySegment text(String text) {
            TEXT.setString(0, text);
            return TEXT;
        }

        @Override
        int mode(String path) throws Throwable {
            if ((int) F.lstat().invokeExact(STATE, path(path), STATUS) != 0) throw failure("lstat", STATE, path);
            return STATUS.get(JAVA_INT, ST_MODE);
        }

        @Override
        void changeMode(String path, IntUnaryOperator edit) throws Throwable {
            MemorySegment name = path(path);
            if ((int) F.lstat().invokeExact(STATE, name, STATUS) != 0) throw failure("lstat", STATE, path);
            int mode = STATUS.get(JAVA_INT, ST_MODE);
            if ((mode & S_IFMT) == S_IFLNK) return;
            int changed = edit.applyAsInt(mode) & 07777;
            if ((long) F.fchmodat2().invokeExact(STATE, SYS_FCHMODAT2, AT_FDCWD, name, changed, AT_SYMLINK_NOFOLLOW)
                    != 0) {
                throw failure("fchmodat2", STATE, path);
            }
        }

        @Override
        public String getFileOwner(String path) throws Throwable {
            return ownerName(path, false);
        }

        @Override
        public String getFileGroup(String path) throws Throwable {
            return ownerName(path, true);
        }

        private String ownerName(String path, boolean group) throws Throwable {
            if ((int) F.lstat().invokeExact(STATE, path(path), STATUS) != 0) throw failure("lstat", STATE, path);
            int id = STATUS.get(JAVA_INT, group ? ST_GID : ST_UID);
            int error = group
                    ? (int) F.getgrgid().invokeExact(id, RECORD, SCRATCH, (long) SCRATCH_SIZE, FOUND)
                    : (int) F.getpwuid().invokeExact(id, RECORD, SCRATCH, (long) SCRATCH_SIZE, FOUND);
            if (error != 0 || FOUND.get(ADDRESS, 0).equals(MemorySegment.NULL)) return Integer.toString(id);
            return cString(RECORD.get(ADDRESS, 0));
        }

        @Override
        public void setFileOwner(String path, String user) throws Throwable {
            changeOwner(path, user, false);
        }

        @Override
        public void setFileGroup(String path, String group) throws Throwable {
            changeOwner(path, group, true);
        }

        private void changeOwner(String path, String name, boolean group) throws Throwable {
            MemorySegment file = path(path);
            if ((int) F.lstat().invokeExact(STATE, file, STATUS) != 0) throw failure("lstat", STATE, path);
            int uid = STATUS.get(JAVA_INT, ST_UID);
            int gid = STATUS.get(JAVA_INT, ST_GID);
            MemorySegment text = text(name);
            int error = group
                    ? (int) F.getgrnam().invokeExact(text, RECORD, SCRATCH, (long) SCRATCH_SIZE, FOUND)
                    : (int) F.getpwnam().invokeExact(text, RECORD, SCRATCH, (long) SCRATCH_SIZE, FOUND);
            if (error != 0 || FOUND.get(ADDRESS, 0).equals(MemorySegment.NULL)) {
                throw new IOException("no such " + (group ? "group: " : "user: ") + name);
            }
            if (group) {
                gid = RECORD.get(JAVA_INT, RECORD_ID);
            } else {
                uid = RECORD.get(JAVA_INT, RECORD_ID);
            }
            if ((int) F.chown().invokeExact(STATE, file, uid, gid) != 0) throw failure("chown", STATE, path);
        }

        @Override
        public String getSymLinkValue(String path) throws Throwable {
            long length = (long) F.readlink().invokeExact(STATE, path(path), TEXT, (long) TEXT_SIZE - 1);
            if (length < 0) throw failure("readlink", STATE, path);
            return new String(TEXT.asSlice(0, length).toArray(JAVA_BYTE), StandardCharsets.UTF_8);
        }

        @Override
        public void createSymLink(String link, String target) throws Throwable {
            if ((int) F.symlink().invokeExact(STATE, text(target), path(link)) != 0) throw failure("symlink", STATE, link);
        }

        @Override
        public void symlinkDelete(String path) throws Throwable {
            if ((int) F.unlink().invokeExact(STATE, path(path)) != 0) throw failure("unlink", STATE, path);
        }

        @Override
        public String[] getMountedFileSystems() throws Throwable {
            MemorySegment table = (MemorySegment) F.setmntent().invokeExact(STATE, MOUNTS, READ);
            if (table.equals(MemorySegment.NULL)) throw failure("setmntent", STATE, "/proc/self/mounts");
            List<String> points = new ArrayList<>();
            while (!((MemorySegment) F.getmntent().invokeExact(table, ENTRY, LINE, LINE_SIZE)).equals(MemorySegment.NULL)) {
                points.add(cString(ENTRY.get(ADDRESS, MNT_DIR)));
            }
            int closed = (int) F.endmntent().invokeExact(table);
            return closed == 1 ? points.toArray(new String[0]) : null;
        }

        @Override
        public long getFreeSpace(String path) throws Throwable {
            if ((int) F.statfs().invokeExact(STATE, path(path), FIGURES) != 0) throw failure("statfs", STATE, path);
            return freeBytes(FIGURES, F);
        }

        @Override
        public long getFileSystemSize(String path) throws Throwable {
            if ((int) F.statfs().invokeExact(STATE, path(path), FIGURES) != 0) throw failure("statfs", STATE, path);
            return totalBytes(FIGURES);
        }
    }
}
