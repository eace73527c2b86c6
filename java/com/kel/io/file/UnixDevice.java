package com.kel.io.file;

/**
 * A device number: the system's {@code dev_t} and its major and minor parts.
 *
 * <pre>{@code
 * UnixDevice device = UnixFiles.status(Path.of("/dev/null")).specialDevice();
 * device.major();   // 1
 * device.minor();   // 3
 * }</pre>
 *
 * @param number the {@code dev_t} as the system encodes it ({@code stat -c %d} shows it)
 * @param major  the major number (unsigned)
 * @param minor  the minor number (unsigned)
 */
public record UnixDevice(long number, int major, int minor) {}
