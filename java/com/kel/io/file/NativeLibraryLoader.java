package com.kel.io.file;

import java.io.File;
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

    private NativeLibraryLoader() {}

    static synchronized void load() {
        List<String> tried = new ArrayList<>();
        String file = System.getProperty(LIBRARY_PROPERTY);
        if (file != null && !file.isEmpty()) {
            String absolute = new File(file).getAbsolutePath();
            try {
                System.load(absolute);
                return;
            } catch (UnsatisfiedLinkError e) {
                tried.add(LIBRARY_PROPERTY + "=" + absolute + ": " + e.getMessage());
            }
        }
        try {
            System.loadLibrary(LIBRARY_NAME);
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
}
