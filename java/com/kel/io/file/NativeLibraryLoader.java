package com.kel.io.file;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Loads {@code libventrix} for {@link UnixVentrix}.
 *
 * <p>The system property {@value #LIBRARY_PROPERTY}, when set, names the library file to load;
 * otherwise the library is looked up as {@code ventrix} on {@code java.library.path}. When
 * neither works the error says what was tried.
 */
public final class NativeLibraryLoader {

    /** System property naming the library file, for example {@code /opt/ventrix/libventrix.so}. */
    public static final String LIBRARY_PROPERTY = "com.kel.io.file.library";

    private static final String LIBRARY_NAME = "ventrix";

    /** The library file loaded, once loaded. */
    private static Path loaded;

    private NativeLibraryLoader() {}

    /** The project's version, from the jar's manifest; "unknown" when run from elsewhere. */
    public static String version() {
        String version = NativeLibraryLoader.class.getPackage().getImplementationVersion();
        return version != null ? version : "unknown";
    }

    /** The library file that was loaded, loading it first if needed. */
    public static synchronized Path loadedFile() {
        if (loaded == null) {
            load();
        }
        return loaded;
    }

    static synchronized void load() {
        List<String> tried = new ArrayList<>();
        String file = System.getProperty(LIBRARY_PROPERTY);
        if (file != null && !file.isEmpty()) {
            String absolute = new File(file).getAbsolutePath();
            try {
                System.load(absolute);
                loaded = Path.of(absolute);
                return;
            } catch (UnsatisfiedLinkError e) {
                tried.add(LIBRARY_PROPERTY + "=" + absolute + ": " + e.getMessage());
            }
        }
        try {
            System.loadLibrary(LIBRARY_NAME);
            loaded = onLibraryPath();
            return;
        } catch (UnsatisfiedLinkError e) {
            tried.add("System.loadLibrary(\"" + LIBRARY_NAME + "\") on java.library.path="
                    + System.getProperty("java.library.path") + ": " + e.getMessage());
        }
        throw new UnsatisfiedLinkError("Could not load the native library " + System.mapLibraryName(LIBRARY_NAME)
                + " for com.kel.io.file.UnixVentrix. Tried: " + String.join("; ", tried)
                + ". Set -D" + LIBRARY_PROPERTY + "=/path/to/" + System.mapLibraryName(LIBRARY_NAME)
                + " or add its directory to java.library.path.");
    }

    private static Path onLibraryPath() {
        for (String directory : System.getProperty("java.library.path", "").split(File.pathSeparator)) {
            Path file = Path.of(directory.isEmpty() ? "." : directory, System.mapLibraryName(LIBRARY_NAME));
            if (Files.isRegularFile(file)) {
                return file.toAbsolutePath();
            }
        }
        return Path.of(System.mapLibraryName(LIBRARY_NAME));
    }
}
