package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Fixtures;
import java.io.ByteArrayOutputStream;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.stream.Stream;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Paths and link texts in the kinds of locale that cross differently, each fixture with a
 * decoy beside it: the file that a wrong form of the text would name (its UTF-8 bytes where the
 * codeset reads them as another name, its bytes cut at a NUL or at 1023, JNI's own bytes). A text
 * the library can hand over reaches its own file; one it cannot is refused before any system
 * call; and no decoy is ever read, changed, linked to or removed.
 */
class LocaleDecoysTest {

    private static final int ENAMETOOLONG = 36;
    private static final int EILSEQ = 84;

    @TempDir Path dir;

    /**
     * A text given to the natives (relative to the case's directory), the bytes of the file it
     * names (null when the text is refused, with refusal as its errno), and the decoys.
     */
    private record Case(String label, String text, byte[] target, int refusal, List<byte[]> decoys) {
        static Case reaches(String label, String text, byte[] target, byte[]... decoys) {
            return new Case(label, text, target, 0, List.of(decoys));
        }

        static Case refused(String label, String text, int errno, byte[]... decoys) {
            return new Case(label, text, null, errno, List.of(decoys));
        }
    }

    private static byte[] utf8(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }

    private static byte[] bytes(int... values) {
        byte[] out = new byte[values.length];
        for (int i = 0; i < values.length; i++) {
            out[i] = (byte) values[i];
        }
        return out;
    }

    private static byte[] concat(byte[]... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (byte[] part : parts) {
            out.writeBytes(part);
        }
        return out.toByteArray();
    }

    /** As the JDK writes text in the codeset: unmappable characters as '?'. */
    private static byte[] jdk(String text, String charset) {
        return text.getBytes(Charset.forName(charset));
    }

    /** JNI's modified UTF-8 of a text: U+0000 as C0 80, a pair as two 3-byte halves. */
    private static byte[] modifiedUtf8(String text) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (char c : text.toCharArray()) {
            if (c != 0 && c < 0x80) {
                out.write(c);
            } else if (c < 0x800) {
                out.write(0xC0 | (c >> 6));
                out.write(0x80 | (c & 0x3F));
            } else {
                out.write(0xE0 | (c >> 12));
                out.write(0x80 | ((c >> 6) & 0x3F));
                out.write(0x80 | (c & 0x3F));
            }
        }
        return out.toByteArray();
    }

    /**
     * Every case's directory is a path of exactly this many bytes, so that a text of 922 bytes
     * below it makes a path of 1023.
     */
    private static final int BASE_LENGTH = 100;

    /** Directories of a name of count characters each, depth of them, ending in a slash. */
    private static String levels(String character, int count, int depth) {
        return (character.repeat(count) + "/").repeat(depth);
    }

    static Stream<Arguments> locales() {
        // 923 bytes below the case's directory in every codeset: 1024 in all; the first 1023 name the decoy.
        String tooLong = levels("d", 200, 4) + "f".repeat(119);
        List<Case> common = List.of(
                Case.refused("NUL", "a\u0000b", EILSEQ, utf8("a"), modifiedUtf8("a\u0000b")),
                Case.refused("NUL at the end", "nul\u0000", EILSEQ, utf8("nul"), modifiedUtf8("nul\u0000")),
                Case.refused("1024 bytes", tooLong, ENAMETOOLONG, utf8(tooLong.substring(0, 922))));
        List<Case> utf8 = List.of(
                Case.reaches("e acute and euro", "caf\u00e9\u20ac", utf8("caf\u00e9\u20ac"),
                        jdk("caf\u00e9\u20ac", "ISO-8859-1")),
                Case.reaches("supplementary", "smile\uD83D\uDE00", utf8("smile\uD83D\uDE00"),
                        modifiedUtf8("smile\uD83D\uDE00")));
        List<Case> c = List.of(
                Case.reaches("plain", "plain", utf8("plain")),
                // Non-ASCII bytes have no reading here: the UTF-8 bytes collide with nothing.
                Case.reaches("e acute", "caf\u00e9", utf8("caf\u00e9"), jdk("caf\u00e9", "US-ASCII")),
                Case.reaches("supplementary", "smile\uD83D\uDE00", utf8("smile\uD83D\uDE00"),
                        modifiedUtf8("smile\uD83D\uDE00")),
                // glibc's iconv drops a tag character into ASCII, and the name would be "important".
                Case.reaches("tag character", "important\uDB40\uDC01", utf8("important\uDB40\uDC01"),
                        utf8("important")));
        // 922 bytes here, 1837 in UTF-8: the path is 1023 bytes long.
        String accents = levels("\u00e9", 120, 7) + "\u00e9".repeat(75);
        List<Case> latin1 = List.of(
                Case.reaches("e acute", "caf\u00e9", bytes('c', 'a', 'f', 0xE9), utf8("caf\u00e9")),
                // C3 A9 E2 82 AC is the name "\u00c3\u00a9\u00e2\u0082\u00ac" here.
                Case.refused("e acute and euro", "\u00e9\u20ac", EILSEQ, utf8("\u00e9\u20ac"),
                        jdk("\u00e9\u20ac", "ISO-8859-1")),
                Case.refused("supplementary", "smile\uD83D\uDE00", EILSEQ, utf8("smile\uD83D\uDE00"),
                        modifiedUtf8("smile\uD83D\uDE00"), jdk("smile\uD83D\uDE00", "ISO-8859-1")),
                Case.reaches("1023 bytes here, more in UTF-8", accents, jdk(accents, "ISO-8859-1"), utf8(accents),
                        jdk(accents.substring(0, accents.length() - 1), "ISO-8859-1")),
                // glibc's iconv drops tag characters here and reports success.
                Case.refused("tag character", "important\uDB40\uDC01", EILSEQ, utf8("important"),
                        utf8("important\uDB40\uDC01")));
        // A grave is 4 bytes in GB18030 and 2 in UTF-8.
        String graves = levels("\u00c0", 60, 3) + "a".repeat(199);   // 922 bytes here
        String gravesTooLong = levels("\u00c0", 60, 4) + "f";       // 965 bytes here, 485 in UTF-8
        List<Case> gb18030 = List.of(
                Case.reaches("chinese", "\u4e2d\u6587", bytes(0xD6, 0xD0, 0xCE, 0xC4), utf8("\u4e2d\u6587")),
                Case.reaches("1023 bytes here", graves, jdk(graves, "GB18030"), utf8(graves)),
                // Its UTF-8 bytes fit, and name the decoy.
                Case.refused("longer here than in UTF-8", gravesTooLong, ENAMETOOLONG, utf8(gravesTooLong)),
                Case.refused("lone surrogate", "half\uD800", EILSEQ, modifiedUtf8("half\uD800"),
                        jdk("half\uD800", "GB18030")),
                // glibc writes U+20087 as FE 51, the name the JDK reads as U+E816; the JDK writes
                // 95 32 90 31. Each text names the file NIO names by it, never the other.
                Case.reaches("supplementary where the tables differ", "\uD840\uDC87", jdk("\uD840\uDC87", "GB18030"),
                        bytes(0xFE, 0x51)),
                Case.reaches("private use where the tables differ", "\uE816", bytes(0xFE, 0x51),
                        jdk("\uD840\uDC87", "GB18030")),
                Case.reaches("tag character", "important\uDB40\uDC01", jdk("important\uDB40\uDC01", "GB18030"),
                        utf8("important")));
        List<Case> big5 = List.of(
                Case.reaches("chinese", "\u4e2d\u6587", jdk("\u4e2d\u6587", "Big5"), utf8("\u4e2d\u6587")),
                Case.reaches("fullwidth solidus", "\uFF0F", bytes(0xA2, 0x41)),
                // glibc writes U+2215 as A2 41, the name NIO calls U+FF0F; the JDK has no form for it.
                Case.refused("division slash", "\u2215", EILSEQ, bytes(0xA2, 0x41), utf8("\u2215")),
                Case.refused("supplementary", "smile\uD83D\uDE00", EILSEQ, utf8("smile\uD83D\uDE00"),
                        jdk("smile\uD83D\uDE00", "Big5")));
        // The JDK's EUC-JP-LINUX has no JIS X 0212, which glibc's EUC-JP (and the JDK's EUC-JP)
        // writes: NIO refuses those characters.
        List<Case> eucJp = List.of(
                Case.reaches("japanese", "\u65e5\u672c", bytes(0xC6, 0xFC, 0xCB, 0xDC), utf8("\u65e5\u672c")),
                Case.refused("JIS X 0212", "nio-\u580d", EILSEQ, bytes('n', 'i', 'o', '-', 0x8F, 0xB8, 0xA2),
                        utf8("nio-\u580d")),
                Case.refused("e acute", "caf\u00e9", EILSEQ, bytes('c', 'a', 'f', 0x8F, 0xAB, 0xB1), utf8("caf\u00e9")),
                // The JDK writes the yen sign as a backslash, which reads back as itself.
                Case.refused("yen sign", "yen\u00a5", EILSEQ, utf8("yen\\"), utf8("yen\u00a5")));
        // No JDK charset for the codeset: Temurin 25 names files in UTF-8 (JDK 17 does not start).
        List<Case> cp1255 = List.of(
                Case.reaches("alef", "nio-\u05d0", utf8("nio-\u05d0"), bytes('n', 'i', 'o', '-', 0xE0)),
                Case.reaches("plain", "plain", utf8("plain")));
        List<Case> armscii8 = List.of(
                Case.reaches("plain", "plain", utf8("plain")),
                Case.reaches("ayb", "nio-\u0561", utf8("nio-\u0561"), bytes('n', 'i', 'o', '-', 0xB3)),
                Case.reaches("e acute", "caf\u00e9", utf8("caf\u00e9"), bytes('c', 'a', 'f', 0xE9)));
        Optional<Path> newest = ChildJvm.newestJdk(22);
        List<Arguments> runs = new ArrayList<>();
        for (Optional<Path> jdk : List.of(Optional.<Path>empty(), newest.isPresent() ? newest : MISSING)) {
            runs.add(Arguments.of(jdk, "C.UTF-8", concatCases(common, utf8)));
            runs.add(Arguments.of(jdk, "C", concatCases(common, c)));
            runs.add(Arguments.of(jdk, "en_US.ISO-8859-1", concatCases(common, latin1)));
            runs.add(Arguments.of(jdk, "zh_CN.GB18030", concatCases(common, gb18030)));
            runs.add(Arguments.of(jdk, "zh_TW.BIG5", concatCases(common, big5)));
            runs.add(Arguments.of(jdk, "ja_JP.EUC-JP", concatCases(common, eucJp)));
        }
        Optional<Path> onlyNewest = newest.isPresent() ? newest : MISSING;
        runs.add(Arguments.of(onlyNewest, "yi_US.CP1255", concatCases(common, cp1255)));
        runs.add(Arguments.of(onlyNewest, "hy_AM.ARMSCII-8", concatCases(common, armscii8)));
        return runs.stream();
    }

    /** Stands for a newer JDK that this machine lacks: its runs are skipped. */
    private static final Optional<Path> MISSING = Optional.of(Path.of("/nonexistent-newer-jdk"));

    /** The child JVM of a run: the suite's own JDK, or the newer one. */
    private static ChildJvm childOn(Optional<Path> jdk) {
        jdk.ifPresent(home -> Assumptions.assumeTrue(Files.isDirectory(home), "no JDK 22 or newer: skipped"));
        ChildJvm child = ChildJvm.create();
        jdk.ifPresent(child::jdk);
        return child;
    }

    private static String jdkName(Optional<Path> jdk) {
        return jdk.map(home -> home.getFileName().toString()).orElse("the suite's JDK");
    }

    private static List<Case> concatCases(List<Case> a, List<Case> b) {
        List<Case> all = new ArrayList<>(a);
        all.addAll(b);
        return all;
    }

    // ---- Files named by bytes, made and read through the shell, so that no Java charset names them.

    private static String octal(byte[] name) {
        StringBuilder out = new StringBuilder();
        for (byte b : name) {
            out.append(String.format("\\%03o", b & 0xFF));
        }
        return out.toString();
    }

    /** A file of mode 0600 at the path of these bytes under base, with its directories. */
    private static void make(Path base, byte[] name) throws Exception {
        Fixtures.run("sh", "-c", "cd \"$1\" && p=$(printf \"$2\") && mkdir -p \"$(dirname \"$p\")\" && : > \"$p\""
                + " && chmod 600 \"$p\"", "sh", base.toString(), octal(name));
    }

    /** The mode of the file at these bytes under base, or "missing". */
    private static String modeOf(Path base, byte[] name) throws Exception {
        return Fixtures.output("sh", "-c", "cd \"$1\" && p=$(printf \"$2\") && { stat -c %a \"$p\" 2>/dev/null"
                + " || echo missing; }", "sh", base.toString(), octal(name)).trim();
    }

    /** The bytes of the link's text, as hexadecimal, or "missing". */
    private static String linkText(Path link) throws Exception {
        if (!Files.isSymbolicLink(link)) {
            return "missing";
        }
        return Fixtures.output("sh", "-c", "readlink -n \"$1\" | od -An -v -tx1 | tr -d ' \\n'", "sh", link.toString());
    }

    private static String hex(byte[] bytes) {
        StringBuilder out = new StringBuilder();
        for (byte b : bytes) {
            out.append(String.format("%02x", b & 0xFF));
        }
        return out.toString();
    }

    /** Every character outside printable ASCII as a \\uXXXX escape, which the probe decodes. */
    private static String escaped(String text) {
        StringBuilder out = new StringBuilder();
        for (char ch : text.toCharArray()) {
            out.append(ch < 0x20 || ch > 0x7E || ch == '\\' ? String.format("\\u%04x", (int) ch) : String.valueOf(ch));
        }
        return out.toString();
    }

    private static final int STEPS = 5;

    @ParameterizedTest(name = "{1} on {0}")
    @MethodSource("locales")
    void everyTextReachesItsOwnFileOrNoneAndNoDecoyIsTouched(Optional<Path> jdk, String locale, List<Case> cases)
            throws Exception {
        List<String> steps = new ArrayList<>();
        List<Path> bases = new ArrayList<>();
        for (int i = 0; i < cases.size(); i++) {
            Case c = cases.get(i);
            String name = "case-" + i + "-";
            Path base = Files.createDirectory(
                    dir.resolve(name + "_".repeat(BASE_LENGTH - dir.toString().length() - 1 - name.length())));
            assertEquals(BASE_LENGTH, base.toString().length());
            bases.add(base);
            for (byte[] decoy : c.decoys()) {
                make(base, decoy);
            }
            if (c.target() != null) {
                make(base, c.target());
            }
            // The path doubles as a link text, which the same rules cover.
            String path = escaped(base + "/" + c.text());
            String link = base.resolve("link").toString();
            if (!steps.isEmpty()) {
                steps.add(";");
            }
            steps.addAll(List.of("getWorldPermissions", path, ";", "setWorldPermissions", path, "7", ";",
                    "getWorldPermissions", path, ";", "createSymLink", link, path, ";",
                    "symlinkDelete", path));
        }
        List<Outcome> outcomes = childOn(jdk).locale(locale).probe(steps.toArray(new String[0])).outcomes();
        assertEquals(STEPS * cases.size(), outcomes.size(), outcomes::toString);

        List<Executable> checks = new ArrayList<>();
        for (int i = 0; i < cases.size(); i++) {
            Case c = cases.get(i);
            Path base = bases.get(i);
            List<Outcome> own = outcomes.subList(STEPS * i, STEPS * (i + 1));
            String where = locale + " on " + jdkName(jdk) + ", " + c.label() + ": ";
            if (c.target() == null) {
                String kind = c.refusal() == ENAMETOOLONG ? FileNotFoundException.class.getName()
                        : ExtendedIOException.class.getName();
                for (Outcome outcome : own) {
                    checks.add(() -> assertEquals(c.refusal(), outcome.errno, where + outcome));
                    checks.add(() -> assertEquals(kind, outcome.exceptionClass, where + outcome));
                }
                checks.add(() -> assertEquals("missing", linkText(base.resolve("link")), where + "a link was made"));
            } else {
                checks.add(() -> assertEquals("0", own.get(0).value, where + own.get(0)));
                checks.add(() -> assertEquals(null, own.get(1).value, where + own.get(1)));
                checks.add(() -> assertEquals("7", own.get(2).value, where + own.get(2)));
                checks.add(() -> assertEquals(hex(concat(utf8(base + "/"), c.target())),
                        linkText(base.resolve("link")), where + "link text"));
                checks.add(() -> assertEquals(null, own.get(4).value, where + own.get(4)));
                checks.add(() -> assertEquals("missing", modeOf(base, c.target()), where + "not removed"));
            }
            for (byte[] decoy : c.decoys()) {
                checks.add(() -> assertEquals("600", modeOf(base, decoy), where + "decoy " + hex(decoy)));
            }
        }
        assertAll(checks);
    }

    static Stream<Arguments> linkTexts() {
        byte[] jisX0212 = bytes('x', 0x8F, 0xB8, 0xA2, '-', 0xC6, 0xFC);
        byte[] alef = bytes('n', 'i', 'o', '-', 0xD7, 0x90, '-', 0xE0);
        Optional<Path> newest = ChildJvm.newestJdk(22);
        Optional<Path> onlyNewest = newest.isPresent() ? newest : MISSING;
        return Stream.of(
                Arguments.of(Optional.<Path>empty(), "ja_JP.EUC-JP", jisX0212),
                Arguments.of(onlyNewest, "ja_JP.EUC-JP", jisX0212),
                Arguments.of(onlyNewest, "yi_US.CP1255", alef),
                Arguments.of(onlyNewest, "hy_AM.ARMSCII-8", bytes('a', 0xD5, 0xA1, 0xB3)));
    }

    /** A link's text reads back as NIO reads the same link, in the same child. */
    @ParameterizedTest(name = "{1} on {0}")
    @MethodSource("linkTexts")
    void linkTextsReadAsNioReadsThem(Optional<Path> jdk, String locale, byte[] text) throws Exception {
        Path link = dir.resolve("link");
        Fixtures.run("sh", "-c", "ln -s \"$(printf \"$2\")\" \"$1\"", "sh", link.toString(), octal(text));
        List<Outcome> outcomes = childOn(jdk).locale(locale)
                .probe("getSymLinkValue", link.toString(), ";", "nio.readSymbolicLink", link.toString()).outcomes();
        assertEquals(2, outcomes.size(), outcomes::toString);
        assertEquals(outcomes.get(1).value, outcomes.get(0).value, () -> locale + " on " + jdkName(jdk));
        assertEquals(hex(text), linkText(link));
    }
}
