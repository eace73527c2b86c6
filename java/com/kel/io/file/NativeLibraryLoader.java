package com.kel.io.file;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;

/**
 * Finds and loads {@code libventrix}, the native half of {@link UnixVentrix}, when that class is
 * first used; nothing needs to call it.
 *
 * <p>The library is looked for in this order, and the first that loads is used:
 * <ol>
 *   <li>the file named by the system property {@value #LIBRARY_PROPERTY}, when it is set: that
 *       file and no other, so a wrong setting fails the load instead of quietly running another
 *       copy;
 *   <li>{@code libventrix.so} ({@code libventrix.dylib} on macOS) in a directory of
 *       {@code java.library.path}, when it is this library at this version (its notice states
 *       the version); another build there is passed over, with the reason;
 *   <li>the copy the jar carries for this platform (for example
 *       {@code com/kel/io/file/native/linux-x86_64/libventrix.so}, with its SHA-256 checksum
 *       beside it). It is kept at {@code java.io.tmpdir/ventrix-UID/SHA256/libventrix.so}, in a
 *       directory that only the current user can enter, and reused by every later JVM of the user
 *       that runs the same build; a file there that is not exactly the jar's copy is replaced,
 *       never loaded, and nothing is ever removed. Where {@code java.io.tmpdir} cannot hold it (a
 *       file system mounted {@code noexec}, for one), the directory named by the system property
 *       {@value #TMPDIR_PROPERTY} is used instead, else the user's cache directory
 *       ({@code $XDG_CACHE_HOME/ventrix} or {@code ~/.cache/ventrix}).
 * </ol>
 *
 * <p>A file that is not this library (one that lacks the native methods of {@link UnixVentrix})
 * is refused before it is loaded. When nothing loads, the {@link UnsatisfiedLinkError} names
 * every place tried and why it failed. Each class loader that loads {@link UnixVentrix} gets the
 * library for itself (the JVM lets one class loader at a time hold a library file, so a second
 * one loads a private copy).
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
    public static final String LIBRARY_PROPERTY = "com.kel.io.file.library";

    /**
     * System property naming the directory into which the jar's copy of the library is written
     * when {@code java.io.tmpdir} cannot hold it (for example because it is mounted
     * {@code noexec}).
     */
    public static final String TMPDIR_PROPERTY = "com.kel.io.file.tmpdir";

    private static final String ALREADY_LOADED = "already loaded in another classloader";
    private static final String JNI_PREFIX = "Java_com_kel_io_file_UnixVentrix_";
    private static final String MOUNTED_NOEXEC = " is on a file system mounted noexec";

    /** The build's version, a resource of this package. */
    private static final String VERSION_RESOURCE = "version";

    private static Path loaded;
    private static String failure;
    private static String version;

    private NativeLibraryLoader() {}

    /**
     * The version of this build of the library and its Java classes.
     *
     * @return the version, for example {@code "1.0.0"}; {@code "unknown"} for classes run
     *         without the jar's resources
     */
    public static synchronized String version() {
        if (version == null) {
            version = readVersion();
        }
        return version;
    }

    /** The version the build wrote beside these classes, else the jar manifest's. */
    private static String readVersion() {
        try (InputStream in = NativeLibraryLoader.class.getResourceAsStream(VERSION_RESOURCE)) {
            if (in != null) {
                return new String(in.readAllBytes(), StandardCharsets.US_ASCII).trim();
            }
        } catch (IOException e) {
            // The manifest may still tell.
        }
        String manifest = NativeLibraryLoader.class.getPackage().getImplementationVersion();
        return manifest != null ? manifest : "unknown";
    }

    /**
     * The library file that was loaded for {@link UnixVentrix}, loading it first when that has
     * not happened yet. For the jar's own copy this is the user's copy of it on disk.
     *
     * @return the absolute path of the loaded file
     * @throws UnsatisfiedLinkError when the library cannot be loaded; the message names every
     *         place tried and why
     */
    public static Path loadedFile() {
        try {
            // Loading happens in the class's initializer, always first, so that it never waits
            // for this class's lock while another thread initializes UnixVentrix.
            Class.forName(UnixVentrix.class.getName(), true, NativeLibraryLoader.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            throw new IllegalStateException("UnixVentrix is beside this class", e);
        } catch (LinkageError e) {
            // The load failed, now or before; its reason is kept below.
        }
        synchronized (NativeLibraryLoader.class) {
            if (loaded == null) {
                throw new UnsatisfiedLinkError(failure != null ? failure : "libventrix is not loaded");
            }
            return loaded;
        }
    }

    /** Loads the library once; called by the initializer of {@link UnixVentrix}. */
    static synchronized void load() {
        if (loaded != null) {
            return;
        }
        if (failure != null) {
            throw new UnsatisfiedLinkError(failure);
        }
        try {
            loaded = find();
        } catch (UnsatisfiedLinkError e) {
            failure = e.getMessage();
            throw e;
        } catch (RuntimeException e) {
            // Whatever went wrong, the class fails to load as it does for a missing library.
            failure = cannotLoad() + ": " + e;
            UnsatisfiedLinkError error = new UnsatisfiedLinkError(failure);
            error.initCause(e);
            throw error;
        }
    }

    private static Path find() {
        String named = System.getProperty(LIBRARY_PROPERTY);
        if (named != null && !named.isEmpty()) {
            return loadNamedFile(Paths.get(named).toAbsolutePath());
        }
        List<String> tried = new ArrayList<>();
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

    /** The file the property names, and no other. */
    private static Path loadNamedFile(Path file) {
        String setting = "-D" + LIBRARY_PROPERTY + "=" + file;
        String refusal = whyNotThisLibrary(file);
        if (refusal != null) {
            throw new UnsatisfiedLinkError(cannotLoad() + ": " + setting + " names a file that is " + refusal);
        }
        List<String> tried = new ArrayList<>();
        Path loadedFile = loadFile(file, tried);
        if (loadedFile == null) {
            throw new UnsatisfiedLinkError(cannotLoad() + ": " + setting + ": " + String.join("; ", tried));
        }
        return loadedFile;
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
            if (directory.isEmpty()) {
                continue;
            }
            Path file = Paths.get(directory, fileName).toAbsolutePath();
            if (!Files.exists(file)) {
                continue;
            }
            found = true;
            String refusal = whyNotThisLibrary(file);
            if (refusal == null) {
                refusal = whyNotThisVersion(file);
            }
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
        BundledLibrary copy;
        try {
            copy = BundledLibrary.find(NativeLibraryLoader.class, platform);
        } catch (IOException e) {
            tried.add("the jar: " + reason(e));
            return null;
        }
        return loadCopy(copy, "the jar's " + copy.resource(), tried);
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
        BundledLibrary copy;
        try {
            copy = BundledLibrary.ofFile(file);
        } catch (IOException e) {
            tried.add(file + " is loaded by another class loader and cannot be copied: " + reason(e));
            return null;
        }
        return loadCopy(copy, "a copy of " + file + " (another class loader holds it)", tried);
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
            Module module = NativeLibraryLoader.class.getModule();
            String grantee = module.isNamed() ? module.getName() : "ALL-UNNAMED";
            UnsatisfiedLinkError denied = new UnsatisfiedLinkError(cannotLoad() + ": this JVM denies native access to "
                    + (module.isNamed() ? "module " + grantee : "the class path") + " (" + e.getMessage()
                    + "); start it with --enable-native-access=" + grantee);
            denied.initCause(e);
            throw denied;
        }
    }

    /**
     * Places {@code copy} in the user's directory under java.io.tmpdir and loads it from there;
     * failing that, under the directory the tmpdir property names, else the user's cache
     * directory. Whether a place can run a library (a file system mounted noexec cannot) is
     * learnt by loading it.
     */
    private static Path loadCopy(BundledLibrary copy, String what, List<String> tried) {
        List<String> reasons = new ArrayList<>();
        Path file = loadCopyFrom(copy, "java.io.tmpdir", System.getProperty("java.io.tmpdir"), reasons);
        String chosen = System.getProperty(TMPDIR_PROPERTY, "");
        if (file == null && !chosen.isEmpty()) {
            file = loadCopyFrom(copy, TMPDIR_PROPERTY, chosen, reasons);
        } else if (file == null) {
            try {
                file = loadCopyFrom(copy, "the user's cache directory", BundledLibrary.userCacheDirectory().toString(),
                        reasons);
            } catch (IOException | RuntimeException e) {
                reasons.add("the user's cache directory: " + reason(e));
            }
        }
        if (file == null) {
            boolean noexec = false;
            for (String reason : reasons) {
                noexec |= reason.endsWith(MOUNTED_NOEXEC);
            }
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
    private static Path loadCopyFrom(BundledLibrary copy, String label, String base, List<String> reasons) {
        for (int slot = 1; slot <= BundledLibrary.slots(); slot++) {
            Path file;
            try {
                file = copy.placeUnder(Paths.get(base), slot);
            } catch (IOException | RuntimeException e) {
                reasons.add(label + " " + base + ": " + reason(e));
                return null;
            }
            String failure = systemLoad(file);
            if (failure == null) {
                return file;
            }
            if (!failure.contains(ALREADY_LOADED)) {
                // Asked only now that a load failed: reading the mount table costs with every mount.
                boolean noexec = MountTable.isNoexec(file.getParent());
                reasons.add(label + " " + base + ": " + (noexec ? base + MOUNTED_NOEXEC : failure));
                return null;
            }
        }
        reasons.add(label + " " + base + ": each of its " + BundledLibrary.slots()
                + " copies is held by another class loader");
        return null;
    }

    /** A failure in words: the file system's exceptions carry the file and a terse reason. */
    private static String reason(Exception e) {
        if (e instanceof NoSuchFileException) {
            return ((NoSuchFileException) e).getFile() + " does not exist";
        }
        if (e instanceof AccessDeniedException) {
            return ((AccessDeniedException) e).getFile() + ": permission denied";
        }
        if (e instanceof FileAlreadyExistsException) {
            return ((FileAlreadyExistsException) e).getFile() + " already exists";
        }
        if (e instanceof FileSystemException) {
            FileSystemException failure = (FileSystemException) e;
            return failure.getFile() + ": " + failure.getReason();
        }
        return e.getMessage() != null ? e.getMessage() : e.toString();
    }

    private static String cannotLoad() {
        return "Cannot load libventrix " + version() + " for com.kel.io.file.UnixVentrix";
    }

    // ---- Is a file this library? ----------------------------------------------------------

    /**
     * Null when {@code file} names every native of {@link UnixVentrix}, else why it is not this
     * library.
     *
     * <p>Any shared object loads; a wrong one would otherwise surface only as an
     * {@link UnsatisfiedLinkError} at its first call, far from the setting that chose it. The
     * check reads the file's symbol names and calls nothing in it, so a wrong file is never run
     * (no constructor of it executes) and the library's trace sees no extra call. It lives in
     * this class, as the load of a named file needs no other class of the package.
     */
    static String whyNotThisLibrary(Path file) {
        String kind = LibraryFile.kind(file);
        if (kind != null) {
            return kind;
        }
        Set<String> named;
        try {
            named = LibraryFile.names(file);
        } catch (IOException e) {
            return "not libventrix: " + e.getMessage();
        }
        List<String> missing = new ArrayList<>();
        for (String symbol : expectedSymbols()) {
            if (!named.contains(symbol)) {
                missing.add(symbol);
            }
        }
        if (missing.isEmpty()) {
            return null;
        }
        return "not libventrix: it lacks " + missing.size() + " of the " + expectedSymbols().size()
                + " native methods of com.kel.io.file.UnixVentrix (" + missing.get(0)
                + (missing.size() > 1 ? ", ..." : "") + ")";
    }

    /** Null when {@code file} states this build's version in its notice, else which it states. */
    static String whyNotThisVersion(Path file) {
        String stated;
        try {
            stated = LibraryFile.statedVersion(file);
        } catch (IOException e) {
            return "not readable: " + e.getMessage();
        }
        if (stated.equals(version())) {
            return null;
        }
        return "libventrix " + (stated.isEmpty() ? "of a version older than " : stated + ", not ") + version()
                + ", the version of these classes";
    }

    /** The JNI symbol of every native method of {@link UnixVentrix}, sorted. */
    static Set<String> expectedSymbols() {
        Set<String> symbols = new TreeSet<>();
        for (Method method : UnixVentrix.class.getDeclaredMethods()) {
            if (Modifier.isNative(method.getModifiers())) {
                symbols.add(JNI_PREFIX + mangle(method.getName()));
            }
        }
        return symbols;
    }

    /** The JNI short-name form of a method name made of letters, digits and underscores. */
    private static String mangle(String name) {
        return name.replace("_", "_1");
    }
}
