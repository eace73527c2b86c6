package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Fixtures;
import java.io.ByteArrayOutputStream;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** How paths cross from Java into the file system, in the locales that behave differently. */
class TextCrossingTest {

    @TempDir Path dir;

    /** An existing file whose absolute path is exactly {@code length} bytes long. */
    private Path fileWithPathLength(int length) throws Exception {
        Path parent = dir;
        while (length - parent.toString().length() - 1 > 250) {
            parent = Files.createDirectory(parent.resolve("d".repeat(200)));
        }
        return Fixtures.file(parent, "f".repeat(length - parent.toString().length() - 1), 0640);
    }

    @Test
    void pathOf1023BytesWorks() throws Exception {
        Path file = fileWithPathLength(1023);
        assertEquals(1023, file.toString().length());
        assertEquals(6, UnixVentrix.getUserPermissions(file.toString()));
    }

    @Test
    void pathLongerThan1023BytesIsRefusedNotCut() throws Exception {
        // Cut to 1023 bytes this path would name an existing file: the library must not act on it.
        Path file = fileWithPathLength(1023);
        String longer = file.toString() + "x";
        FileNotFoundException e =
                assertThrows(FileNotFoundException.class, () -> UnixVentrix.getGroupPermissions(longer));
        assertEquals(36, e.getErrno());  // ENAMETOOLONG
        assertTrue(e.getMessage().startsWith(
                "[ERRNO: 036] MSG: File does not exist on system or the file name was too long. : "), e.getMessage());
        // Also when the excess lies in characters that take more bytes than chars.
        String accented = file.toString().substring(0, 1022) + "\u00e9";
        assertThrows(FileNotFoundException.class, () -> UnixVentrix.getGroupPermissions(accented));
    }

    @Test
    void supplementaryCharactersReachTheFileSystemAsTheJdkNamesThem() throws Exception {
        Path file = Fixtures.file(dir, "smile-\uD83D\uDE00", 0640);  // created through NIO
        assertEquals(4, UnixVentrix.getGroupPermissions(file.toString()));
        // One 4-byte sequence on disk, not two 3-byte surrogate halves.
        assertEquals("736d696c652df09f98800a", Fixtures.output("sh", "-c",
                "cd '" + dir + "' && ls | od -An -tx1 | tr -d ' \\n'"));
    }

    @Test
    void latin1LocaleUsesTheLocaleBytes() throws Exception {
        String name = dir.resolve("caf\u00e9").toString();
        String escaped = dir.resolve("caf\\u00e9").toString();
        List<Outcome> outcomes = ChildJvm.create().locale("en_US.ISO-8859-1")
                .probe("nio.createFile", escaped, ";", "getUserPermissions", escaped).outcomes();
        assertEquals("done", outcomes.get(0).value, outcomes::toString);
        assertEquals(false, outcomes.get(1).threw(), outcomes::toString);
        // On disk the name is the single byte 0xE9, as the JDK wrote it.
        assertEquals(" 63 61 66 e9", Fixtures.output("sh", "-c",
                "cd '" + dir + "' && ls | od -An -tx1 | head -1").replace("\n", "").replace(" 0a", ""));
        assertEquals(false, Files.exists(Path.of(name)));  // not the UTF-8 name
    }

    @Test
    void cLocaleFallsBackToUtf8BytesForTextItCannotConvert() throws Exception {
        Path file = Fixtures.file(dir, "caf\u00e9", 0604);  // UTF-8 bytes on disk
        Outcome outcome = ChildJvm.create().locale("C")
                .probe("getWorldPermissions", dir.resolve("caf\\u00e9").toString()).outcome();
        assertEquals("4", outcome.value, outcome::toString);
        Outcome plain = ChildJvm.create().locale("C")
                .probe("getWorldPermissions", Fixtures.file(dir, "plain", 0605).toString()).outcome();
        assertEquals("5", plain.value, plain::toString);
        assertTrue(Files.exists(file));
    }

    // ---- Texts from the system come back whole -----------------------------------------------

    /** A link of these raw bytes (octal escapes for printf) in dir. */
    private Path linkOfBytes(String name, String octalText) throws Exception {
        Path link = dir.resolve(name);
        Fixtures.run("sh", "-c", "ln -s \"$(printf \"$2\")\" \"$1\"", "sh", link.toString(), octalText);
        return link;
    }

    @Test
    void linkTextsOfUpTo4095BytesComeBackWholeInEveryLocale() throws Exception {
        // 4095 bytes each, the longest text Linux stores; converted back, longer than 1023.
        Path ascii = linkOfBytes("ascii", "a".repeat(4094) + "z");
        Path latin1 = linkOfBytes("latin1", "\\351".repeat(4095));                    // e acute
        Path gb18030 = linkOfBytes("gb18030", "\\326\\320".repeat(2047) + "z");     // U+4E2D
        Path utf8 = linkOfBytes("utf8", "\\303\\251".repeat(2047) + "z");            // e acute
        String[][] expected = {
            {"C.UTF-8", ascii.toString(), "a".repeat(4094) + "z"},
            {"C.UTF-8", utf8.toString(), "\u00e9".repeat(2047) + "z"},
            {"C", ascii.toString(), "a".repeat(4094) + "z"},
            {"C", utf8.toString(), "\u00e9".repeat(2047) + "z"},
            {"en_US.ISO-8859-1", latin1.toString(), "\u00e9".repeat(4095)},
            {"zh_CN.GB18030", gb18030.toString(), "\u4e2d".repeat(2047) + "z"},
        };
        for (String[] c : expected) {
            Outcome outcome = ChildJvm.create().locale(c[0]).probe("getSymLinkValue", c[1]).outcome();
            assertEquals(c[2], outcome.value, () -> c[0] + " " + c[1] + ": " + outcome);
        }
    }

    @Test
    void gb18030TextsNameTheFileNioNamesInTheSameJvm() throws Exception {
        // Characters whose bytes differ between glibc's table and the JDK's, or between the
        // JDK's 2000 and 2022 mappings: a file NIO makes in the child is the file the library
        // reaches in that child, on each JDK the suite runs on.
        String[] characters = {"\\u9fb4", "\\ue81e", "\\ud840\\udc87", "\\ue816", "\\ufe10", "\\ue78d"};
        List<String> steps = new java.util.ArrayList<>();
        for (String character : characters) {
            String path = dir.resolve("n-" + character).toString();
            steps.addAll(List.of("nio.createFile", path, ";", "setWorldPermissions", path, "5", ";",
                    "getWorldPermissions", path, ";"));
        }
        List<Outcome> outcomes = ChildJvm.create().locale("zh_CN.GB18030").probe(steps.toArray(new String[0]))
                .outcomes();
        for (int i = 0; i < characters.length; i++) {
            Outcome read = outcomes.get(3 * i + 2);
            assertEquals("5", read.value, characters[i] + ": " + outcomes);
        }
        try (var names = Files.list(dir)) {
            assertEquals(characters.length, names.count());
        }
    }

    /** The bytes of an octal text for printf, as the test's own code sees them. */
    private static byte[] bytesOf(String octalText) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (String part : octalText.split("\\\\")) {
            if (!part.isEmpty()) {
                out.write(Integer.parseInt(part, 8));
            }
        }
        return out.toByteArray();
    }

    @Test
    void linkTextsTheCodesetCannotDecodeComeBackAsTheJdkReadsThem() throws Exception {
        // Each as NIO names it in that locale: new String(bytes, the JVM's file-name charset).
        String[][] cases = {
            // Not GB18030: read as UTF-8 it would be "\u20ac", which GB18030 writes as A2 E3.
            {"zh_CN.GB18030", "GB18030", "\\342\\202\\254"},
            {"zh_CN.GB18030", "GB18030", "\\376\\121"},                    // FE 51: U+E816 to the JDK
            {"zh_TW.BIG5", "Big5", "\\242\\101"},                          // U+FF0F
            {"zh_TW.BIG5", "Big5", "\\342\\202\\254"},
            {"en_US.ISO-8859-1", "ISO-8859-1", "\\342\\202\\254"},
            {"C.UTF-8", "UTF-8", "\\342\\202A\\355\\240\\200"},       // a cut sequence, a surrogate half
        };
        int i = 0;
        for (String[] c : cases) {
            Path link = linkOfBytes("undecodable-" + i++, c[2]);
            String expected = new String(bytesOf(c[2].replace("A", "\\101")), Charset.forName(c[1]));
            Outcome outcome = ChildJvm.create().locale(c[0]).probe("getSymLinkValue", link.toString()).outcome();
            assertEquals(expected, outcome.value, () -> c[0] + " " + c[2] + ": " + outcome);
        }
    }

    @Test
    void mountPointsLongerThan1023BytesComeBackWhole() throws Exception {
        assumeTrue(Fixtures.output("id", "-u").trim().equals("0"), "mounting needs root");
        Path deep = dir;
        while (deep.toString().length() < 1500) {
            deep = deep.resolve("m".repeat(200));
        }
        Files.createDirectories(deep);
        String mountPoint = deep.toString();
        Outcome outcome = ChildJvm.create()
                .inMountNamespace(deep, "mount -t tmpfs -o size=1m tmpfs \"$D\"")
                .probe("getMountedFileSystems").outcome();
        assertTrue(outcome.elements.contains(mountPoint), () -> "no " + mountPoint.length() + "-byte mount point in "
                + outcome.elements);
    }
}

