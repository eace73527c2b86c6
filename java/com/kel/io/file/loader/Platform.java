package com.kel.io.file.loader;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Locale;

/**
 * The name under which the jar keeps the library built for this JVM's system: one of
 * {@code linux-x86_64}, {@code linux-aarch64}, {@code linux-x86_64-musl},
 * {@code linux-aarch64-musl}, {@code macos-x86_64}, {@code macos-aarch64}.
 *
 * <p>On Linux a glibc system and a musl system (Alpine, for one) need different builds, and the
 * JVM's properties do not tell them apart; the C library this process actually runs on does.
 */
final class Platform {

    private Platform() {}

    /** This JVM's platform name, or null where no build of the library exists for it. */
    static String current() {
        String os = System.getProperty("os.name", "");
        return name(os, System.getProperty("os.arch", ""), isLinux(os) && runsOnMusl());
    }

    /**
     * The platform name for a JVM reporting {@code osName} and {@code osArch}; {@code musl} tells
     * whether its C library is musl (meaningful on Linux only). Null for any other system.
     */
    static String name(String osName, String osArch, boolean musl) {
        String arch = switch (osArch.toLowerCase(Locale.ROOT)) {
            case "amd64", "x86_64", "x86-64", "x64" -> "x86_64";
            case "aarch64", "arm64" -> "aarch64";
            default -> null;
        };
        String os = osName.toLowerCase(Locale.ROOT);
        if (arch == null) {
            return null;
        }
        if (isLinux(osName)) {
            return "linux-" + arch + (musl ? "-musl" : "");
        }
        return os.startsWith("mac") || os.startsWith("darwin") ? "macos-" + arch : null;
    }

    /** The file name of the library on this system: {@code libventrix.so}, {@code libventrix.dylib}. */
    static String libraryFileName() {
        return System.mapLibraryName("ventrix");
    }

    /**
     * Whether the memory map of a process (the bytes of {@code /proc/PID/maps}) shows musl's
     * dynamic loader or C library; glibc's {@code ld-linux-*.so} and {@code libc.so.6} do not
     * match. Only the last name of each mapped file counts.
     */
    static boolean mapsShowMusl(byte[] maps) {
        for (String line : new String(maps, StandardCharsets.ISO_8859_1).split("\n")) {
            String name = line.substring(line.lastIndexOf('/') + 1);
            if (line.indexOf('/') >= 0 && (name.startsWith("ld-musl-") || name.startsWith("libc.musl-"))) {
                return true;
            }
        }
        return false;
    }

    private static boolean runsOnMusl() {
        try {
            return mapsShowMusl(Files.readAllBytes(Paths.get("/proc/self/maps")));
        } catch (IOException | SecurityException e) {
            // Without /proc there is nothing to tell by; glibc is by far the common case.
            return false;
        }
    }

    private static boolean isLinux(String osName) {
        return osName.toLowerCase(Locale.ROOT).startsWith("linux");
    }
}
