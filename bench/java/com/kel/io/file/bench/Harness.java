package com.kel.io.file.bench;

import com.kel.io.file.bench.Operation.Call;
import com.kel.io.file.bench.Operation.Check;
import com.kel.io.file.bench.Operation.Variant;
import java.io.IOException;
import java.io.PrintWriter;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.EnumMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.stream.Stream;

/**
 * Measures every native of the library against its floor and against NIO.
 *
 * <p>The parent run starts, for each configuration (locale, trace switches), several child JVMs
 * ("forks"). Each child makes its fixtures in a fresh directory, checks that the three variants
 * of every row answer alike, warms up, and then measures all rows interleaved, round by round:
 * in every round each variant of each row runs one batch of calls sized to a few milliseconds.
 * The parent reports, per row, the median time per call of each variant and the median of the
 * per-round ratios library/floor and NIO/library, and checks them against the targets.
 *
 * <pre>
 * java -Dcom.kel.io.file.library=libventrix.so -Dventrix.bench.floor=libventrix_floor.so \
 *      -cp ventrix.jar:ventrix-bench.jar com.kel.io.file.bench.Harness [--quick] [--markdown FILE]
 *      [--configs utf8,utf8-trace,c,c-trace] [--rows REGEX] [--forks N] [--rounds N] [--batch-ms MS]
 * </pre>
 */
public final class Harness {

    private static final String LIBRARY_PROPERTY = "com.kel.io.file.library";

    /** Behind NIO by more than 5 %: a library time above 1.05 x the NIO time. */
    private static final double NIO_TARGET = 1 / 1.05;

    private Harness() {}

    public static void main(String[] args) throws Exception {
        Options options = Options.parse(args);
        if (options.child) {
            Child.run(options);
        } else {
            Parent.run(options);
        }
    }

    // ---- Options --------------------------------------------------------------------------------

    static final class Options {
        boolean child;
        boolean verifyOnly;
        Path out;
        int rounds = 15;
        int warmup = 3;
        double batchMillis = 2.0;
        int forks = 4;
        int forksTraced = 2;
        int roundsTraced = 7;
        Path markdown;
        String rows = ".*";
        List<String> configs = List.of("utf8", "utf8-trace", "c", "c-trace");

        static Options parse(String[] args) {
            Options o = new Options();
            for (int i = 0; i < args.length; i++) {
                String a = args[i];
                switch (a) {
                    case "--child" -> o.child = true;
                    case "--verify-only" -> o.verifyOnly = true;
                    case "--out" -> o.out = Path.of(args[++i]);
                    case "--rounds" -> o.rounds = Integer.parseInt(args[++i]);
                    case "--warmup" -> o.warmup = Integer.parseInt(args[++i]);
                    case "--batch-ms" -> o.batchMillis = Double.parseDouble(args[++i]);
                    case "--forks" -> o.forks = Integer.parseInt(args[++i]);
                    case "--forks-traced" -> o.forksTraced = Integer.parseInt(args[++i]);
                    case "--rounds-traced" -> o.roundsTraced = Integer.parseInt(args[++i]);
                    case "--markdown" -> o.markdown = Path.of(args[++i]);
                    case "--configs" -> o.configs = List.of(args[++i].split(","));
                    case "--rows" -> o.rows = args[++i];
                    case "--quick" -> {
                        o.forks = 1;
                        o.forksTraced = 1;
                        o.rounds = 5;
                        o.roundsTraced = 3;
                        o.warmup = 2;
                    }
                    default -> throw new IllegalArgumentException("unknown option " + a);
                }
            }
            return o;
        }
    }

    // ---- The child: fixtures, verification, measurement --------------------------------------------

    static final class Child {

        private static final String NOT_BUILT = "not-built";

        static void run(Options options) throws Exception {
            Path dir = Files.createTempDirectory("ventrix-bench-");
            try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(options.out, StandardCharsets.UTF_8))) {
                List<Operation> rows = new ArrayList<>(Operations.all(dir));
                rows.removeIf(row -> !row.name().matches(options.rows));
                Map<Operation, EnumMap<Variant, String>> status = probe(rows);
                for (Operation row : rows) {
                    out.printf("row\t%s\t%b\t%s%n", row.name(), row.query(), row.note());
                    for (Map.Entry<Variant, String> e : status.get(row).entrySet()) {
                        out.printf("status\t%s\t%s\t%s%n", row.name(), e.getKey(), e.getValue());
                    }
                }
                verify(rows, status, out);
                if (!options.verifyOnly) measure(rows, status, options, out);
            } finally {
                deleteTree(dir);
            }
        }

        /** Calls each variant once: "ok", "not-built" (no native yet), "absent" or the error. */
        private static Map<Operation, EnumMap<Variant, String>> probe(List<Operation> rows) {
            Map<Operation, EnumMap<Variant, String>> status = new LinkedHashMap<>();
            for (Operation row : rows) {
                EnumMap<Variant, String> of = new EnumMap<>(Variant.class);
                for (Variant v : Variant.values()) {
                    Call call = row.variant(v);
                    if (call == null) {
                        of.put(v, "absent");
                        continue;
                    }
                    try {
                        call.run();
                        of.put(v, "ok");
                    } catch (UnsatisfiedLinkError e) {
                        of.put(v, NOT_BUILT);
                    } catch (Exception | Error e) {
                        of.put(v, "error: " + oneLine(e));
                    }
                }
                status.put(row, of);
            }
            return status;
        }

        private static void verify(List<Operation> rows, Map<Operation, EnumMap<Variant, String>> status,
                PrintWriter out) throws Exception {
            for (Operation row : rows) {
                if (row.check() == Check.NONE) continue;
                EnumMap<Variant, Long> answers = new EnumMap<>(Variant.class);
                for (Variant v : Variant.values()) {
                    if (!"ok".equals(status.get(row).get(v))) continue;
                    if (row.reset() != null) row.reset().run();
                    long answer = row.variant(v).run();
                    answers.put(v, row.observe() != null ? row.observe().run() : answer);
                }
                List<Variant> compared = new ArrayList<>(answers.keySet());
                if (row.check() == Check.FLOOR_AND_LIBRARY) compared.remove(Variant.NIO);
                boolean same = compared.stream().map(answers::get).distinct().count() <= 1;
                StringBuilder detail = new StringBuilder();
                answers.forEach((v, a) -> detail.append(' ').append(v.name().toLowerCase(Locale.ROOT))
                        .append('=').append(row.observe() != null ? Long.toOctalString(a) : Long.toString(a)));
                out.printf("verify\t%s\t%s\t%s%n", row.name(), same ? "ok" : "MISMATCH", detail.toString().trim());
            }
        }

        private static void measure(List<Operation> rows, Map<Operation, EnumMap<Variant, String>> status,
                Options options, PrintWriter out) throws Exception {
            List<Slot> slots = new ArrayList<>();
            for (Operation row : rows) {
                for (Variant v : Variant.values()) {
                    if ("ok".equals(status.get(row).get(v))) slots.add(new Slot(row, v));
                }
            }
            long batchNanos = (long) (options.batchMillis * 1e6);
            for (Slot s : slots) s.calibrate(batchNanos);
            for (int r = 0; r < options.warmup; r++) {
                for (Slot s : slots) s.time();
            }
            for (Slot s : slots) s.calibrate(batchNanos);
            List<Operation> order = new ArrayList<>(rows);
            for (int r = 0; r < options.rounds; r++) {
                // Rotate the rows and the variants from round to round, so that no variant
                // always runs right after the same neighbour.
                for (int k = 0; k < order.size(); k++) {
                    Operation row = order.get((k + r) % order.size());
                    for (int j = 0; j < Variant.values().length; j++) {
                        Variant v = Variant.values()[(j + r) % Variant.values().length];
                        for (Slot s : slots) {
                            if (s.row == row && s.variant == v) {
                                double nanos = s.time();
                                out.printf(Locale.ROOT, "sample\t%s\t%s\t%d\t%.2f%n", row.name(), v, r, nanos);
                            }
                        }
                    }
                }
            }
            out.printf(Locale.ROOT, "sink\t%d%n", Slot.sink);
        }

        /** One variant of one row, with its batch size. */
        private static final class Slot {
            static long sink;
            final Operation row;
            final Variant variant;
            final Call call;
            int calls = 1;

            Slot(Operation row, Variant variant) {
                this.row = row;
                this.variant = variant;
                this.call = row.variant(variant);
            }

            void calibrate(long batchNanos) throws Exception {
                int n = 1;
                long elapsed;
                while (true) {
                    long start = System.nanoTime();
                    sink += batch(call, n);
                    elapsed = System.nanoTime() - start;
                    if (elapsed >= batchNanos / 4 || n >= (1 << 22)) break;
                    n *= 2;
                }
                calls = (int) Math.max(1, Math.min(1 << 24, (long) n * batchNanos / Math.max(1, elapsed)));
            }

            /** Nanoseconds per call over one batch. */
            double time() throws Exception {
                long start = System.nanoTime();
                sink += batch(call, calls);
                return (double) (System.nanoTime() - start) / calls;
            }

            private static long batch(Call call, int n) throws Exception {
                long sum = 0;
                for (int i = 0; i < n; i++) sum += call.run();
                return sum;
            }
        }

        private static void deleteTree(Path dir) throws IOException {
            try (Stream<Path> paths = Files.walk(dir)) {
                paths.sorted(Comparator.reverseOrder()).forEach(p -> {
                    try {
                        Files.deleteIfExists(p);
                    } catch (IOException e) {
                        throw new UncheckedIOException(e);
                    }
                });
            }
        }
    }

    static String oneLine(Throwable e) {
        String message = e.getClass().getSimpleName() + ": " + e.getMessage();
        return message.replace('\n', ' ').replace('\t', ' ');
    }

    // ---- The parent: forks, aggregation, report ---------------------------------------------------

    /** A locale and trace setting the children run under. */
    record Config(String key, String locale, boolean traced, String title) {
        static Config of(String key) {
            return switch (key) {
                case "utf8" -> new Config(key, "C.UTF-8", false, "LC_ALL=C.UTF-8, trace off");
                case "utf8-trace" -> new Config(key, "C.UTF-8", true, "LC_ALL=C.UTF-8, trace on (both switches)");
                case "c" -> new Config(key, "C", false, "LC_ALL=C, trace off");
                case "c-trace" -> new Config(key, "C", true, "LC_ALL=C, trace on (both switches)");
                default -> throw new IllegalArgumentException("unknown configuration " + key);
            };
        }

        /** The highest library/floor ratio allowed, or 0 for none. */
        double floorTarget() {
            if (traced) return 0;
            return locale.equals("C") ? 1.30 : 1.10;
        }
    }

    static final class Parent {

        static void run(Options options) throws Exception {
            String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
            StringBuilder markdown = new StringBuilder();
            markdown.append(verification(options, java));
            String notes = null;
            for (String key : options.configs) {
                Config config = Config.of(key);
                int forks = config.traced ? options.forksTraced : options.forks;
                int rounds = config.traced ? options.roundsTraced : options.rounds;
                Results results = new Results();
                for (int f = 0; f < forks; f++) {
                    System.err.printf("bench: %s, fork %d of %d%n", config.title, f + 1, forks);
                    Path out = Files.createTempFile("ventrix-bench-", ".tsv");
                    try {
                        runChild(java, options, config, out, rounds, false);
                        results.add(f, Files.readAllLines(out, StandardCharsets.UTF_8));
                    } finally {
                        Files.deleteIfExists(out);
                    }
                }
                String heading = String.format(Locale.ROOT, "%s (%d forks x %d rounds)", config.title, forks, rounds);
                System.out.println();
                System.out.println("== " + heading);
                System.out.print(results.text(config));
                markdown.append("\n### ").append(heading).append("\n\n").append(results.markdown(config));
                if (notes == null) notes = results.notes();
            }
            if (notes != null) markdown.append("\n### What each row measures\n\n").append(notes);
            if (options.markdown != null) Files.writeString(options.markdown, markdown.toString());
        }

        /** A quick run of every variant under -Xcheck:jni, in both locales: answers and JNI warnings. */
        private static String verification(Options options, String java) throws Exception {
            StringBuilder text = new StringBuilder("### Verification (-Xcheck:jni, both locales)\n\n");
            boolean clean = true;
            for (String locale : List.of("C.UTF-8", "C")) {
                Path out = Files.createTempFile("ventrix-verify-", ".tsv");
                try {
                    Config config = new Config("verify", locale, false, "verify");
                    String console = runChild(java, options, config, out, 0, true);
                    for (String line : console.split("\n")) {
                        if (line.contains("WARNING") || line.contains("FATAL")) {
                            text.append("- LC_ALL=").append(locale).append(", JNI check: `").append(line.trim())
                                    .append("`\n");
                            clean = false;
                        }
                    }
                    for (String line : Files.readAllLines(out, StandardCharsets.UTF_8)) {
                        String[] f = line.split("\t");
                        if (f[0].equals("verify") && !f[2].equals("ok")) {
                            text.append("- LC_ALL=").append(locale).append(", ").append(f[1]).append(": answers differ: ")
                                    .append(f[3]).append('\n');
                            clean = false;
                        } else if (f[0].equals("status") && f[3].startsWith("error")) {
                            text.append("- LC_ALL=").append(locale).append(", ").append(f[1]).append(' ')
                                    .append(f[2].toLowerCase(Locale.ROOT)).append(": ").append(f[3]).append('\n');
                            clean = false;
                        }
                    }
                } finally {
                    Files.deleteIfExists(out);
                }
            }
            if (clean) text.append("All variants answer alike; no JNI warning.\n");
            System.out.print(text.toString().replace("### ", "== ").replace("`", ""));
            return text.toString();
        }

        /** Runs one child JVM; answers what it wrote to the console when asked to capture it. */
        private static String runChild(String java, Options options, Config config, Path out, int rounds,
                boolean checked) throws Exception {
            List<String> command = new ArrayList<>(List.of(java, "-Xms512m", "-Xmx512m", "-XX:+UseSerialGC"));
            if (checked) command.add("-Xcheck:jni");
            command.add("-D" + LIBRARY_PROPERTY + "=" + System.getProperty(LIBRARY_PROPERTY));
            command.add("-D" + Floor.LIBRARY_PROPERTY + "=" + System.getProperty(Floor.LIBRARY_PROPERTY));
            command.addAll(List.of("-cp", System.getProperty("java.class.path"), Harness.class.getName(), "--child",
                    "--out", out.toString(), "--warmup", Integer.toString(options.warmup),
                    "--batch-ms", Double.toString(options.batchMillis), "--rounds", Integer.toString(rounds),
                    "--rows", options.rows));
            if (checked) command.add("--verify-only");
            ProcessBuilder builder = new ProcessBuilder(command);
            Map<String, String> env = builder.environment();
            env.put("LC_ALL", config.locale);
            env.remove("__JNI_VENTRIX_DEBUG");
            env.remove("__JNI_VENTRIX_ENTRYEXIT");
            if (config.traced) {
                env.put("__JNI_VENTRIX_DEBUG", "");
                env.put("__JNI_VENTRIX_ENTRYEXIT", "");
            }
            Path console = null;
            if (checked) {
                console = Files.createTempFile("ventrix-console-", ".txt");
                builder.redirectErrorStream(true).redirectOutput(console.toFile());
            } else {
                // The trace, when on, goes to standard output: away with it.
                builder.redirectOutput(ProcessBuilder.Redirect.DISCARD).redirectError(ProcessBuilder.Redirect.INHERIT);
            }
            int status = builder.start().waitFor();
            String text = "";
            if (console != null) {
                text = Files.readString(console);
                Files.deleteIfExists(console);
            }
            if (status != 0) throw new IOException("benchmark child failed (" + status + "): " + text);
            return text;
        }
    }

    // ---- Aggregation --------------------------------------------------------------------------------

    static final class Results {
        /** Per row and variant: per (fork, round) the time per call. */
        private final Map<String, EnumMap<Variant, Map<String, Double>>> samples = new LinkedHashMap<>();
        private final Map<String, EnumMap<Variant, String>> status = new LinkedHashMap<>();
        private final Map<String, Boolean> queries = new LinkedHashMap<>();
        private final Map<String, String> notes = new LinkedHashMap<>();

        void add(int fork, List<String> lines) {
            for (String line : lines) {
                String[] f = line.split("\t");
                switch (f[0]) {
                    case "row" -> {
                        queries.put(f[1], Boolean.parseBoolean(f[2]));
                        notes.put(f[1], f.length > 3 ? f[3] : "");
                    }
                    case "status" -> status.computeIfAbsent(f[1], k -> new EnumMap<>(Variant.class))
                            .merge(Variant.valueOf(f[2]), f[3], (a, b) -> a.equals("ok") ? b : a);
                    case "sample" -> samples.computeIfAbsent(f[1], k -> new EnumMap<>(Variant.class))
                            .computeIfAbsent(Variant.valueOf(f[2]), k -> new LinkedHashMap<>())
                            .put(fork + ":" + f[3], Double.parseDouble(f[4]));
                    default -> { }
                }
            }
        }

        /** What the NIO column does, row by row. */
        String notes() {
            StringBuilder b = new StringBuilder();
            notes.forEach((name, note) -> {
                if (!note.isEmpty()) b.append("- ").append(name).append(": ").append(note).append('\n');
            });
            return b.toString();
        }

        private record Row(String name, String floor, String library, String nio, String libraryFloor,
                String nioLibrary, String verdict) {}

        private List<Row> rows(Config config) {
            List<Row> rows = new ArrayList<>();
            for (Map.Entry<String, EnumMap<Variant, String>> e : status.entrySet()) {
                String name = e.getKey();
                EnumMap<Variant, Map<String, Double>> of = samples.getOrDefault(name, new EnumMap<>(Variant.class));
                String[] cells = new String[3];
                for (Variant v : Variant.values()) {
                    String s = e.getValue().get(v);
                    Map<String, Double> values = of.get(v);
                    cells[v.ordinal()] = switch (s) {
                        case "ok" -> values == null ? "-" : micros(median(new ArrayList<>(values.values())));
                        case "absent" -> "-";
                        case Child.NOT_BUILT -> "n/a (not built)";
                        default -> "error";
                    };
                }
                double[] lf = ratio(of.get(Variant.LIBRARY), of.get(Variant.FLOOR));
                double[] nl = ratio(of.get(Variant.NIO), of.get(Variant.LIBRARY));
                rows.add(new Row(name, cells[0], cells[1], cells[2], format(lf), format(nl),
                        verdict(config, queries.getOrDefault(name, false), lf, nl)));
            }
            return rows;
        }

        private static String verdict(Config config, boolean query, double[] lf, double[] nl) {
            if (config.traced || lf == null) return "-";
            List<String> misses = new ArrayList<>();
            if (lf[0] > config.floorTarget()) {
                misses.add(String.format(Locale.ROOT, "library/floor %.2f > %.2f", lf[0], config.floorTarget()));
            }
            boolean behindNio = nl != null && nl[0] < NIO_TARGET;
            if (behindNio && query) misses.add("behind NIO by more than 5 %");
            if (!misses.isEmpty()) return "MISSED: " + String.join("; ", misses);
            // The NIO target is for single-call queries; elsewhere NIO may do less than the library must.
            return behindNio ? "met (NIO ahead: fewer system calls)" : "met";
        }

        String text(Config config) {
            StringBuilder b = new StringBuilder();
            b.append(String.format(Locale.ROOT, "%-38s %16s %16s %16s %18s %18s  %s%n", "operation", "floor us",
                    "library us", "NIO us", "library/floor", "NIO/library", "target"));
            for (Row r : rows(config)) {
                b.append(String.format(Locale.ROOT, "%-38s %16s %16s %16s %18s %18s  %s%n", r.name, r.floor,
                        r.library, r.nio, r.libraryFloor, r.nioLibrary, r.verdict));
            }
            return b.toString();
        }

        String markdown(Config config) {
            StringBuilder b = new StringBuilder();
            b.append("| Operation | floor µs | library µs | NIO µs | library/floor | NIO/library | target |\n");
            b.append("|---|---:|---:|---:|---:|---:|---|\n");
            for (Row r : rows(config)) {
                b.append("| ").append(r.name).append(" | ").append(r.floor).append(" | ").append(r.library)
                        .append(" | ").append(r.nio).append(" | ").append(r.libraryFloor).append(" | ")
                        .append(r.nioLibrary).append(" | ").append(r.verdict).append(" |\n");
            }
            return b.toString();
        }

        /** Median, first and third quartile of the per-round ratios a/b; null when either is missing. */
        private static double[] ratio(Map<String, Double> a, Map<String, Double> b) {
            if (a == null || b == null) return null;
            List<Double> ratios = new ArrayList<>();
            for (Map.Entry<String, Double> e : a.entrySet()) {
                Double other = b.get(e.getKey());
                if (other != null && other > 0) ratios.add(e.getValue() / other);
            }
            if (ratios.isEmpty()) return null;
            ratios.sort(null);
            return new double[] {quantile(ratios, 0.5), quantile(ratios, 0.25), quantile(ratios, 0.75)};
        }

        private static String format(double[] r) {
            if (r == null) return "-";
            return String.format(Locale.ROOT, "%.2f (%.2f-%.2f)", r[0], r[1], r[2]);
        }

        private static String micros(double nanos) {
            return String.format(Locale.ROOT, nanos < 10_000 ? "%.3f" : "%.1f", nanos / 1000);
        }

        private static double median(List<Double> values) {
            values.sort(null);
            return quantile(values, 0.5);
        }

        private static double quantile(List<Double> sorted, double q) {
            double position = q * (sorted.size() - 1);
            int low = (int) Math.floor(position);
            int high = (int) Math.ceil(position);
            return sorted.get(low) + (sorted.get(high) - sorted.get(low)) * (position - low);
        }
    }
}
