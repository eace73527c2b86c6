package com.kel.io.file.tool;

import java.util.ArrayList;
import java.util.List;

/**
 * The mode operand of {@code chmod}: an octal number of at most {@code 7777}, or symbolic
 * clauses separated by commas, each {@code [ugoa]*} followed by one or more actions
 * {@code [-+=]} with permissions {@code [rwxXst]*} or a class to copy, {@code u}, {@code g} or
 * {@code o}: {@code u+x,g-w,o=r}, {@code u+s}, {@code +t}, {@code a=rx}, {@code g=u}.
 *
 * <p>As in {@code chmod}: {@code X} is execute where the file is a directory or already has an
 * execute bit; {@code s} is set-user-ID for {@code u} and set-group-ID for {@code g};
 * {@code t} is the sticky bit, reached by {@code o} or {@code a}; {@code =} clears the classes
 * named, their special bits included, before setting; and a clause that names no class acts on
 * all of them except the bits that the umask holds.
 */
final class ModeOperand {

    private static final int ALL = 07777;
    private static final int READ = 0444;
    private static final int WRITE = 0222;
    private static final int EXECUTE = 0111;

    /** One action: the classes named (0 when none), the operator and what it sets. */
    private static final class Action {
        final int who;
        final char op;
        final int bits;
        final boolean executeIfAny;
        final char copyFrom;

        Action(int who, char op, int bits, boolean executeIfAny, char copyFrom) {
            this.who = who;
            this.op = op;
            this.bits = bits;
            this.executeIfAny = executeIfAny;
            this.copyFrom = copyFrom;
        }
    }

    private final List<Action> actions;

    private ModeOperand(List<Action> actions) {
        this.actions = actions;
    }

    /** Parses a mode operand; an IllegalArgumentException names what is wrong. */
    static ModeOperand parse(String text) {
        if (!text.isEmpty() && text.chars().allMatch(c -> c >= '0' && c <= '7')) {
            int value = 0;
            for (int i = 0; i < text.length(); i++) {
                value = value * 8 + (text.charAt(i) - '0');
                if (value > ALL) {
                    throw new IllegalArgumentException("octal mode above 7777: " + text);
                }
            }
            return new ModeOperand(List.of(new Action(ALL, '=', value, false, '\0')));
        }
        List<Action> actions = new ArrayList<>();
        for (String clause : text.split(",", -1)) {
            parseClause(clause, text, actions);
        }
        return new ModeOperand(actions);
    }

    private static void parseClause(String clause, String text, List<Action> actions) {
        int at = 0;
        int who = 0;
        while (at < clause.length() && "ugoa".indexOf(clause.charAt(at)) >= 0) {
            who |= classBits(clause.charAt(at++));
        }
        if (at == clause.length()) {
            throw new IllegalArgumentException("invalid mode: " + text);
        }
        while (at < clause.length()) {
            char op = clause.charAt(at++);
            if ("+-=".indexOf(op) < 0) {
                throw new IllegalArgumentException("invalid mode: " + text);
            }
            if (at < clause.length() && "ugo".indexOf(clause.charAt(at)) >= 0) {
                actions.add(new Action(who, op, 0, false, clause.charAt(at++)));
                continue;
            }
            int bits = 0;
            boolean executeIfAny = false;
            for (; at < clause.length() && "rwxXst".indexOf(clause.charAt(at)) >= 0; at++) {
                switch (clause.charAt(at)) {
                    case 'r': bits |= READ; break;
                    case 'w': bits |= WRITE; break;
                    case 'x': bits |= EXECUTE; break;
                    case 'X': executeIfAny = true; break;
                    case 's': bits |= Modes.SET_UID | Modes.SET_GID; break;
                    default: bits |= Modes.STICKY; break;
                }
            }
            actions.add(new Action(who, op, bits, executeIfAny, '\0'));
        }
    }

    private static int classBits(char who) {
        switch (who) {
            case 'u': return Modes.SET_UID | 0700;
            case 'g': return Modes.SET_GID | 0070;
            case 'o': return Modes.STICKY | 0007;
            default: return ALL;
        }
    }

    /** Whether the result depends on the file being a directory ({@code X}). */
    boolean needsDirectory() {
        return actions.stream().anyMatch(a -> a.executeIfAny);
    }

    /** Whether the result depends on the umask (a clause that names no class). */
    boolean needsUmask() {
        return actions.stream().anyMatch(a -> a.who == 0);
    }

    /** The mode that the operand makes of {@code mode}. */
    int apply(int mode, boolean directory, int umask) {
        for (Action action : actions) {
            int value = action.bits;
            if (action.copyFrom != '\0') {
                int shift = action.copyFrom == 'u' ? 6 : action.copyFrom == 'g' ? 3 : 0;
                value = ((mode >> shift) & 7) * 0111;
            }
            if (action.executeIfAny && (directory || (mode & EXECUTE) != 0)) {
                value |= EXECUTE;
            }
            value &= action.who != 0 ? action.who : ~umask & ALL;
            switch (action.op) {
                case '=':
                    mode = (mode & (action.who != 0 ? ~action.who : 0)) | value;
                    break;
                case '+':
                    mode |= value;
                    break;
                default:
                    mode &= ~value;
                    break;
            }
        }
        return mode & ALL;
    }
}
