package com.kel.io.file.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

class ModeOperandTest {

    private static final boolean FILE = false;
    private static final boolean DIRECTORY = true;

    /** A case, its modes shown in octal. */
    private static Arguments c(String mode, int from, boolean directory, int umask, int expected) {
        return arguments(mode, Integer.toOctalString(from), directory, Integer.toOctalString(umask),
                Integer.toOctalString(expected));
    }

    static Stream<Arguments> modes() {
        return Stream.of(
                // Octal: exactly these twelve bits.
                c("755", 04644, FILE, 022, 0755),
                c("4755", 0, FILE, 022, 04755),
                c("0", 07777, FILE, 022, 0),
                c("00644", 0777, FILE, 0, 0644),
                c("7777", 0, DIRECTORY, 077, 07777),
                // Symbolic, with classes named.
                c("u+x,g-w,o=r", 0664, FILE, 022, 0744),
                c("u+s", 0755, FILE, 022, 04755),
                c("g+s", 0755, FILE, 022, 02755),
                c("o+s", 0755, FILE, 022, 0755),
                c("u-s", 06755, FILE, 022, 02755),
                c("a=rx", 04777, FILE, 022, 0555),
                c("o=r", 01777, DIRECTORY, 022, 0774),
                c("ug=rw", 0, FILE, 022, 0660),
                c("u+r-w+x", 0200, FILE, 022, 0500),
                c("u=", 0755, FILE, 022, 055),
                c("g=u", 0640, FILE, 022, 0660),
                c("go=u", 0700, FILE, 022, 0777),
                c("o+t", 0777, DIRECTORY, 022, 01777),
                c("u+t", 0777, DIRECTORY, 022, 0777),
                c("a-t", 01777, DIRECTORY, 022, 0777),
                c("a+X", 0644, FILE, 022, 0644),
                c("a+X", 0744, FILE, 022, 0755),
                c("a+X", 0644, DIRECTORY, 022, 0755),
                c("u+rwX,go+rX", 0600, DIRECTORY, 0, 0755),
                // No class named: all of them, without the umask's bits.
                c("+t", 0777, DIRECTORY, 022, 01777),
                c("+x", 0644, FILE, 022, 0755),
                c("+w", 0444, FILE, 022, 0644),
                c("+w", 0444, FILE, 0, 0666),
                c("-w", 0666, FILE, 022, 0466),
                c("=r", 04777, FILE, 022, 0444),
                c("+s", 0755, FILE, 022, 06755),
                c("+", 0640, FILE, 022, 0640),
                // A directory keeps its set-ID bits unless the operand names them.
                c("755", 06700, DIRECTORY, 022, 06755),
                c("4755", 02700, DIRECTORY, 022, 06755),
                c("00755", 06700, DIRECTORY, 022, 0755),
                c("=755", 06700, DIRECTORY, 022, 0755),
                c("-6000", 06755, DIRECTORY, 022, 0755),
                c("+644", 0, FILE, 022, 0644),
                c("=r", 06777, DIRECTORY, 022, 06444),
                c("g=rx", 02777, DIRECTORY, 022, 02757),
                c("g-s", 06755, DIRECTORY, 022, 04755),
                c("755", 06700, FILE, 022, 0755));
    }

    @ParameterizedTest(name = "{0} on {1} (directory {2}, umask {3})")
    @MethodSource("modes")
    void computesTheModeAsChmodDoes(String mode, String from, boolean directory, String umask, String expected) {
        int result = ModeOperand.parse(mode).apply(Integer.parseInt(from, 8), directory, Integer.parseInt(umask, 8));
        assertEquals(expected, Integer.toOctalString(result));
    }

    @ParameterizedTest
    @ValueSource(strings = {"", "8", "10000", "777777", "u", "ugo", "u+z", "x+r", "u+r,", ",u+r", "u+r,,g+w",
        "u*x", "u+r g+w", "0x1ff", "u=7", "=755x", "+10000"})
    void refusesWhatIsNoMode(String mode) {
        assertThrows(IllegalArgumentException.class, () -> ModeOperand.parse(mode));
    }

    @Test
    void tellsWhatTheResultDependsOn() {
        assertTrue(ModeOperand.parse("u+x,+w").needsUmask());
        assertFalse(ModeOperand.parse("a+w").needsUmask());
        assertFalse(ModeOperand.parse("644").needsUmask());
    }
}
