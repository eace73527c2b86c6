package com.kel.io.file.loader;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * Finds and loads {@code libventrix} once per class loader, in the order and under the rules that
 * {@code com.kel.io.file.NativeLibraryLoader} states, and keeps the outcome: the file loaded, or
 * the error that names every place tried and why it failed.
 *
 * <p>A file of the first two places is this library when the notice it exports
 * ({@code newcopyright}, {@code "libventrix 1.0.0: ..."}, after a NUL) states the version of these
 * classes: every build of a version exports that version's native methods and no others (the
 * build checks its exports), so the version tells both that the file is libventrix and that it
 * holds the natives these classes call. It is read without loading the file, so no code of a
 * wrong file runs.
 *
 * <pre>{@code
 * Path file = Loader.load();      // throws UnsatisfiedLinkError with every reason, every time
 * }</pre>
 */
public final class Loader {

    /** System property naming the library file to load. */
    public static final String LIBRARY_PROPERTY = "com.kel.io.file.library";

    /** System property naming a directory for the jar's copy where {@code java.io.tmpdir} cannot hold it. */
    public static final String TMPDIR_PROPERTY = "com.kel.io.file.tmpdir";

    private static final String ALREADY_LOADED = "already loaded in another classloader";
    private static final String MOUNTED_NOEXEC = " is on a file system mounted noexec";
    private static final String UNKNOWN = "unknown";
    /** What stands before the notice's version: a NUL (or the file's start), then this text. */
    private static final byte[] NOTICE = "\0libventrix ".getBytes(StandardCharsets.US_ASCII);

    private static final String VERSION = readVersion();

    private static volatile Path loaded;
    private static UnsatisfiedLinkError failure;

    private Loader() {}

    /**
     * The version of this build, from the resource the build writes beside the API's classes,
     * else the jar manifest's.
     *
     * <pre>{@code
     * String v = Loader.version();   // "1.0.0"
     * }</pre>
     *
     * @return the version; {@code "unknown"} for classes run without the jar's resources
     */
    public static String version() {
        return VERSION;
    }

    private static String readVersion() {
        try (InputStream in = Loader.class.getResourceAsStream("/com/kel/io/file/version")) {
            if (in != null) {
                return new String(in.readAllBytes(), StandardCharsets.US_ASCII).trim();
            }
        } catch (IOException e) {
            // The manifest may still tell.
        }
        String manifest = Loader.class.getPackage().getImplementationVersion();
        return manifest != null ? manifest : UNKNOWN;
    }

    /**
     * Loads the library, once; later calls return at once or raise the first attempt's error
     * again, the very same object; once loaded, a call is one read of a volatile field. A file
     * that is not this library at this version is refused before it is loaded.
     *
     * <pre>{@code
     * Path file = Loader.load();
     * }</pre>
     *
     * @return the absolute path of the loaded file
     * @throws UnsatisfiedLinkError when nothing loads; the message names every place tried and why
     */
    public static Path load() {
        Path file = loaded;
        if (file != null) {
            return file;
        }
        synchronized (Loader.class) {
            if (loaded == null && failure == null) {
                try {
                    loaded = find();
                } catch (UnsatisfiedLinkError e) {
                    failure = e;
                } catch (RuntimeException e) {
                    // Whatever went wrong, the load fails as it does for a missing library.
                    failure = new UnsatisfiedLinkError(cannotLoad() + ": " + e);
                    failure.initCause(e);
                }
            }
            if (failure != null) {
                throw failure;
            }
            return loaded;
        }
    }

    private static Path find() {
        List<String> tried = new ArrayList<>();
        String named = System.getProperty(LIBRARY_PROPERTY, "");
        if (!named.isEmpty()) {
            Path file = Paths.get(named).toAbsolutePath();
            String setting = "-D" + LIBRARY_PROPERTY + "=" + file;
            // Classes run without the build's resources know no version: then any build will do.
            String refusal = whyNotThisLibrary(file, version().equals(UNKNOWN) ? "" : version());
            Path loadedFile = refusal != null ? null : loadFile(file, tried);
            if (loadedFile == null) {
                throw new UnsatisfiedLinkError(cannotLoad() + ": " + setting
                        + (refusal != null ? " names a file that is " + refusal : ": " + String.join("; ", tried)));
            }
            return loadedFile;
        }
        Path file = loadFromLibraryPath(tried);
        if (file == null) {
            file = loadFromJar(tried);
        }
        if (file == null) {
            throw new UnsatisfiedLinkError(cannotLoad() + "; tried " + String.join("; ", tried) + ". Set -D"
                    + LIBRARY_PROPERTY + "=/path/to/" + Platform.libraryFileName()
                    + " to load a library file of your own");
        }
        return file;
    }

    /**
     * The first {@code libventrix.so} of java.library.path (which holds LD_LIBRARY_PATH's
     * directories too) that is this library at this version: an older build there would
     * otherwise run with its old faults while {@link #version()} reports the jar's.
     */
    private static Path loadFromLibraryPath(List<String> tried) {
        String libraryPath = System.getProperty("java.library.path", "");
        String fileName = Platform.libraryFileName();
        boolean found = false;
        for (String directory : libraryPath.split(File.pathSeparator)) {
            Path file = directory.isEmpty() ? null : Paths.get(directory, fileName).toAbsolutePath();
            if (file == null || !Files.exists(file)) {
                continue;
            }
            found = true;
            String refusal = whyNotThisLibrary(file, version());
            if (refusal != null) {
                tried.add("java.library.path: " + file + " is " + refusal);
                continue;
            }
            Path loadedFile = loadFile(file, tried);
            if (loadedFile != null) {
                return loadedFile;
            }
        }
        if (!found) {
            tried.add("java.library.path (" + libraryPath + "): no " + fileName + " there");
        }
        return null;
    }

    private static Path loadFromJar(List<String> tried) {
        String platform = Platform.current();
        if (platform == null) {
            tried.add("the jar: no build for " + System.getProperty("os.name") + " on "
                    + System.getProperty("os.arch"));
            return null;
        }
        try {
            BundledCopy copy = BundledCopy.find(Loader.class, platform);
            return loadCopy(copy, "the jar's " + copy.resource, tried);
        } catch (IOException e) {
            tried.add("the jar: " + reason(e));
            return null;
        }
    }

    /** Loads {@code file}; one that another class loader holds is loaded as a copy of our own. */
    private static Path loadFile(Path file, List<String> tried) {
        String failure = systemLoad(file);
        if (failure == null) {
            return file;
        }
        if (!failure.contains(ALREADY_LOADED)) {
            tried.add(file + ": " + failure);
            return null;
        }
        try {
            return loadCopy(BundledCopy.ofFile(file), "a copy of " + file + " (another class loader holds it)", tried);
        } catch (IOException e) {
            tried.add(file + " is loaded by another class loader and cannot be copied: " + reason(e));
            return null;
        }
    }

    /**
     * Null when {@code file} loaded, else the loader's reason. A JVM that denies this code native
     * access fails every place alike, so that ends the search with the flag that grants it.
     */
    private static String systemLoad(Path file) {
        try {
            System.load(file.toString());
            return null;
        } catch (UnsatisfiedLinkError e) {
            return String.valueOf(e.getMessage());
        } catch (IllegalCallerException e) {
            Module module = Loader.class.getModule();
            String grantee = module.isNamed() ? module.getName() : "ALL-UNNAMED";
            UnsatisfiedLinkError denied = new UnsatisfiedLinkError(cannotLoad() + ": this JVM denies native access to "
                    + (module.isNamed() ? "module " + grantee : "the class path") + " (" + e.getMessage()
                    + "); start it with --enable-native-access=" + grantee);
            denied.initCause(e);
            throw denied;
        }
    }

    /**
     * Places {@code copy} under the first base that takes it and loads it from there:
     * java.io.tmpdir, the directory the tmpdir property names, {@code $XDG_RUNTIME_DIR} (the
     * user's own), the user's cache directory. Whether a base can run a library (a file system
     * mounted noexec cannot) is learnt by loading it.
     */
    private static Path loadCopy(BundledCopy copy, String what, List<String> tried) {
        List<String> reasons = new ArrayList<>();
        String runtime = System.getenv("XDG_RUNTIME_DIR");
        Path file = loadCopyFrom(copy, "java.io.tmpdir", System.getProperty("java.io.tmpdir", ""), reasons);
        if (file == null) {
            file = loadCopyFrom(copy, TMPDIR_PROPERTY, System.getProperty(TMPDIR_PROPERTY, ""), reasons);
        }
        if (file == null && runtime != null && runtime.startsWith("/")) {
            file = loadCopyFrom(copy, "XDG_RUNTIME_DIR", runtime, reasons);
        }
        if (file == null) {
            try {
                file = loadCopyFrom(copy, "the user's cache directory", BundledCopy.userCacheDirectory().toString(),
                        reasons);
            } catch (IOException | RuntimeException e) {
                reasons.add("the user's cache directory: " + reason(e));
            }
        }
        if (file == null) {
            boolean noexec = reasons.stream().anyMatch(reason -> reason.endsWith(MOUNTED_NOEXEC));
            tried.add(what + ", written to " + String.join(", then to ", reasons)
                    + (noexec ? " (set -D" + TMPDIR_PROPERTY + "=DIR to a directory of yours on a file system"
                            + " that allows executables)" : ""));
        }
        return file;
    }

    /**
     * Places {@code copy} under {@code base} and loads it: the first copy there that no other
     * class loader of this JVM holds. Null, with the reason added, when that fails.
     */
    private static Path loadCopyFrom(BundledCopy copy, String label, String base, List<String> reasons) {
        if (base.isEmpty()) {
            return null;
        }
        String where = label + " " + base + ": ";
        for (int slot = 1; slot <= BundledCopy.SLOTS; slot++) {
            Path file;
            try {
                file = copy.placeUnder(Paths.get(base), slot);
            } catch (IOException | RuntimeException e) {
                reasons.add(where + reason(e));
                return null;
            }
            String failure = systemLoad(file);
            if (failure == null) {
                return file;
            }
            if (!failure.contains(ALREADY_LOADED)) {
                // Asked only now that a load failed: a successful load reads no mount table.
                reasons.add(where + (MountTable.isNoexec(file.getParent()) ? base + MOUNTED_NOEXEC : failure));
                return null;
            }
        }
        reasons.add(where + "each of its " + BundledCopy.SLOTS + " copies is held by another class loader");
        return null;
    }

    /**
     * Null when {@code file} is a regular file whose notice states {@code version} (any version
     * when that is empty: classes that do not know their own), else why it is not this library:
     * another library states no version, another build another one.
     */
    static String whyNotThisLibrary(Path file, String version) {
        if (!Files.isRegularFile(file)) {
            return Files.exists(file, LinkOption.NOFOLLOW_LINKS) ? "not a regular file" : "no such file";
        }
        String stated;
        try {
            stated = statedVersion(file);
        } catch (IOException e) {
            return "not readable: " + e.getMessage();
        }
        if (stated.isEmpty()) {
            return "not libventrix" + (version.isEmpty() ? "" : " " + version) + ": it states no libventrix version"
                    + " (another library, or a build older than " + (version.isEmpty() ? "its notice" : version) + ")";
        }
        return version.isEmpty() || stated.equals(version) ? null
                : "libventrix " + stated + ", not " + version + ", the version of these classes";
    }

    /**
     * The version that the notice of the library file {@code file} states ({@code "1.0.0"} of
     * {@code "libventrix 1.0.0:"} after a NUL or at the file's start), {@code ""} when it states
     * none (a build older than the notice).
     */
    static String statedVersion(Path file) throws IOException {
        try (InputStream in = Files.newInputStream(file)) {
            return statedVersion(in);
        }
    }

    /**
     * The same of the file that {@code in} reads from its start, read a piece at a time, and no
     * piece after the one that ends the notice.
     */
    static String statedVersion(InputStream in) throws IOException {
        byte[] piece = new byte[16 << 10];
        StringBuilder stated = new StringBuilder();
        // How much of NOTICE the bytes last read end with; the file's start stands for the NUL.
        int matched = 1;
        for (int length; (length = in.read(piece)) > 0; ) {
            for (int i = 0; i < length; i++) {
                byte b = piece[i];
                if (matched < NOTICE.length) {
                    // NOTICE holds its NUL only at its start, so a mismatch starts again there.
                    matched = b == NOTICE[matched] ? matched + 1 : b == 0 ? 1 : 0;
                } else if (b == '.' || (b >= '0' && b <= '9')) {
                    stated.append((char) b);
                } else if (b == ':' && stated.length() > 0) {
                    return stated.toString();
                } else {
                    matched = b == 0 ? 1 : 0;
                    stated.setLength(0);
                }
            }
        }
        return "";
    }

    /** A failure in words: the file system's exceptions carry the file and a terse reason. */
    private static String reason(Exception e) {
        if (e instanceof FileSystemException failed) {
            return failed.getFile() + (e instanceof NoSuchFileException ? " does not exist"
                    : e instanceof AccessDeniedException ? ": permission denied"
                    : e instanceof FileAlreadyExistsException ? " already exists" : ": " + failed.getReason());
        }
        return e.getMessage() != null ? e.getMessage() : e.toString();
    }

    private static String cannotLoad() {
        return "Cannot load libventrix " + version() + " for com.kel.io.file.UnixVentrix";
    }
}
