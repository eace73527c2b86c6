package com.kel.io.file;

import java.io.IOException;
import java.nio.file.Path;

/**
 * What {@link UnixFiles#walk} does with each file it meets, as a
 * {@link java.nio.file.FileVisitor} does for {@link java.nio.file.Files#walkFileTree}: a
 * directory is seen before its entries ({@link #preVisitDirectory}) and after them
 * ({@link #postVisitDirectory}), every other file once ({@link #visitFile}), and a file whose
 * status could not be read, or a directory that could not be entered safely, in
 * {@link #visitFailed}. Each call gets the file's {@link UnixTreeEntry}: its no-follow status
 * and the changes that act on it relative to its open directory. Every method has a default, so
 * a visitor writes only the ones it needs.
 *
 * <pre>{@code
 * UnixFiles.walk(Path.of("site"), new UnixTreeVisitor() {
 *     @Override
 *     public Result visitFile(UnixTreeEntry file) throws IOException {
 *         if (file.status().mode().isSetUserId()) {
 *             file.setMode(file.status().mode().with(UnixMode.SET_USER_ID, false));
 *         }
 *         return Result.CONTINUE;
 *     }
 * });
 * }</pre>
 */
public interface UnixTreeVisitor {

    /** What the walk does next. */
    enum Result {
        /** Go on: into the directory, from {@link #preVisitDirectory}; else to the next file. */
        CONTINUE,
        /** From {@link #preVisitDirectory}: do not enter the directory (no post-visit). Elsewhere as CONTINUE. */
        SKIP,
        /** End the walk now; {@link UnixFiles#walk} returns. */
        STOP
    }

    /**
     * A directory, before the walk opens it: {@link Result#SKIP} leaves it unentered. A change
     * made here (opening up its mode, say) comes before the walk opens it.
     *
     * <pre>{@code
     * public Result preVisitDirectory(UnixTreeEntry dir) {
     *     return dir.name().toString().equals(".git") ? Result.SKIP : Result.CONTINUE;
     * }
     * }</pre>
     *
     * @param directory the directory
     * @return what next
     * @throws IOException to end the walk with it
     */
    default Result preVisitDirectory(UnixTreeEntry directory) throws IOException {
        return Result.CONTINUE;
    }

    /**
     * A file that is not a directory: a regular file, a link (itself, never followed), a FIFO,
     * a socket or a device.
     *
     * <pre>{@code
     * public Result visitFile(UnixTreeEntry file) {
     *     total += file.status().size();
     *     return Result.CONTINUE;
     * }
     * }</pre>
     *
     * @param file the file
     * @return what next
     * @throws IOException to end the walk with it
     */
    default Result visitFile(UnixTreeEntry file) throws IOException {
        return Result.CONTINUE;
    }

    /**
     * A directory after its entries, or after the failure that cut its listing short (it could
     * not be opened, {@code EACCES} say, or not read to the end): the failure, else null. The
     * entry is still the directory the walk saw; a change made here acts on it relative to its
     * parent. By default a failure ends the walk, as {@link java.nio.file.SimpleFileVisitor}'s
     * does, so that a walk never returns as if whole when part of the tree went unread.
     *
     * <pre>{@code
     * public Result postVisitDirectory(UnixTreeEntry dir, IOException failure) throws IOException {
     *     if (failure != null) {
     *         throw failure;
     *     }
     *     dir.delete();   // empty by now
     *     return Result.CONTINUE;
     * }
     * }</pre>
     *
     * @param directory the directory
     * @param failure   what cut its listing short, or null
     * @return what next
     * @throws IOException to end the walk with it
     */
    default Result postVisitDirectory(UnixTreeEntry directory, IOException failure) throws IOException {
        if (failure != null) {
            throw failure;
        }
        return Result.CONTINUE;
    }

    /**
     * A file the walk could not read the status of (it is gone, or may not be looked at), or a
     * directory that was not entered because it was no longer the directory whose status the
     * walk read (swapped for a link or another directory since): nothing is done with it. By
     * default the failure ends the walk, as {@link java.nio.file.FileVisitor#visitFileFailed}'s
     * default does.
     *
     * <pre>{@code
     * public Result visitFailed(Path file, IOException failure) {
     *     System.err.println(file + ": " + failure.getMessage());
     *     return Result.CONTINUE;
     * }
     * }</pre>
     *
     * @param file    the file's path
     * @param failure what went wrong
     * @return what next
     * @throws IOException to end the walk with it
     */
    default Result visitFailed(Path file, IOException failure) throws IOException {
        throw failure;
    }
}
