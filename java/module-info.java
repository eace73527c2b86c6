/**
 * Unix file facts and operations that the Java platform does not offer: a file's whole status,
 * permission bits, the set-ID and sticky bits, owner and group, FIFOs, symbolic links, mounted
 * file systems and their space, typed listings and safe walks, extended attributes, inode flags
 * and metadata copies, through a native library that the jar carries and loads itself.
 * {@link com.kel.io.file.UnixFiles} offers them on {@link java.nio.file.Path}s with NIO's
 * exceptions; {@link com.kel.io.file.UnixVentrix} is the first, {@code String}-based interface.
 *
 * <p>Only the API is exported: {@code com.kel.io.file} and its exceptions in
 * {@code com.kel.io.file.exception}. The {@code ventrix} command and the loader's internals stay
 * inside. On JDK 24 and later, grant the module native access, or the JVM warns when it loads
 * the library (and a JVM run with {@code --illegal-native-access=deny} refuses it):
 * <pre>
 * java --enable-native-access=com.kel.io.file -p ventrix.jar:app.jar -m app/app.Main
 * </pre>
 */
module com.kel.io.file {
    exports com.kel.io.file;
    exports com.kel.io.file.exception;
}
