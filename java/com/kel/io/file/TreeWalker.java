package com.kel.io.file;

import java.io.IOException;
import java.nio.file.FileSystemException;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.function.Supplier;

/**
 * The walk of {@link UnixFiles#walk}: iterative, over open directories, of any depth.
 *
 * <p>Each directory is opened by its name relative to its parent's open descriptor with
 * {@code O_NOFOLLOW | O_DIRECTORY} (the start alone through a link, when asked) and entered only
 * when what was opened has the device and inode of the status the walk read for it before its
 * pre-visit; every entry's status is read and every change is made relative to the open
 * descriptor of its directory. So no rename or link on the way, by anyone, makes the walk read or
 * change a file outside the tree.
 *
 * <p>At most {@link #OPEN_BUDGET} directories are open at once, and fewer when the process runs
 * out of descriptors ({@code EMFILE}, {@code ENFILE}): the shallowest open one is then read to
 * its end, its remaining names kept, and closed. The walk returns to it later through the
 * {@code ..} of its child, opened without following a link, and goes on only when that is the
 * directory it left (device and inode); a directory moved elsewhere during the walk ends it with
 * a {@code FileSystemException} rather than letting it act on another.
 */
final class TreeWalker {

    /** The most directories a walk holds open at once. */
    static final int OPEN_BUDGET = 16;

    private static final byte[] PARENT = {'.', '.'};
    private static final int EMFILE = UnixFailures.errnoNamed("EMFILE");
    private static final int ENFILE = UnixFailures.errnoNamed("ENFILE");
    private static final int ENOTDIR = UnixFailures.errnoNamed("ENOTDIR");
    private static final int ELOOP = UnixFailures.errnoNamed("ELOOP");

    /** One directory being walked. */
    private static final class Frame {
        final UnixTreeEntry entry;
        /** Null once closed for the budget, until the walk returns to it. */
        OpenDirectory open;
        /** Its names not yet walked, once closed for the budget. */
        ArrayDeque<byte[]> left;
        /** What cut its listing short. */
        IOException failure;

        Frame(UnixTreeEntry entry, OpenDirectory open) {
            this.entry = entry;
            this.open = open;
        }

        String file() {
            return entry.path().toString();
        }

        /** The next name to walk, null at the end (or after a failure, kept in {@link #failure}). */
        byte[] next() {
            if (left != null) {
                return left.poll();
            }
            if (failure != null) {
                return null;
            }
            try {
                return open.next(file()) ? open.name : null;
            } catch (IOException e) {
                failure = e;
                return null;
            }
        }

        /** Reads the rest of its names and closes it. */
        void drainAndClose() {
            ArrayDeque<byte[]> names = new ArrayDeque<>();
            for (byte[] name = next(); name != null; name = next()) {
                names.add(name);
            }
            left = names;
            open.close();
            open = null;
        }
    }

    private final UnixTreeVisitor visitor;
    private final ArrayList<Frame> frames = new ArrayList<>();
    /** The shallowest frame still open: frames from here to the deepest are open, those above closed. */
    private int firstOpen;
    private final long[] slots = new long[UnixFilesNative.STATUS_SLOTS];

    private TreeWalker(UnixTreeVisitor visitor) {
        this.visitor = visitor;
    }

    static void walk(Path start, UnixTreeVisitor visitor, boolean follow) throws IOException {
        byte[] bytes = PathBytes.of(start);
        new TreeWalker(visitor).run(start, bytes, follow);
    }

    private void run(Path start, byte[] bytes, boolean follow) throws IOException {
        int failure = UnixFilesNative.statusAt(UnixFilesNative.WORKING_DIRECTORY, bytes, follow, slots);
        if (failure != 0) {
            visitor.visitFailed(start, UnixFailures.of(failure, start.toString()));
            return;
        }
        UnixTreeEntry root = new UnixTreeEntry(null, bytes, start, UnixStatus.of(slots), follow);
        try {
            if (!visit(root, UnixFilesNative.WORKING_DIRECTORY, follow)) {
                return;
            }
            while (!frames.isEmpty()) {
                Frame top = frames.get(frames.size() - 1);
                byte[] name = top.next();
                if (name == null) {
                    if (!finish(top)) {
                        return;
                    }
                    continue;
                }
                int directory = top.open.descriptor();
                failure = UnixFilesNative.statusAt(directory, name, false, slots);
                if (failure != 0) {
                    UnixTreeEntry gone = new UnixTreeEntry(top.entry, name, null, null, false);
                    Path path = gone.path();
                    if (visitor.visitFailed(path, UnixFailures.of(failure, path.toString())) == UnixTreeVisitor.Result.STOP) {
                        return;
                    }
                    continue;
                }
                if (!visit(new UnixTreeEntry(top.entry, name, null, UnixStatus.of(slots), false), directory, false)) {
                    return;
                }
            }
        } finally {
            for (Frame frame : frames) {
                if (frame.open != null) {
                    frame.open.close();
                }
            }
            frames.clear();
        }
    }

    /** Visits a file, or pre-visits and opens a directory: false when the walk stops. */
    private boolean visit(UnixTreeEntry entry, int directory, boolean follow) throws IOException {
        UnixStatus status = entry.status();
        if (status.type() != UnixFileType.DIRECTORY) {
            return call(entry, directory, () -> visitor.visitFile(entry)) != UnixTreeVisitor.Result.STOP;
        }
        UnixTreeVisitor.Result result = call(entry, directory, () -> visitor.preVisitDirectory(entry));
        if (result != UnixTreeVisitor.Result.CONTINUE) {
            return result != UnixTreeVisitor.Result.STOP;
        }
        // The directory's path is made only for a failure's message: a walk that fails nowhere
        // builds none of its directories' paths.
        Supplier<String> file = () -> entry.path().toString();
        OpenDirectory opened;
        try {
            opened = openBelow(directory, entry.nameBytesShared(), follow, file);
        } catch (FileSystemException e) {
            int errno = OpenDirectory.errnoOf(e);
            if (errno == ENOTDIR || errno == ELOOP) {
                return visitor.visitFailed(entry.path(), replaced(file.get(), "by another kind of file"))
                        != UnixTreeVisitor.Result.STOP;
            }
            return call(entry, directory, () -> visitor.postVisitDirectory(entry, e)) != UnixTreeVisitor.Result.STOP;
        }
        if (opened.device() != status.device().number() || opened.inode() != status.inode()) {
            opened.close();
            return visitor.visitFailed(entry.path(), replaced(file.get(), "by another directory"))
                    != UnixTreeVisitor.Result.STOP;
        }
        frames.add(new Frame(entry, opened));
        return true;
    }

    private static FileSystemException replaced(String file, String by) {
        return new FileSystemException(file, null, "replaced " + by + " since its status was read; not entered");
    }

    /** Leaves a directory whose names are all walked and post-visits it: false when the walk stops. */
    private boolean finish(Frame done) throws IOException {
        int at = frames.size() - 1;
        Frame parent = at > 0 ? frames.get(at - 1) : null;
        if (parent != null && parent.open == null) {
            parent.open = returnTo(done, parent);
            firstOpen = at - 1;
        }
        frames.remove(at);
        done.open.close();
        done.open = null;
        if (firstOpen > frames.size() - 1) {
            firstOpen = Math.max(0, frames.size() - 1);
        }
        int directory = parent == null ? UnixFilesNative.WORKING_DIRECTORY : parent.open.descriptor();
        UnixTreeEntry entry = done.entry;
        IOException failure = done.failure;
        return call(entry, directory, () -> visitor.postVisitDirectory(entry, failure)) != UnixTreeVisitor.Result.STOP;
    }

    /** Opens parent again through the {@code ..} of its child, checked to be the directory it was. */
    private OpenDirectory returnTo(Frame child, Frame parent) throws IOException {
        Supplier<String> file = parent::file;
        OpenDirectory up;
        for (;;) {
            try {
                up = OpenDirectory.open(child.open.descriptor(), PARENT, false, file);
                break;
            } catch (FileSystemException e) {
                int errno = OpenDirectory.errnoOf(e);
                if ((errno == EMFILE || errno == ENFILE) && closeShallowest()) {
                    continue;
                }
                throw new FileSystemException(file.get(), null, "the walk cannot return to it: " + e.getReason());
            }
        }
        UnixStatus seen = parent.entry.status();
        if (up.device() != seen.device().number() || up.inode() != seen.inode()) {
            up.close();
            throw new FileSystemException(file.get(), null, "moved during the walk: the walk cannot return to it safely");
        }
        return up;
    }

    /** Opens a directory below an open one, within the budget of open directories. */
    private OpenDirectory openBelow(int directory, byte[] name, boolean follow, Supplier<String> file) throws IOException {
        if (frames.size() - firstOpen >= OPEN_BUDGET) {
            closeShallowest();
        }
        for (;;) {
            try {
                return OpenDirectory.open(directory, name, follow, file);
            } catch (FileSystemException e) {
                int errno = OpenDirectory.errnoOf(e);
                if ((errno == EMFILE || errno == ENFILE) && closeShallowest()) {
                    continue;
                }
                throw e;
            }
        }
    }

    /**
     * Closes the shallowest open directory but the deepest, keeping its remaining names; false
     * when only the deepest is open, whose descriptor the walk needs.
     */
    private boolean closeShallowest() {
        if (firstOpen >= frames.size() - 1) {
            return false;
        }
        frames.get(firstOpen).drainAndClose();
        firstOpen++;
        return true;
    }

    /**
     * A visitor's call, with the entry's directory descriptor set for exactly its duration, and
     * the way for its changes to free a descriptor when the process has none left.
     */
    private UnixTreeVisitor.Result call(UnixTreeEntry entry, int directory, Visit visit) throws IOException {
        entry.directory = directory;
        entry.relief = this::closeShallowest;
        try {
            UnixTreeVisitor.Result result = visit.call();
            if (result == null) {
                throw new NullPointerException("a visitor returned null for " + entry.path());
            }
            return result;
        } finally {
            entry.directory = UnixTreeEntry.NOT_VISITED;
            entry.relief = () -> false;
        }
    }

    @FunctionalInterface
    private interface Visit {
        UnixTreeVisitor.Result call() throws IOException;
    }
}
