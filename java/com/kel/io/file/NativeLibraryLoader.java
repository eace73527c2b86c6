package com.kel.io.file;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.HashSet;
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
                // Asked only now that a load failed: a load that succeeds reads no mount table.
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
        if (!Files.isRegularFile(file)) {
            return Files.exists(file, LinkOption.NOFOLLOW_LINKS) ? "not a regular file" : "no such file";
        }
        Set<String> named;
        try {
            named = dynamicNames(file);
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
            stated = statedVersion(file);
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

    // ---- What a shared object names, and its version, read without loading it ------------
    //
    // The names are those of the dynamic string table (ELF, found as the dynamic loader finds it,
    // through the program headers) or of the symbol string table (Mach-O): a few kilobytes read
    // at known offsets, not the whole file. The version is the one the library's notice
    // (newcopyright) states, "libventrix 1.0.0: ...". They live in this class, as the load of a
    // named file needs no other class of the package.

    /** Far larger than the string table of any build of the library; a larger one is not read. */
    private static final int LARGEST_STRING_TABLE = 16 << 20;
    private static final String NOTICE_PREFIX = "libventrix ";

    private static final int PT_LOAD = 1;
    private static final int PT_DYNAMIC = 2;
    private static final long DT_NULL = 0;
    private static final long DT_STRTAB = 5;
    private static final long DT_STRSZ = 10;
    private static final int MACHO_MAGIC_64 = 0xfeedfacf;
    private static final int LC_SYMTAB = 0x2;

    /**
     * The names in the dynamic string table of the shared object {@code file}.
     *
     * @throws IOException when it cannot be read, or is no 64-bit ELF or Mach-O shared object
     */
    static Set<String> dynamicNames(Path file) throws IOException {
        try (FileChannel channel = FileChannel.open(file, StandardOpenOption.READ)) {
            ByteBuffer header = readAt(channel, 0, 64);
            if (header.getInt(0) == 0x7f454c46) {
                return elfNames(channel, header);
            }
            header.order(ByteOrder.LITTLE_ENDIAN);
            if (header.getInt(0) == MACHO_MAGIC_64) {
                return machONames(channel, header);
            }
            throw new IOException("not a 64-bit ELF or Mach-O shared object");
        }
    }

    private static Set<String> elfNames(FileChannel channel, ByteBuffer header) throws IOException {
        if (header.get(4) != 2) {
            throw new IOException("not a 64-bit ELF shared object");
        }
        header.order(header.get(5) == 2 ? ByteOrder.BIG_ENDIAN : ByteOrder.LITTLE_ENDIAN);
        long tableOffset = header.getLong(0x20);
        int entrySize = Short.toUnsignedInt(header.getShort(0x36));
        int count = Short.toUnsignedInt(header.getShort(0x38));
        if (entrySize < 56) {
            throw new IOException("an ELF file without program headers");
        }
        ByteBuffer table = readAt(channel, tableOffset, entrySize * count).order(header.order());
        long dynamicOffset = -1;
        long dynamicSize = 0;
        for (int i = 0; i < count; i++) {
            if (table.getInt(i * entrySize) == PT_DYNAMIC) {
                dynamicOffset = table.getLong(i * entrySize + 8);
                dynamicSize = table.getLong(i * entrySize + 32);
            }
        }
        if (dynamicOffset < 0 || dynamicSize > LARGEST_STRING_TABLE) {
            throw new IOException("an ELF file without a dynamic section: not a shared object");
        }
        ByteBuffer dynamic = readAt(channel, dynamicOffset, (int) dynamicSize).order(header.order());
        long address = -1;
        long size = -1;
        for (int at = 0; at + 16 <= dynamic.limit(); at += 16) {
            long tag = dynamic.getLong(at);
            if (tag == DT_NULL) {
                break;
            } else if (tag == DT_STRTAB) {
                address = dynamic.getLong(at + 8);
            } else if (tag == DT_STRSZ) {
                size = dynamic.getLong(at + 8);
            }
        }
        // The table's address, in the file where the loadable segment holding it starts.
        for (int i = 0; i < count && address >= 0; i++) {
            int entry = i * entrySize;
            long start = table.getLong(entry + 16);
            if (table.getInt(entry) == PT_LOAD && address >= start && address < start + table.getLong(entry + 32)) {
                return strings(channel, table.getLong(entry + 8) + address - start, size);
            }
        }
        throw new IOException("an ELF shared object without a dynamic string table");
    }

    private static Set<String> machONames(FileChannel channel, ByteBuffer header) throws IOException {
        int commands = header.getInt(16);
        int commandsSize = header.getInt(20);
        if (commandsSize < 0 || commandsSize > LARGEST_STRING_TABLE) {
            throw new IOException("a Mach-O file with a broken header");
        }
        ByteBuffer loadCommands = readAt(channel, 32, commandsSize).order(ByteOrder.LITTLE_ENDIAN);
        int at = 0;
        for (int i = 0; i < commands && at + 24 <= commandsSize; i++) {
            int command = loadCommands.getInt(at);
            int size = loadCommands.getInt(at + 4);
            if (command == LC_SYMTAB) {
                Set<String> names = new HashSet<>();
                // Mach-O spells a C name with a leading underscore.
                for (String name : strings(channel, Integer.toUnsignedLong(loadCommands.getInt(at + 16)),
                        Integer.toUnsignedLong(loadCommands.getInt(at + 20)))) {
                    names.add(name.startsWith("_") ? name.substring(1) : name);
                }
                return names;
            }
            if (size < 8) {
                break;
            }
            at += size;
        }
        throw new IOException("a Mach-O file without a symbol table");
    }

    /** The NUL-terminated texts of the string table at {@code offset}, {@code size} bytes. */
    private static Set<String> strings(FileChannel channel, long offset, long size) throws IOException {
        if (size < 0 || size > LARGEST_STRING_TABLE) {
            throw new IOException("a string table of " + size + " bytes");
        }
        ByteBuffer table = readAt(channel, offset, (int) size);
        Set<String> names = new HashSet<>();
        int start = 0;
        for (int at = 0; at < table.limit(); at++) {
            if (table.get(at) == 0) {
                if (at > start) {
                    names.add(new String(table.array(), start, at - start, StandardCharsets.ISO_8859_1));
                }
                start = at + 1;
            }
        }
        return names;
    }

    private static ByteBuffer readAt(FileChannel channel, long offset, int size) throws IOException {
        if (offset < 0 || size < 0 || offset + size > channel.size()) {
            throw new IOException("cut short: no " + size + " bytes at " + offset);
        }
        ByteBuffer buffer = ByteBuffer.allocate(size);
        while (buffer.hasRemaining()) {
            if (channel.read(buffer, offset + buffer.position()) < 0) {
                throw new IOException("cut short at " + (offset + buffer.position()));
            }
        }
        return buffer.flip();
    }

    /**
     * The version the library file {@code file} states in its notice, {@code ""} when it states
     * none (a build older than the notice's version).
     */
    static String statedVersion(Path file) throws IOException {
        // The notice is a string constant; nothing tells where the compiler put it.
        String content = new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1);
        for (int at = content.indexOf(NOTICE_PREFIX); at >= 0; at = content.indexOf(NOTICE_PREFIX, at + 1)) {
            int end = at + NOTICE_PREFIX.length();
            while (end < content.length() && isVersionCharacter(content.charAt(end))) {
                end++;
            }
            if (end > at + NOTICE_PREFIX.length() && end < content.length() && content.charAt(end) == ':'
                    && (at == 0 || content.charAt(at - 1) == 0)) {
                return content.substring(at + NOTICE_PREFIX.length(), end);
            }
        }
        return "";
    }

    private static boolean isVersionCharacter(char c) {
        return (c >= '0' && c <= '9') || c == '.';
    }


    /** The JNI short-name form of a method name made of letters, digits and underscores. */
    private static String mangle(String name) {
        return name.replace("_", "_1");
    }
}
