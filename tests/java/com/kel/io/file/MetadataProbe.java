package com.kel.io.file;

import java.nio.charset.StandardCharsets;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.HexFormat;
import java.util.stream.Collectors;

/**
 * Main class of a child JVM (another user, a private tmpfs): one step per argument group,
 * separated by {@code ";"}, each printing one line. {@code names PATH} prints the names joined by
 * {@code ,}; {@code get PATH NAME} the value's length and hex, or {@code none};
 * {@code set PATH NAME SIZE} sets a value of SIZE bytes {@code a} and prints {@code ok};
 * {@code copy SOURCE TARGET} prints {@code complete} or each failure as
 * {@code ATTRIBUTE|NAME|ERRNO_NAME} joined by {@code ;}. A last word {@code nofollow} adds
 * {@link LinkOption#NOFOLLOW_LINKS}; a failure prints {@link UnixFilesProbe#thrown}.
 */
public final class MetadataProbe {

    private MetadataProbe() {}

    public static void main(String[] args) {
        int start = 0;
        for (int at = 0; at <= args.length; at++) {
            if (at == args.length || args[at].equals(";")) {
                String[] step = java.util.Arrays.copyOfRange(args, start, at);
                if (step.length > 0) {
                    System.out.println(run(step));
                }
                start = at + 1;
            }
        }
    }

    static String run(String[] step) {
        LinkOption[] options = step[step.length - 1].equals("nofollow")
                ? new LinkOption[] {LinkOption.NOFOLLOW_LINKS} : new LinkOption[0];
        try {
            UnixExtendedAttributes attributes = UnixFiles.extendedAttributes(Path.of(step[1]), options);
            switch (step[0]) {
                case "names": return String.join(",", attributes.names());
                case "get": return attributes.get(step[2])
                        .map(value -> value.length + " " + HexFormat.of().formatHex(value)).orElse("none");
                case "set":
                    byte[] value = "a".repeat(Integer.parseInt(step[3])).getBytes(StandardCharsets.US_ASCII);
                    attributes.set(step[2], value);
                    return "ok";
                case "copy":
                    UnixCopyReport report = UnixFiles.copyAttributes(Path.of(step[1]), Path.of(step[2]), options);
                    return report.isComplete() ? "complete" : report.failures().stream()
                            .map(f -> f.attribute() + "|" + f.name() + "|" + f.errnoName())
                            .collect(Collectors.joining(";"));
                default: return "unknown step " + step[0];
            }
        } catch (Exception e) {
            return UnixFilesProbe.thrown(e);
        }
    }
}
