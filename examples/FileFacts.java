import com.kel.io.file.NativeLibraryLoader;
import com.kel.io.file.UnixVentrix;
import com.kel.io.file.exception.UnixIOException;

/**
 * What ventrix tells about a file that java.nio.file does not: run from the project's root with
 *
 * <pre>
 * java --enable-native-access=ALL-UNNAMED -cp build/ventrix.jar examples/FileFacts.java README.md
 * </pre>
 *
 * (JDK 17 or later; the jar carries the native library, so nothing else is needed).
 */
public class FileFacts {

    public static void main(String[] args) throws Exception {
        String path = args.length > 0 ? args[0] : ".";
        System.out.println("ventrix " + NativeLibraryLoader.version() + ", library " + NativeLibraryLoader.loadedFile());
        try {
            System.out.println(path + ":");
            System.out.println("  owner " + UnixVentrix.getFileOwner(path) + " may " + rwx(UnixVentrix.getUserPermissions(path)));
            System.out.println("  group " + UnixVentrix.getFileGroup(path) + " may " + rwx(UnixVentrix.getGroupPermissions(path)));
            System.out.println("  others may " + rwx(UnixVentrix.getWorldPermissions(path)));
            System.out.println("  set-user-ID " + UnixVentrix.isSetUIDBit(path) + ", set-group-ID "
                    + UnixVentrix.isSetGIDBit(path) + ", sticky " + UnixVentrix.isSetStickyBit(path));
            if (UnixVentrix.isSymLink(path) == 1) {
                System.out.println("  a symbolic link to " + UnixVentrix.getSymLinkValue(path));
            }
            long size = UnixVentrix.getFileSystemSize(path);
            long free = UnixVentrix.getFreeSpace(path);
            System.out.printf("  on a file system of %,d bytes, %,d of them free for you%n", size, free);
        } catch (UnixIOException e) {
            // Every failure carries the system's error number.
            System.out.println("  cannot tell: errno " + e.getErrno() + ", " + e.getMessage());
        }
    }

    /** A permission triplet (4 read, 2 write, 1 execute) in words. */
    private static String rwx(int triplet) {
        String words = ((triplet & 4) != 0 ? "read " : "") + ((triplet & 2) != 0 ? "write " : "")
                + ((triplet & 1) != 0 ? "execute" : "");
        return words.isEmpty() ? "nothing" : words.trim();
    }
}
