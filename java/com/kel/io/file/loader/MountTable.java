package com.kel.io.file.loader;

import com.kel.io.file.internal.MountInfo;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

/**
 * Whether a directory lies on a file system mounted {@code noexec}, where the dynamic loader
 * cannot map a library (a hardened {@code /tmp} often is): asked only to explain a load that
 * failed. Read from this process's own mount table ({@link MountInfo}), so that a private mount
 * namespace is seen as the process sees it, and compared as bytes: a mount point that the
 * locale's codeset cannot decode is still just a name.
 */
final class MountTable {

    private MountTable() {}

    /** True when the mount holding {@code directory} (a real path) says {@code noexec}. */
    static boolean isNoexec(Path directory) {
        List<MountInfo.Mount> mounts;
        try {
            mounts = MountInfo.read();
        } catch (IOException | SecurityException e) {
            // No mount table to explain by.
            return false;
        }
        return isNoexec(mounts, directory.toString().getBytes(fileNameCharset()));
    }

    /** The charset in which the JDK writes file names: the locale's codeset. */
    private static Charset fileNameCharset() {
        try {
            return Charset.forName(System.getProperty("sun.jnu.encoding", "UTF-8"));
        } catch (IllegalArgumentException e) {
            return StandardCharsets.UTF_8;
        }
    }

    /** The same over a table in the format of {@code /proc/PID/mountinfo}, as its bytes. */
    static boolean isNoexec(byte[] mountInfo, byte[] directory) {
        return isNoexec(MountInfo.parse(mountInfo), directory);
    }

    /**
     * True when, of {@code mounts} (in the table's order), the mount that holds {@code directory}
     * (the bytes of a real path) carries the {@code noexec} option. The deepest mount point
     * containing the path holds it; of two mounts on one point, the later one is on top.
     */
    static boolean isNoexec(List<MountInfo.Mount> mounts, byte[] directory) {
        int deepest = -1;
        boolean noexec = false;
        for (MountInfo.Mount mount : mounts) {
            byte[] mountPoint = mount.mountPoint();
            if (contains(mountPoint, directory) && depth(mountPoint) >= deepest) {
                deepest = depth(mountPoint);
                noexec = mount.hasOption("noexec");
            }
        }
        return noexec;
    }

    /** Whether {@code directory} is {@code mountPoint} or lies below it. */
    private static boolean contains(byte[] mountPoint, byte[] directory) {
        int length = mountPoint.length;
        if (length == 1 && mountPoint[0] == '/') {
            return directory.length > 0 && directory[0] == '/';
        }
        return directory.length >= length && Arrays.equals(directory, 0, length, mountPoint, 0, length)
                && (directory.length == length || directory[length] == '/');
    }

    /** The number of names in an absolute path: 0 for "/". */
    private static int depth(byte[] path) {
        int names = 0;
        for (int i = 0; i < path.length; i++) {
            if (path[i] != '/' && (i == 0 || path[i - 1] == '/')) {
                names++;
            }
        }
        return names;
    }
}
