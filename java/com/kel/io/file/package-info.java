/**
 * Unix file facts and changes on {@link java.nio.file.Path}s through
 * {@link com.kel.io.file.UnixFiles}: a file's whole status ({@link com.kel.io.file.UnixStatus}),
 * its mode bits ({@link com.kel.io.file.UnixMode}) and owner, the file system and mount a path is
 * on ({@link com.kel.io.file.UnixFileSystem}, {@link com.kel.io.file.UnixMount}), FIFOs, the umask,
 * typed listings ({@link com.kel.io.file.UnixDirectory}) and walks nobody can redirect
 * ({@link com.kel.io.file.UnixTreeVisitor}), extended attributes, inode flags, copies of a file's
 * metadata, and a Path's exact bytes; failures are NIO's exceptions. {@link com.kel.io.file.UnixVentrix} is
 * the first interface, on paths given as {@code String}s, with the exceptions of
 * {@code com.kel.io.file.exception}. The native library both call is found and loaded by
 * {@link com.kel.io.file.NativeLibraryLoader}.
 *
 * <p>For example, to let a script's owner run it when its group may read it:
 * <pre>{@code
 * Path script = Path.of("run.sh");
 * UnixMode mode = UnixFiles.status(script).mode();
 * if ((mode.bits() & 040) != 0) {
 *     UnixFiles.setMode(script, UnixMode.of(mode.bits() | 0700));
 * }
 * }</pre>
 *
 * <p>The same with {@code UnixVentrix}:
 * <pre>{@code
 * if ((UnixVentrix.getGroupPermissions("run.sh") & 4) != 0) {
 *     UnixVentrix.setUserPermissions("run.sh", 4 | 2 | 1);
 * }
 * }</pre>
 */
package com.kel.io.file;
