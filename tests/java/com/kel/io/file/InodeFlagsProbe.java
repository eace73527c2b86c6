package com.kel.io.file;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.EnumSet;
import java.util.HexFormat;
import java.util.List;
import java.util.Set;

/**
 * Main class of a child JVM for the inode-flag tests: runs steps separated by {@code ";"} and
 * prints one line per step. Steps: {@code read PATH}, {@code set PATH FLAGS},
 * {@code change PATH ADD REMOVE} (FLAGS comma-separated names, {@code -} for none),
 * {@code write PATH}, {@code append PATH}, {@code delete PATH}, {@code lsattr ARG...} (e2fsprogs'
 * own output, lines joined by '|', bytes from 0x80 as \\xHH), and {@code listed DIR HEX STEP...}: the step on the Path of DIR's listing whose
 * name's bytes are HEX, and {@code copy SOURCE TARGET [nofollow]}: {@link MetadataProbe}'s copy step.
 * Lines: {@code FLAGS [NAMES] HEX}, {@code OK}, or {@code THROWS CLASS ERRNO_NAME MESSAGE}.
 */
public final class InodeFlagsProbe {

    private InodeFlagsProbe() {}

    public static void main(String[] args) throws Exception {
        List<String> step = new ArrayList<>();
        for (String arg : args) {
            if (arg.equals(";")) {
                System.out.println(run(step));
                step.clear();
            } else {
                step.add(arg);
            }
        }
        if (!step.isEmpty()) {
            System.out.println(run(step));
        }
    }

    private static String run(List<String> step) throws Exception {
        String name = step.get(0);
        if (name.equals("lsattr")) {
            ProcessBuilder builder = new ProcessBuilder(step).redirectErrorStream(true);
            builder.environment().put("LC_ALL", "C");
            Process process = builder.start();
            StringBuilder output = new StringBuilder();
            for (byte b : process.getInputStream().readAllBytes()) {
                output.append(b == '\n' ? "|" : (b & 0xff) < 0x80 ? String.valueOf((char) b) : String.format("\\x%02x", b & 0xff));
            }
            int end = output.length();
            while (end > 0 && output.charAt(end - 1) == '|') {
                end--;
            }
            return "LSATTR " + process.waitFor() + " " + output.substring(0, end);
        }
        if (name.equals("copy")) {
            return MetadataProbe.run(step.toArray(new String[0]));
        }
        if (name.equals("listed")) {
            Path directory = Path.of(step.get(1));
            byte[] wanted = HexFormat.of().parseHex(step.get(2));
            try (DirectoryStream<Path> entries = Files.newDirectoryStream(directory)) {
                for (Path entry : entries) {
                    if (java.util.Arrays.equals(UnixFiles.bytesOf(entry.getFileName()), wanted)) {
                        return act(step.get(3), entry, step.subList(4, step.size()));
                    }
                }
            }
            return "NOT LISTED";
        }
        return act(name, Path.of(step.get(1)), step.subList(2, step.size()));
    }

    private static String act(String name, Path path, List<String> rest) {
        try {
            switch (name) {
                case "read":
                    return flags(UnixFiles.rawInodeFlags(path));
                case "set":
                    return flags(UnixFiles.setInodeFlags(path, flagsOf(rest.get(0))));
                case "change":
                    return flags(UnixFiles.changeInodeFlags(path, flagsOf(rest.get(0)), flagsOf(rest.get(1))));
                case "write":
                    Files.write(path, new byte[] {'w'}, StandardOpenOption.TRUNCATE_EXISTING, StandardOpenOption.WRITE);
                    return "OK";
                case "append":
                    Files.write(path, new byte[] {'a'}, StandardOpenOption.APPEND);
                    return "OK";
                case "delete":
                    Files.delete(path);
                    return "OK";
                default:
                    throw new IllegalArgumentException(name);
            }
        } catch (IOException | RuntimeException e) {
            String errno = e instanceof com.kel.io.file.exception.UnixFailure
                    ? ((com.kel.io.file.exception.UnixFailure) e).getErrnoName() : "-";
            String message = e instanceof FileSystemException ? String.valueOf(((FileSystemException) e).getReason())
                    : e.getMessage();
            return "THROWS " + e.getClass().getSimpleName() + " " + errno + " " + message;
        }
    }

    private static String flags(UnixInodeFlags flags) {
        return "FLAGS " + flags.flags() + " " + Integer.toHexString(flags.bits());
    }

    private static Set<UnixInodeFlag> flagsOf(String names) {
        Set<UnixInodeFlag> flags = EnumSet.noneOf(UnixInodeFlag.class);
        if (!names.equals("-")) {
            for (String flag : names.split(",")) {
                flags.add(UnixInodeFlag.valueOf(flag));
            }
        }
        return flags;
    }
}
