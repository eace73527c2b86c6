package com.kel.io.file.testing;

import com.kel.io.file.UnixFileSystem;
import com.kel.io.file.UnixFiles;
import com.kel.io.file.UnixMode;
import com.kel.io.file.UnixMount;
import com.kel.io.file.UnixMountFlag;
import java.net.URLDecoder;
import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Collectors;

/**
 * Main class of a child JVM for the file-system facts of {@link UnixFiles}: arguments are pairs
 * of a verb and its operand, and each prints one line of tab-separated fields, each URL-encoded
 * so that blanks and newlines of mount points survive:
 * {@code fileSystem PATH}, {@code isMountPoint PATH}, {@code mounts -}, {@code umask -},
 * {@code createFifo PATH:OCTAL}, {@code createFile PATH}. A failure prints
 * {@code THROWS <class>}.
 */
public final class FileSystemProbe {

    private FileSystemProbe() {}

    public static void main(String[] args) throws Exception {
        for (int i = 0; i + 1 < args.length; i += 2) {
            try {
                System.out.println(String.join("\t", run(args[i], args[i + 1])));
            } catch (Exception e) {
                System.out.println("THROWS\t" + e.getClass().getName());
            }
        }
        System.out.flush();
    }

    private static List<String> run(String verb, String operand) throws Exception {
        List<String> fields = new ArrayList<>(List.of(verb));
        switch (verb) {
            case "fileSystem": {
                UnixFileSystem fs = UnixFiles.fileSystem(Path.of(operand));
                fields.addAll(mountFields(fs.mount()));
                fields.add(flags(fs.flags()));
                for (long figure : new long[] {fs.blockSize(), fs.fragmentSize(), fs.totalBytes(), fs.freeBytes(),
                    fs.availableBytes(), fs.totalInodes(), fs.freeInodes(), fs.availableInodes(),
                    fs.maxNameLength()}) {
                    fields.add(String.valueOf(figure));
                }
                fields.add(Long.toHexString(fs.id()));
                break;
            }
            case "isMountPoint":
                fields.add(String.valueOf(UnixFiles.isMountPoint(Path.of(operand))));
                break;
            case "mounts":
                for (UnixMount mount : UnixFiles.mounts()) {
                    fields.addAll(mountFields(mount));
                }
                break;
            case "umask":
                fields.add(UnixFiles.umask().toOctal());
                break;
            case "createFifo": {
                int colon = operand.lastIndexOf(':');
                UnixFiles.createFifo(Path.of(operand.substring(0, colon)), UnixMode.fromOctal(operand.substring(colon + 1)));
                break;
            }
            case "createFile":
                Files.createFile(Path.of(operand));
                break;
            default:
                throw new IllegalArgumentException("unknown verb " + verb);
        }
        return fields.stream().map(field -> URLEncoder.encode(field, StandardCharsets.UTF_8))
                .collect(Collectors.toList());
    }

    private static List<String> mountFields(UnixMount mount) {
        return List.of(mount.mountPoint().toString(), mount.source(), mount.type(), flags(mount.flags()),
                mount.options());
    }

    /** Flags as their option words, comma-separated. */
    public static String flags(java.util.Set<UnixMountFlag> flags) {
        return flags.stream().map(UnixMountFlag::option).collect(Collectors.joining(","));
    }

    /** The fields of a line the probe printed. */
    public static List<String> fields(String line) {
        List<String> fields = new ArrayList<>();
        for (String field : line.split("\t", -1)) {
            fields.add(URLDecoder.decode(field, StandardCharsets.UTF_8));
        }
        return fields;
    }
}
