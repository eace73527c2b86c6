package com.kel.io.file.tool;

import java.util.ArrayList;
import java.util.List;

/**
 * The mode operand of {@code chmod}, read and applied as GNU chmod does: an octal number of at
 * most {@code 7777}, or comma-separated clauses {@code [ugoa]*([-+=]([rwxXst]*|[ugo]))+}, or
 * {@code [-+=]OCTAL} ({@code =755}, {@code +644}, {@code -6000}).
 *
 * <ul>
 *   <li>{@code X} is execute where the file is a directory or already has an execute bit;
 *       {@code s} is set-user-ID with {@code u} and set-group-ID with {@code g}; {@code t} the
 *       sticky bit with {@code o} or {@code a}; {@code u}, {@code g}, {@code o} after the operator
 *       copy that class's bits as they stand.</li>
 *   <li>A clause that names no class acts on every class except the bits the umask holds.</li>
 *   <li>A directory keeps its set-user-ID and set-group-ID bits unless the operand names them:
 *       {@code 755}, {@code =r}, {@code g=rx} keep them; {@code 00755} (five digits or more),
 *       {@code =755}, {@code -6000}, {@code g-s}, {@code u=rwxs} do not.</li>
 * </ul>
 */
final class ModeOperand {

    static final int ALL = 07777;
    private static final int SET_IDS = Modes.SET_UID | Modes.SET_GID;
    private static final int READ = 0444;
    private static final int WRITE = 0222;
    private static final int EXECUTE = 0111;

    /** How an action's value is taken. */
    private enum Kind { ORDINARY, COPY_EXISTING, EXECUTE_IF_ANY }

    /** One action: operator, the classes it affects (0: none named), its value and the bits it mentions. */
    private static final class Action {
        final char op;
        final Kind kind;
        final int affected;
        final int value;
        final int mentioned;

        Action(char op, Kind kind, int affected, int value, int mentioned) {
            this.op = op;
            this.kind = kind;
            this.affected = affected;
            this.value = value;
            this.mentioned = mentioned;
        }
    }

    private final List<Action> actions;

    private ModeOperand(List<Action> actions) {
        this.actions = actions;
    }

    /** Parses a mode operand; an IllegalArgumentException when it is not one. */
    static ModeOperand parse(String text) {
        if (!text.isEmpty() && isOctalDigit(text.charAt(0))) {
            int[] end = {0};
            int mode = octal(text, 0, end);
            if (end[0] != text.length()) {
                throw invalid(text);
            }
            // Under five digits a directory's set-ID bits stay unless the number sets them.
            int mentioned = end[0] < 5 ? (mode & SET_IDS) | Modes.STICKY | 0777 : ALL;
            return new ModeOperand(List.of(new Action('=', Kind.ORDINARY, ALL, mode, mentioned)));
        }
        List<Action> actions = new ArrayList<>();
        int at = 0;
        while (true) {
            int affected = 0;
            for (; at < text.length() && "ugoa".indexOf(text.charAt(at)) >= 0; at++) {
                affected |= classBits(text.charAt(at));
            }
            if (at == text.length() || "+-=".indexOf(text.charAt(at)) < 0) {
                throw invalid(text);
            }
            while (at < text.length() && "+-=".indexOf(text.charAt(at)) >= 0) {
                char op = text.charAt(at++);
                Kind kind = Kind.COPY_EXISTING;
                int value = 0;
                int mentioned = 0;
                int actionAffected = affected;
                char next = at < text.length() ? text.charAt(at) : '\0';
                if (isOctalDigit(next)) {
                    int[] end = {0};
                    value = octal(text, at, end);
                    at = end[0];
                    if (affected != 0 || (at < text.length() && text.charAt(at) != ',')) {
                        throw invalid(text);
                    }
                    actionAffected = mentioned = ALL;
                    kind = Kind.ORDINARY;
                } else if (next == 'u' || next == 'g' || next == 'o') {
                    value = next == 'u' ? 0700 : next == 'g' ? 0070 : 0007;
                    at++;
                } else {
                    kind = Kind.ORDINARY;
                    for (; at < text.length() && "rwxXst".indexOf(text.charAt(at)) >= 0; at++) {
                        switch (text.charAt(at)) {
                            case 'r': value |= READ; break;
                            case 'w': value |= WRITE; break;
                            case 'x': value |= EXECUTE; break;
                            case 'X': kind = Kind.EXECUTE_IF_ANY; break;
                            case 's': value |= SET_IDS; break;
                            default: value |= Modes.STICKY; break;
                        }
                    }
                }
                if (mentioned == 0) {
                    mentioned = actionAffected != 0 ? actionAffected & value : value;
                }
                actions.add(new Action(op, kind, actionAffected, value, mentioned));
            }
            if (at == text.length()) {
                return new ModeOperand(actions);
            }
            if (text.charAt(at++) != ',') {
                throw invalid(text);
            }
        }
    }

    private static boolean isOctalDigit(char c) {
        return c >= '0' && c <= '7';
    }

    /** The octal number at text[from..], its end stored in end[0]; invalid above 7777. */
    private static int octal(String text, int from, int[] end) {
        int value = 0;
        int at = from;
        for (; at < text.length() && isOctalDigit(text.charAt(at)); at++) {
            value = value * 8 + (text.charAt(at) - '0');
            if (value > ALL) {
                throw invalid(text);
            }
        }
        end[0] = at;
        return value;
    }

    private static IllegalArgumentException invalid(String text) {
        return new IllegalArgumentException("invalid mode: '" + text + "'");
    }

    private static int classBits(char who) {
        switch (who) {
            case 'u': return Modes.SET_UID | 0700;
            case 'g': return Modes.SET_GID | 0070;
            case 'o': return Modes.STICKY | 0007;
            default: return ALL;
        }
    }

    /** Whether some clause names no class, so that the result depends on the umask. */
    boolean needsUmask() {
        for (Action action : actions) {
            if (action.affected == 0) {
                return true;
            }
        }
        return false;
    }

    /** The mode the operand makes of {@code mode} for a file that is or is not a directory. */
    int apply(int mode, boolean directory, int umask) {
        int result = mode & ALL;
        for (Action action : actions) {
            int omitted = (directory ? SET_IDS : 0) & ~action.mentioned;
            int value = action.value;
            if (action.kind == Kind.COPY_EXISTING) {
                value &= result;
                value |= ((value & READ) != 0 ? READ : 0) | ((value & WRITE) != 0 ? WRITE : 0)
                        | ((value & EXECUTE) != 0 ? EXECUTE : 0);
            } else if (action.kind == Kind.EXECUTE_IF_ANY && (directory || (result & EXECUTE) != 0)) {
                value |= EXECUTE;
            }
            value &= (action.affected != 0 ? action.affected : ~umask & ALL) & ~omitted;
            switch (action.op) {
                case '=':
                    int preserved = (action.affected != 0 ? ~action.affected : 0) | omitted;
                    result = (result & preserved) | value;
                    break;
                case '+':
                    result |= value;
                    break;
                default:
                    result &= ~value;
                    break;
            }
        }
        return result & ALL;
    }
}
