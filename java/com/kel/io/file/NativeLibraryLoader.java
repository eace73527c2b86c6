package com.kel.io.file;

import com.kel.io.file.loader.Loader;
import java.nio.file.Path;
import java.util.Optional;

/**
 * Finds and loads {@code libventrix}, the native half of {@link UnixVentrix} and
 * {@link UnixFiles}, when either is first used; nothing needs to call it.
 *
 * <p>The library is looked for in this order, and the first that loads is used:
 * <ol>
 *   <li>the file named by the system property {@value #LIBRARY_PROPERTY}, when it is set: that
 *       file and no other, so a wrong setting fails the load instead of quietly running another
 *       copy;
 *   <li>{@code libventrix.so} ({@code libventrix.dylib} on macOS) in a directory of
 *       {@code java.library.path}; another build there is passed over, with the reason;
 *   <li>the copy the jar carries for this platform, kept at
 *       {@code BASE/ventrix-UID/SHA256/libventrix.so} in a directory that only the current user
 *       can enter, and reused by every later JVM of the user that runs the same build. A file
 *       there that is not exactly the jar's copy is replaced, never loaded. {@code BASE} is the
 *       first of {@code java.io.tmpdir}, the directory the system property
 *       {@value #TMPDIR_PROPERTY} names, {@code $XDG_RUNTIME_DIR} and the user's cache directory
 *       ({@code $XDG_CACHE_HOME/ventrix} or {@code ~/.cache/ventrix}) where the copy can be
 *       kept and run: one whose every directory from {@code /} down is root's or the user's and
 *       writable by nobody else (a sticky one, such as {@code /tmp}, where the next directory on
 *       the way is root's or the user's), so that no other user can redirect the path the JVM
 *       maps between its check and its load; and not on a file system mounted {@code noexec}.
 * </ol>
 *
 * <p>A file of the first two places is loaded only when it is this library at this version (the
 * notice it exports states the version, and every build of a version holds that version's
 * native methods); any other file is refused before it is loaded. When nothing loads, the
 * {@link UnsatisfiedLinkError} names every place tried and why it failed, and
 * {@link UnixFiles#unavailabilityCause()} keeps it.
 * Each class loader that loads {@link UnixVentrix} gets the library for itself (the JVM lets one
 * class loader at a time hold a library file, so a second one loads a private copy).
 *
 * <p>From JDK 24 on, loading a library prints a warning unless native access is enabled for the
 * code doing it: {@code java -jar ventrix.jar} needs nothing (the jar's manifest enables it);
 * an application on the class path adds {@code --enable-native-access=ALL-UNNAMED}, one on the
 * module path {@code --enable-native-access=com.kel.io.file}.
 *
 * <p>For example, to report what is in use:
 * <pre>{@code
 * System.out.println("ventrix " + NativeLibraryLoader.version()
 *         + " from " + NativeLibraryLoader.loadedFile());
 * }</pre>
 */
public final class NativeLibraryLoader {

    /** System property naming the library file to load, for example {@code /opt/ventrix/lib/libventrix.so.1}. */
    public static final String LIBRARY_PROPERTY = Loader.LIBRARY_PROPERTY;

    /**
     * System property naming a directory for the jar's copy of the library, tried when
     * {@code java.io.tmpdir} cannot hold it (for example because it is mounted {@code noexec}).
     */
    public static final String TMPDIR_PROPERTY = Loader.TMPDIR_PROPERTY;

    private NativeLibraryLoader() {}

    /**
     * The version of this build of the library and its Java classes.
     *
     * <pre>{@code
     * String version = NativeLibraryLoader.version();   // "1.0.0"
     * }</pre>
     *
     * @return the version, for example {@code "1.0.0"}; {@code "unknown"} for classes run
     *         without the jar's resources
     */
    public static String version() {
        return Loader.version();
    }

    /**
     * The library file that was loaded, loading it first when that has not happened yet. For
     * the jar's own copy this is the user's copy of it on disk.
     *
     * <pre>{@code
     * Path library = NativeLibraryLoader.loadedFile();
     * }</pre>
     *
     * @return the absolute path of the loaded file
     * @throws UnsatisfiedLinkError when the library cannot be loaded; the message names every
     *         place tried and why, and its cause is the first attempt's error
     */
    public static Path loadedFile() {
        try {
            // The load happens in the class's initializer, as at any first use of the class.
            Class.forName(UnixVentrix.class.getName(), true, NativeLibraryLoader.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            throw new IllegalStateException("UnixVentrix is beside this class", e);
        } catch (LinkageError e) {
            // The load failed, now or before; the loader keeps its error.
        }
        require();
        return Loader.load();
    }

    /** Loads the library once; called by the initializers of the classes with natives. */
    static void load() {
        Loader.load();
    }

    /** Why the library is not loaded, trying to load it first; empty once it is loaded. */
    static Optional<Throwable> unavailabilityCause() {
        try {
            Loader.load();
            return Optional.empty();
        } catch (UnsatisfiedLinkError e) {
            // The first attempt's error, which the loader keeps and raises again.
            return Optional.of(e);
        }
    }

    /**
     * Returns at once when the library is loaded; else raises an {@link UnsatisfiedLinkError}
     * whose cause is the error of the failed load, so that no call ever meets a bare
     * {@link NoClassDefFoundError} of a class whose initializer failed.
     */
    static void require() {
        try {
            Loader.load();
        } catch (UnsatisfiedLinkError e) {
            throw (UnsatisfiedLinkError) new UnsatisfiedLinkError(e.getMessage()).initCause(e);
        }
    }
}
