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
 * Measures every native of the library beside its floors, NIO and (on JDK 22 and later) FFM.
 *
 * <p>The parent run starts, for each configuration (locale, trace switches), several child JVMs
 * ("forks") of its own JDK. Each child makes its fixtures in a fresh directory, checks that the
 * variants of every row answer alike, warms up, and then measures all rows interleaved, round by
 * round: in every round each variant of each row runs one batch of calls sized to a few
 * milliseconds. The parent reports, per row, the median time per call of each variant and the
 * medians of the per-round ratios (library/JNI floor, library/C loop, and each peer/library), and
 * checks them against the targets.
 *
 * <pre>
 * java -Dcom.kel.io.file.library=libventrix.so -Dventrix.bench.floor=libventrix_floor.so \
 *      [--enable-native-access=ALL-UNNAMED] -cp ventrix.jar:ventrix-bench.jar[:ventrix-bench-ffm.jar] \
 *      com.kel.io.file.bench.Harness [--quick] [--markdown FILE] [--configs utf8,utf8-trace,c,c-trace]
 *      [--rows REGEX] [--forks N] [--rounds N] [--batch-ms MS] [--warmup-calls N] [--warmup-cap-ms MS]
 *      [--ratios FILE]
 * java -cp ventrix-bench.jar com.kel.io.file.bench.Harness --summarize RATIOS...
 * </pre>
 *
 * <p>{@code --ratios} writes the median ratios of the trace-off configurations to a file;
 * {@code --summarize} makes of such files, one per JDK, the table of where each target stands.
 */
public final class Harness {

    private static final String LIBRARY_PROPERTY = "com.kel.io.file.library";

    /** The library's own code under 2 % of a call. */
    static final double FLOOR_TARGET = 1.02;

    private Harness() {}

    public static void main(String[] args) throws Throwable {
        Options options = Options.parse(args);
        if (options.child) {
            Child.run(options);
        } else if (options.summarize != null) {
            System.out.print(Summary.of(options.summarize));
        } else {
            Parent.run(options);
        }
    }

    // ---- Options --------------------------------------------------------------------------------

    static final class Options {
        boolean child;
        boolean verifyOnly;
        Path out;
        int rounds = 12;
        int warmup = 3;
        long warmupCalls = 10_000;
        double warmupCapMillis = 100;
        double batchMillis = 2.0;
        int forks = 3;
        int forksTraced = 1;
        int roundsTraced = 5;
        Path markdown;
        Path ratios;
        List<Path> summarize;
        String rows = ".*";
        List<String> configs = List.of("utf8", "c", "utf8-trace", "c-trace");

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
                    case "--warmup-calls" -> o.warmupCalls = Long.parseLong(args[++i]);
                    case "--warmup-cap-ms" -> o.warmupCapMillis = Double.parseDouble(args[++i]);
                    case "--batch-ms" -> o.batchMillis = Double.parseDouble(args[++i]);
                    case "--forks" -> o.forks = Integer.parseInt(args[++i]);
                    case "--forks-traced" -> o.forksTraced = Integer.parseInt(args[++i]);
                    case "--rounds-traced" -> o.roundsTraced = Integer.parseInt(args[++i]);
                    case "--markdown" -> o.markdown = Path.of(args[++i]);
                    case "--ratios" -> o.ratios = Path.of(args[++i]);
                    case "--summarize" -> {
                        o.summarize = new ArrayList<>();
                        while (i + 1 < args.length) o.summarize.add(Path.of(args[++i]));
                    }
                    case "--configs" -> o.configs = List.of(args[++i].split(","));
                    case "--rows" -> o.rows = args[++i];
                    case "--quick" -> {
                        o.forks = 1;
                        o.forksTraced = 1;
                        o.rounds = 5;
                        o.roundsTraced = 3;
                        o.warmup = 2;
                        o.warmupCalls = 5_000;
                        o.warmupCapMillis = 50;
                        o.batchMillis = 1.0;
                    }
                    default -> throw new IllegalArgumentException("unknown option " + a);
                }
            }
            return o;
        }
    }

    // ---- The child: fixtures, verification, measurement --------------------------------------------

    static final class Child {

        static void run(Options options) throws Throwable {
            Path dir = Files.createTempDirectory("ventrix-bench-");
            try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(options.out, StandardCharsets.UTF_8))) {
                List<Operation> rows = new ArrayList<>(Operations.all(dir));
                rows.removeIf(row -> !row.name().matches(options.rows));
                Map<Operation, EnumMap<Variant, String>> status = probe(rows);
                if (Binding.Foreign.ABSENT != null) out.printf("absent\t%s%n", Binding.Foreign.ABSENT);
                for (Operation row : rows) {
                    out.printf("row\t%s\t%b\t%s%n", row.name(), row.judged(), row.note());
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

        /** Calls each variant once: "ok", "absent" or the error. */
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
                    } catch (Throwable e) {
                        of.put(v, "error: " + oneLine(e));
                    }
                }
                status.put(row, of);
            }
            return status;
        }

        private static void verify(List<Operation> rows, Map<Operation, EnumMap<Variant, String>> status,
                PrintWriter out) throws Throwable {
            for (Operation row : rows) {
                if (row.check() == Check.NONE) continue;
                EnumMap<Variant, Long> answers = new EnumMap<>(Variant.class);
                for (Variant v : Variant.values()) {
                    // The C loop answers a sum of the calls' results.
                    if (v == Variant.C_LOOP || !"ok".equals(status.get(row).get(v))) continue;
                    if (row.reset() != null) row.reset().run();
                    long answer = row.variant(v).run();
                    answers.put(v, row.observe() != null ? row.observe().run() : answer);
                }
                List<Variant> compared = new ArrayList<>(answers.keySet());
                if (row.check() == Check.NOT_NIO) compared.remove(Variant.NIO);
                boolean same = compared.stream().map(answers::get).distinct().count() <= 1;
                StringBuilder detail = new StringBuilder();
                answers.forEach((v, a) -> detail.append(' ').append(v.name().toLowerCase(Locale.ROOT))
                        .append('=').append(row.observe() != null ? Long.toOctalString(a) : Long.toString(a)));
                out.printf("verify\t%s\t%s\t%s%n", row.name(), same ? "ok" : "MISMATCH", detail.toString().trim());
            }
        }

        private static void measure(List<Operation> rows, Map<Operation, EnumMap<Variant, String>> status,
                Options options, PrintWriter out) throws Throwable {
            List<Slot> slots = new ArrayList<>();
            for (Operation row : rows) {
                for (Variant v : Variant.values()) {
                    if ("ok".equals(status.get(row).get(v))) slots.add(new Slot(row, v));
                }
            }
            long batchNanos = (long) (options.batchMillis * 1e6);
            for (Slot s : slots) s.calibrate(batchNanos);
            // The JNI natives run compiled from their first call, but NIO and above all FFM (its
            // method handles) are slow until C2 has compiled them: every slot warms up for a
            // number of calls, or for a time when its calls are slow.
            long warmupCapNanos = (long) (options.warmupCapMillis * 1e6);
            for (int r = 0;; r++) {
                boolean warming = false;
                for (Slot s : slots) {
                    if (r < options.warmup || (s.callsMade < options.warmupCalls && s.nanosSpent < warmupCapNanos)) {
                        s.time();
                        warming = true;
                    }
                }
                if (!warming) break;
            }
            for (Slot s : slots) s.calibrate(batchNanos);
            List<Operation> order = new ArrayList<>(rows);
            Variant[] variants = Variant.values();
            for (int r = 0; r < options.rounds; r++) {
                // Rotate the rows and the variants from round to round, so that no variant
                // always runs right after the same neighbour.
                for (int k = 0; k < order.size(); k++) {
                    Operation row = order.get((k + r) % order.size());
                    for (int j = 0; j < variants.length; j++) {
                        Variant v = variants[(j + r) % variants.length];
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
            final Operation.Batch batch;
            int calls = 1;
            long callsMade;
            long nanosSpent;

            Slot(Operation row, Variant variant) {
                this.row = row;
                this.variant = variant;
                this.batch = row.batch(variant);
            }

            void calibrate(long batchNanos) throws Throwable {
                int n = 1;
                long elapsed;
                while (true) {
                    long start = System.nanoTime();
                    sink += batch.run(n);
                    elapsed = System.nanoTime() - start;
                    if (elapsed >= batchNanos / 4 || n >= (1 << 22)) break;
                    n *= 2;
                }
                calls = (int) Math.max(1, Math.min(1 << 24, (long) n * batchNanos / Math.max(1, elapsed)));
            }

            /** Nanoseconds per call over one batch. */
            double time() throws Throwable {
                long start = System.nanoTime();
                sink += batch.run(calls);
                long elapsed = System.nanoTime() - start;
                callsMade += calls;
                nanosSpent += elapsed;
                return (double) elapsed / calls;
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
                case "latin1" -> new Config(key, "en_US.ISO-8859-1", false, "LC_ALL=en_US.ISO-8859-1, trace off");
                case "gb18030" -> new Config(key, "zh_CN.GB18030", false, "LC_ALL=zh_CN.GB18030, trace off");
                default -> throw new IllegalArgumentException("unknown configuration " + key);
            };
        }
    }

    static final class Parent {

        static void run(Options options) throws Exception {
            String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
            String jdk = "JDK " + Runtime.version();
            StringBuilder tables = new StringBuilder();
            StringBuilder targets = new StringBuilder();
            StringBuilder ratios = new StringBuilder();
            String verification = verification(options, java);
            String notes = null;
            String absent = null;
            for (String key : options.configs) {
                Config config = Config.of(key);
                int forks = config.traced ? options.forksTraced : options.forks;
                int rounds = config.traced ? options.roundsTraced : options.rounds;
                Results results = new Results();
                for (int f = 0; f < forks; f++) {
                    System.err.printf("bench: %s, %s, fork %d of %d%n", jdk, config.title, f + 1, forks);
                    Path out = Files.createTempFile("ventrix-bench-", ".tsv");
                    try {
                        runChild(java, options, config, out, rounds, false);
                        results.add(f, Files.readAllLines(out, StandardCharsets.UTF_8));
                    } finally {
                        Files.deleteIfExists(out);
                    }
                }
                String heading = String.format(Locale.ROOT, "%s, %s (%d forks x %d rounds)", jdk, config.title, forks,
                        rounds);
                System.out.println();
                System.out.println("== " + heading);
                System.out.print(results.text(config));
                tables.append("\n#### ").append(heading).append("\n\n").append(results.markdown(config));
                if (!config.traced) {
                    targets.append(results.targets(jdk, config));
                    ratios.append(results.ratios(Runtime.version().feature(), config));
                }
                if (notes == null) notes = results.notes();
                if (absent == null) absent = results.absent;
            }
            StringBuilder markdown = new StringBuilder();
            markdown.append("### ").append(jdk).append("\n\n");
            if (absent != null) markdown.append("No FFM columns: ").append(absent).append(".\n\n");
            markdown.append(verification);
            markdown.append(tables);
            if (notes != null && !notes.isEmpty()) {
                markdown.append("\n#### What the NIO column does, row by row\n\n").append(notes);
            }
            System.out.println();
            System.out.print(("#### Targets, " + jdk + "\n" + Results.TARGETS_HEADER + targets).replace("#### ", "== "));
            if (options.markdown != null) Files.writeString(options.markdown, markdown.toString());
            if (options.ratios != null) Files.writeString(options.ratios, ratios.toString());
        }

        /** A quick run of every variant under -Xcheck:jni, in each locale run: answers and JNI warnings. */
        private static String verification(Options options, String java) throws Exception {
            List<String> locales = options.configs.stream().map(key -> Config.of(key).locale).distinct().toList();
            StringBuilder text = new StringBuilder("#### Verification (-Xcheck:jni, " + String.join(", ", locales)
                    + ")\n\n");
            boolean clean = true;
            for (String locale : locales) {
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
            System.out.print(text.toString().replace("#### ", "== ").replace("`", ""));
            return text.toString();
        }

        /** Runs one child JVM; answers what it wrote to the console when asked to capture it. */
        private static String runChild(String java, Options options, Config config, Path out, int rounds,
                boolean checked) throws Exception {
            List<String> command = new ArrayList<>(List.of(java, "-Xms512m", "-Xmx512m", "-XX:+UseSerialGC"));
            // JNI's System.load and FFM's restricted methods warn from JDK 22 on unless allowed.
            if (Runtime.version().feature() >= 22) command.add("--enable-native-access=ALL-UNNAMED");
            if (checked) command.add("-Xcheck:jni");
            command.add("-D" + LIBRARY_PROPERTY + "=" + System.getProperty(LIBRARY_PROPERTY));
            command.add("-D" + Floor.LIBRARY_PROPERTY + "=" + System.getProperty(Floor.LIBRARY_PROPERTY));
            command.addAll(List.of("-cp", System.getProperty("java.class.path"), Harness.class.getName(), "--child",
                    "--out", out.toString(), "--warmup", Integer.toString(options.warmup),
                    "--warmup-calls", Long.toString(options.warmupCalls),
                    "--warmup-cap-ms", Double.toString(options.warmupCapMillis),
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
        static final String TARGETS_HEADER = "| Configuration | library ≤ " + FLOOR_TARGET + " × JNI floor "
                + "| ahead of NIO | ahead of plain FFM | FFM best/library |\n|---|---|---|---|---|\n";

        /** Per row and variant: per (fork, round) the time per call. */
        private final Map<String, EnumMap<Variant, Map<String, Double>>> samples = new LinkedHashMap<>();
        private final Map<String, EnumMap<Variant, String>> status = new LinkedHashMap<>();
        private final Map<String, Boolean> judged = new LinkedHashMap<>();
        private final Map<String, String> notes = new LinkedHashMap<>();
        String absent;

        void add(int fork, List<String> lines) {
            for (String line : lines) {
                String[] f = line.split("\t");
                switch (f[0]) {
                    case "absent" -> absent = f[1];
                    case "row" -> {
                        judged.put(f[1], Boolean.parseBoolean(f[2]));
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

        /** What the NIO column does (or the row for scale measures), row by row. */
        String notes() {
            StringBuilder b = new StringBuilder();
            notes.forEach((name, note) -> {
                if (!note.isEmpty()) b.append("- ").append(name).append(": ").append(note).append('\n');
            });
            return b.toString();
        }

        /** The ratios of one row: medians and quartiles, null where a variant is missing. */
        private record Ratios(double[] floor, double[] cLoop, double[] nio, double[] ffm, double[] ffmBest) {}

        private record Row(String name, boolean judged, String[] times, Ratios ratios) {}

        private List<Row> rows() {
            List<Row> rows = new ArrayList<>();
            for (Map.Entry<String, EnumMap<Variant, String>> e : status.entrySet()) {
                String name = e.getKey();
                EnumMap<Variant, Map<String, Double>> of = samples.getOrDefault(name, new EnumMap<>(Variant.class));
                String[] times = new String[Variant.values().length];
                for (Variant v : Variant.values()) {
                    String s = e.getValue().get(v);
                    Map<String, Double> values = of.get(v);
                    times[v.ordinal()] = switch (s) {
                        case "ok" -> values == null ? "-" : micros(median(new ArrayList<>(values.values())));
                        case "absent" -> "-";
                        default -> "error";
                    };
                }
                Map<String, Double> library = of.get(Variant.LIBRARY);
                Ratios ratios = new Ratios(ratio(library, of.get(Variant.FLOOR)), ratio(library, of.get(Variant.C_LOOP)),
                        ratio(of.get(Variant.NIO), library), ratio(of.get(Variant.FFM), library),
                        ratio(of.get(Variant.FFM_BEST), library));
                rows.add(new Row(name, judged.getOrDefault(name, false), times, ratios));
            }
            return rows;
        }

        private static String verdict(Config config, Row row) {
            if (config.traced || !row.judged || row.ratios.floor == null) return "-";
            List<String> misses = new ArrayList<>();
            Ratios r = row.ratios;
            if (rounded(r.floor[0]) > FLOOR_TARGET) misses.add(miss("floor", r.floor[0]));
            if (r.nio != null && rounded(r.nio[0]) <= 1) misses.add(miss("NIO", r.nio[0]));
            if (r.ffm != null && rounded(r.ffm[0]) <= 1) misses.add(miss("FFM", r.ffm[0]));
            return misses.isEmpty() ? "met" : "MISSED: " + String.join(", ", misses);
        }

        /** One line of the targets table: how many judged rows meet each target, and which miss. */
        String targets(String jdk, Config config) {
            List<String> floorMisses = new ArrayList<>();
            List<String> nioMisses = new ArrayList<>();
            List<String> ffmMisses = new ArrayList<>();
            List<Double> best = new ArrayList<>();
            List<String> bestAhead = new ArrayList<>();
            int floorRows = 0;
            int nioRows = 0;
            int ffmRows = 0;
            for (Row row : rows()) {
                if (!row.judged) continue;
                Ratios r = row.ratios;
                if (r.floor != null) {
                    floorRows++;
                    if (rounded(r.floor[0]) > FLOOR_TARGET) floorMisses.add(miss(row.name, r.floor[0]));
                }
                if (r.nio != null) {
                    nioRows++;
                    if (rounded(r.nio[0]) <= 1) nioMisses.add(miss(row.name, r.nio[0]));
                }
                if (r.ffm != null) {
                    ffmRows++;
                    if (rounded(r.ffm[0]) <= 1) ffmMisses.add(miss(row.name, r.ffm[0]));
                }
                if (r.ffmBest != null) {
                    best.add(r.ffmBest[0]);
                    if (rounded(r.ffmBest[0]) <= 1) bestAhead.add(miss(row.name, r.ffmBest[0]));
                }
            }
            String bestCell = "-";
            if (!best.isEmpty()) {
                List<Double> sorted = new ArrayList<>(best);
                sorted.sort(null);
                bestCell = String.format(Locale.ROOT, "%.2f-%.2f, median %.2f", sorted.get(0),
                        sorted.get(sorted.size() - 1), quantile(sorted, 0.5));
                bestCell += bestAhead.isEmpty() ? "; behind the library on every row"
                        : "; ahead of the library on " + bestAhead.size() + " of " + best.size() + ": "
                                + String.join(", ", bestAhead);
            }
            return "| " + jdk + ", " + config.title + " | " + standing(floorRows, floorMisses) + " | "
                    + standing(nioRows, nioMisses) + " | " + standing(ffmRows, ffmMisses) + " | " + bestCell + " |\n";
        }

        /** The medians of the judged rows, a line each: JDK, locale, row, floor, NIO, FFM, FFM best. */
        String ratios(int feature, Config config) {
            StringBuilder b = new StringBuilder();
            for (Row row : rows()) {
                if (!row.judged) continue;
                Ratios r = row.ratios;
                b.append(feature).append('\t').append(config.locale).append('\t').append(row.name);
                for (double[] q : new double[][] {r.floor, r.nio, r.ffm, r.ffmBest}) {
                    b.append('\t').append(q == null ? "-" : String.format(Locale.ROOT, "%.3f", q[0]));
                }
                b.append('\n');
            }
            return b.toString();
        }

        /** A ratio as the tables show it: a target is met or missed by the figure shown. */
        static double rounded(double ratio) {
            return Math.round(ratio * 100) / 100.0;
        }

        private static String miss(String name, double ratio) {
            return String.format(Locale.ROOT, "%s %.2f", name, rounded(ratio));
        }

        private static String standing(int rows, List<String> misses) {
            if (rows == 0) return "-";
            if (misses.isEmpty()) return "met on all " + rows;
            return "met on " + (rows - misses.size()) + " of " + rows + "; missed: " + String.join(", ", misses);
        }

        private static final String[] RATIO_TITLES = {"library/JNI floor", "library/C loop", "NIO/library",
            "FFM/library", "FFM best/library"};

        private static String[] ratioCells(Ratios r) {
            return new String[] {format(r.floor), format(r.cLoop), format(r.nio), format(r.ffm), format(r.ffmBest)};
        }

        String text(Config config) {
            StringBuilder b = new StringBuilder(String.format(Locale.ROOT, "%-36s", "operation"));
            for (Variant v : Variant.values()) b.append(String.format(Locale.ROOT, " %10s", v.title));
            for (String t : RATIO_TITLES) b.append(String.format(Locale.ROOT, " %18s", t));
            b.append("  target\n");
            for (Row r : rows()) {
                b.append(String.format(Locale.ROOT, "%-36s", r.name));
                for (String t : r.times) b.append(String.format(Locale.ROOT, " %10s", t));
                for (String c : ratioCells(r.ratios)) b.append(String.format(Locale.ROOT, " %18s", c));
                b.append("  ").append(verdict(config, r)).append('\n');
            }
            return b.toString();
        }

        String markdown(Config config) {
            StringBuilder b = new StringBuilder("| Operation |");
            for (Variant v : Variant.values()) b.append(' ').append(v.title).append(" µs |");
            for (String t : RATIO_TITLES) b.append(' ').append(t).append(" |");
            b.append(" target |\n|---|");
            b.append("---:|".repeat(Variant.values().length + RATIO_TITLES.length)).append("---|\n");
            for (Row r : rows()) {
                b.append("| ").append(r.name).append(" |");
                for (String t : r.times) b.append(' ').append(t).append(" |");
                for (String c : ratioCells(r.ratios)) b.append(' ').append(c).append(" |");
                b.append(' ').append(verdict(config, r)).append(" |\n");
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
            return String.format(Locale.ROOT, "%.2f (%.2f-%.2f)", rounded(r[0]), rounded(r[1]), rounded(r[2]));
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
    // ---- The summary across JDKs ------------------------------------------------------------------

    /** The table of where each target stands, from the ratio files of the parent runs. */
    static final class Summary {

        /** A target: its column in the ratio files, its title, and whether a ratio meets it. */
        private record Target(int column, String title, java.util.function.DoublePredicate met) {}

        private static final List<Target> TARGETS = List.of(
                new Target(3, "library/floor ≤ " + FLOOR_TARGET, r -> r <= FLOOR_TARGET),
                new Target(4, "NIO/library > 1", r -> r > 1),
                new Target(5, "FFM/library > 1", r -> r > 1),
                new Target(6, "FFM best/library", null));

        static String of(List<Path> files) throws IOException {
            // (target, JDK and locale) -> row -> ratio
            Map<String, Map<String, String>> cells = new LinkedHashMap<>();
            List<String> rows = new ArrayList<>();
            List<String> settings = new ArrayList<>();
            for (Path file : files) {
                for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
                    String[] f = line.split("\t");
                    if (f.length < 7) continue;
                    String setting = "JDK " + f[0] + " " + (f[1].equals("C") ? "C" : "UTF-8");
                    if (!settings.contains(setting)) settings.add(setting);
                    if (!rows.contains(f[2])) rows.add(f[2]);
                    for (Target t : TARGETS) {
                        if (!f[t.column].equals("-")) {
                            cells.computeIfAbsent(t.title + "\t" + setting, k -> new LinkedHashMap<>())
                                    .put(f[2], f[t.column]);
                        }
                    }
                }
            }
            List<String[]> columns = new ArrayList<>();
            for (Target t : TARGETS) {
                for (String setting : settings) {
                    if (cells.containsKey(t.title + "\t" + setting)) columns.add(new String[] {t.title, setting});
                }
            }
            StringBuilder b = new StringBuilder("Medians of the per-round ratios, trace off, against the JNI floor "
                    + "(library/floor) and against each peer (peer/library: above 1, the library is ahead); "
                    + "a ratio that misses its target is in bold.\n\n");
            b.append("| Native |");
            for (String[] c : columns) b.append(' ').append(c[0]).append(", ").append(c[1]).append(" |");
            b.append("\n|---|").append("---:|".repeat(columns.size())).append('\n');
            int[] met = new int[columns.size()];
            int[] counted = new int[columns.size()];
            for (String row : rows) {
                b.append("| ").append(row).append(" |");
                for (int i = 0; i < columns.size(); i++) {
                    String value = cells.get(columns.get(i)[0] + "\t" + columns.get(i)[1]).get(row);
                    Target target = target(columns.get(i)[0]);
                    if (value == null) {
                        b.append(" - |");
                        continue;
                    }
                    // Judged as shown: the figure in the table is the one that meets or misses.
                    double ratio = Results.rounded(Double.parseDouble(value));
                    String shown = String.format(Locale.ROOT, "%.2f", ratio);
                    if (target.met != null) {
                        counted[i]++;
                        if (target.met.test(ratio)) {
                            met[i]++;
                        } else {
                            shown = "**" + shown + "**";
                        }
                    }
                    b.append(' ').append(shown).append(" |");
                }
                b.append('\n');
            }
            b.append("| met |");
            for (int i = 0; i < columns.size(); i++) {
                b.append(counted[i] == 0 ? " - |" : " " + met[i] + " of " + counted[i] + " |");
            }
            return b.append('\n').toString();
        }

        private static Target target(String title) {
            for (Target t : TARGETS) {
                if (t.title.equals(title)) return t;
            }
            throw new IllegalArgumentException(title);
        }
    }
}
