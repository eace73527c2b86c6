package com.kel.io.file;

import java.nio.file.attribute.PosixFilePermission;
import java.util.ArrayList;
import java.util.Collections;
import java.util.EnumSet;
import java.util.List;
import java.util.Set;

/**
 * The twelve mode bits of a file: read, write and execute for its owner, its group and the
 * world, and the set-user-ID, set-group-ID and sticky bits, which
 * {@link PosixFilePermission} cannot say.
 *
 * <p>A mode reads and writes as octal ({@link #fromOctal}, {@link #toOctal}), as {@code ls -l}
 * shows it ({@link #toString}: {@code rwsr-x--T}) and as a set of {@code PosixFilePermission};
 * a chmod operand changes it ({@link #apply}, {@link Change}) by GNU chmod's rules.
 *
 * <pre>{@code
 * UnixMode mode = UnixMode.fromOctal("4755");
 * mode.isSetUserId();            // true
 * mode.toString();               // "rwsr-xr-x"
 * mode.apply("g+w,o-rx", false, UnixMode.of(022)).toOctal();   // "4770"
 * }</pre>
 *
 * @param bits the twelve bits, from 0 to {@code 07777}
 */
public record UnixMode(int bits) {

    /** The set-user-ID bit, {@code 04000}. */
    public static final int SET_USER_ID = 04000;
    /** The set-group-ID bit, {@code 02000}. */
    public static final int SET_GROUP_ID = 02000;
    /** The sticky bit, {@code 01000}. */
    public static final int STICKY = 01000;

    private static final int ALL = 07777;
    private static final int SET_IDS = SET_USER_ID | SET_GROUP_ID;
    private static final int READ = 0444;
    private static final int WRITE = 0222;
    private static final int EXECUTE = 0111;

    /** The permission of each of the nine low bits, bit 8 (owner read) first. */
    private static final PosixFilePermission[] PERMISSIONS = {
        PosixFilePermission.OWNER_READ, PosixFilePermission.OWNER_WRITE, PosixFilePermission.OWNER_EXECUTE,
        PosixFilePermission.GROUP_READ, PosixFilePermission.GROUP_WRITE, PosixFilePermission.GROUP_EXECUTE,
        PosixFilePermission.OTHERS_READ, PosixFilePermission.OTHERS_WRITE, PosixFilePermission.OTHERS_EXECUTE,
    };

    /** Every mode made by {@link #of}, so that a status allocates none. */
    private static final UnixMode[] MODES = new UnixMode[ALL + 1];

    /**
     * A mode of the given bits.
     *
     * <pre>{@code
     * UnixMode mode = new UnixMode(0640);
     * }</pre>
     *
     * @param bits the twelve bits, from 0 to {@code 07777}
     * @throws IllegalArgumentException when bits has a bit outside {@code 07777}
     */
    public UnixMode {
        if ((bits & ~ALL) != 0) {
            throw new IllegalArgumentException("not a mode of twelve bits: 0" + Integer.toOctalString(bits));
        }
    }

    /**
     * The mode of the given bits; the same object for the same bits.
     *
     * <pre>{@code
     * UnixMode mode = UnixMode.of(0755);
     * }</pre>
     *
     * @param bits the twelve bits, from 0 to {@code 07777}
     * @return the mode
     * @throws IllegalArgumentException when bits has a bit outside {@code 07777}
     */
    public static UnixMode of(int bits) {
        if ((bits & ~ALL) != 0) {
            return new UnixMode(bits);
        }
        UnixMode mode = MODES[bits];
        if (mode == null) {
            mode = new UnixMode(bits);
            MODES[bits] = mode;
        }
        return mode;
    }

    /**
     * The mode an octal number gives, as chmod reads one: octal digits only, at most {@code 7777}
     * (leading zeros allowed).
     *
     * <pre>{@code
     * UnixMode.fromOctal("755").bits();    // 0755
     * UnixMode.fromOctal("02750").bits();  // 02750
     * }</pre>
     *
     * @param octal the digits
     * @return the mode
     * @throws IllegalArgumentException when the text is not such a number
     */
    public static UnixMode fromOctal(String octal) {
        int[] end = {0};
        int bits = octal.isEmpty() ? -1 : octalAt(octal, 0, end);
        if (bits < 0 || end[0] != octal.length()) {
            throw invalid(octal);
        }
        return of(bits);
    }

    /**
     * The mode as octal digits without leading zeros, as {@code stat -c %a} shows it.
     *
     * <pre>{@code
     * UnixMode.of(04755).toOctal();   // "4755"
     * UnixMode.of(0640).toOctal();    // "640"
     * }</pre>
     *
     * @return the digits; {@code "0"} for no bit
     */
    public String toOctal() {
        return Integer.toOctalString(bits);
    }

    /**
     * The nine permission places as {@code ls -l} shows them, the special bits in the execute
     * places: {@code s} (set-ID and executable) or {@code S} (set-ID only) for owner and group,
     * {@code t} or {@code T} for the sticky bit.
     *
     * <pre>{@code
     * UnixMode.of(04750).toString();   // "rwsr-x---"
     * UnixMode.of(01744).toString();   // "rwxr--r-T"
     * }</pre>
     *
     * @return nine characters
     */
    @Override
    public String toString() {
        char[] text = new char[9];
        for (int place = 0; place < 9; place++) {
            text[place] = (bits & (0400 >> place)) != 0 ? "rwx".charAt(place % 3) : '-';
        }
        special(text, 2, SET_USER_ID, 's');
        special(text, 5, SET_GROUP_ID, 's');
        special(text, 8, STICKY, 't');
        return new String(text);
    }

    private void special(char[] text, int at, int bit, char letter) {
        if ((bits & bit) != 0) {
            text[at] = text[at] == 'x' ? letter : Character.toUpperCase(letter);
        }
    }

    /**
     * The mode of a set of permissions: their nine bits, no special bit.
     *
     * <pre>{@code
     * UnixMode mode = UnixMode.fromPermissions(PosixFilePermissions.fromString("rwxr-x---"));   // 0750
     * }</pre>
     *
     * @param permissions the permissions
     * @return the mode
     */
    public static UnixMode fromPermissions(Set<PosixFilePermission> permissions) {
        int bits = 0;
        for (int place = 0; place < 9; place++) {
            if (permissions.contains(PERMISSIONS[place])) {
                bits |= 0400 >> place;
            }
        }
        return of(bits);
    }

    /**
     * The nine permission bits as a set of permissions (the special bits have none).
     *
     * <pre>{@code
     * Files.setPosixFilePermissions(path, UnixMode.of(0640).toPermissions());
     * }</pre>
     *
     * @return a new, modifiable set
     */
    public Set<PosixFilePermission> toPermissions() {
        Set<PosixFilePermission> permissions = EnumSet.noneOf(PosixFilePermission.class);
        for (int place = 0; place < 9; place++) {
            if ((bits & (0400 >> place)) != 0) {
                permissions.add(PERMISSIONS[place]);
            }
        }
        return permissions;
    }

    /**
     * Whether the set-user-ID bit is set.
     *
     * <pre>{@code
     * UnixMode.of(04755).isSetUserId();   // true
     * }</pre>
     *
     * @return true when bit {@code 04000} is set
     */
    public boolean isSetUserId() {
        return (bits & SET_USER_ID) != 0;
    }

    /**
     * Whether the set-group-ID bit is set.
     *
     * <pre>{@code
     * UnixMode.of(02755).isSetGroupId();   // true
     * }</pre>
     *
     * @return true when bit {@code 02000} is set
     */
    public boolean isSetGroupId() {
        return (bits & SET_GROUP_ID) != 0;
    }

    /**
     * Whether the sticky bit is set.
     *
     * <pre>{@code
     * UnixMode.of(01777).isSticky();   // true
     * }</pre>
     *
     * @return true when bit {@code 01000} is set
     */
    public boolean isSticky() {
        return (bits & STICKY) != 0;
    }

    /**
     * This mode with the given bits set or cleared.
     *
     * <pre>{@code
     * UnixMode.of(0755).with(UnixMode.SET_GROUP_ID, true);   // 02755
     * UnixMode.of(0644).with(0022, false);                   // 0644 & ~0022: 0644
     * }</pre>
     *
     * @param mask the bits, within {@code 07777}
     * @param set  true to set them, false to clear them
     * @return the new mode
     * @throws IllegalArgumentException when mask has a bit outside {@code 07777}
     */
    public UnixMode with(int mask, boolean set) {
        if ((mask & ~ALL) != 0) {
            throw new IllegalArgumentException("not a mode of twelve bits: 0" + Integer.toOctalString(mask));
        }
        return of(set ? bits | mask : bits & ~mask);
    }

    /**
     * The mode a chmod operand makes of this one, for a file that is or is not a directory
     * (see {@link Change}).
     *
     * <pre>{@code
     * UnixMode.of(0644).apply("u+x,g=u", false, UnixMode.of(022));   // 0774
     * UnixMode.of(02755).apply("750", true, UnixMode.of(022));       // 02750: a directory keeps its set-ID bits
     * }</pre>
     *
     * @param operand   an octal or symbolic mode, as chmod takes it
     * @param directory whether the file is a directory
     * @param umask     the umask, for clauses that name no class ({@code +x}, {@code =r})
     * @return the new mode
     * @throws IllegalArgumentException when operand is not a mode
     */
    public UnixMode apply(String operand, boolean directory, UnixMode umask) {
        return Change.parse(operand).apply(this, directory, umask);
    }

    /** The octal number at text[from..] (at most 7777), its end stored in end[0]; -1 above 7777. */
    private static int octalAt(String text, int from, int[] end) {
        int value = 0;
        int at = from;
        for (; at < text.length() && isOctalDigit(text.charAt(at)); at++) {
            value = value * 8 + (text.charAt(at) - '0');
            if (value > ALL) {
                return -1;
            }
        }
        end[0] = at;
        return value;
    }

    private static boolean isOctalDigit(char c) {
        return c >= '0' && c <= '7';
    }

    private static IllegalArgumentException invalid(String text) {
        return new IllegalArgumentException("invalid mode: '" + text + "'");
    }

    /**
     * A chmod operand, read as GNU chmod reads it: an octal number of at most {@code 7777}, or
     * comma-separated clauses {@code [ugoa]*([-+=]([rwxXst]*|[ugo]))+}, or {@code [-+=]OCTAL}
     * ({@code =755}, {@code +644}, {@code -6000}).
     *
     * <ul>
     *   <li>{@code X} is execute where the file is a directory or already has an execute bit;
     *       {@code s} is set-user-ID with {@code u} and set-group-ID with {@code g}; {@code t} the
     *       sticky bit with {@code o} or {@code a}; {@code u}, {@code g}, {@code o} after the
     *       operator copy that class's bits as they stand.</li>
     *   <li>A clause that names no class acts on every class except the bits the umask holds.</li>
     *   <li>A directory keeps its set-user-ID and set-group-ID bits unless the operand names them:
     *       {@code 755}, {@code =r}, {@code g=rx} keep them; {@code 00755} (five digits or more),
     *       {@code =755}, {@code -6000}, {@code g-s}, {@code u=rwxs} do not.</li>
     * </ul>
     *
     * <pre>{@code
     * UnixMode.Change change = UnixMode.Change.parse("a+rX");
     * UnixMode forFile = change.apply(UnixMode.of(0600), false, UnixMode.of(022));   // 0644
     * UnixMode forDirectory = change.apply(UnixMode.of(0700), true, UnixMode.of(022));   // 0755
     * }</pre>
     */
    public static final class Change {

        /** How an action's value is taken. */
        private enum Kind { ORDINARY, COPY_EXISTING, EXECUTE_IF_ANY }

        /** One action: operator, the classes it affects (0: none named), its value and the bits it mentions. */
        private record Action(char op, Kind kind, int affected, int value, int mentioned) {}

        private final String text;
        private final List<Action> actions;

        private Change(String text, List<Action> actions) {
            this.text = text;
            this.actions = actions;
        }

        /**
         * Reads a chmod operand.
         *
         * <pre>{@code
         * UnixMode.Change change = UnixMode.Change.parse("u=rwx,g=rx,o=");
         * }</pre>
         *
         * @param text the operand
         * @return the change it stands for
         * @throws IllegalArgumentException ({@code invalid mode: 'TEXT'}) when text is not a mode
         */
        public static Change parse(String text) {
            if (!text.isEmpty() && isOctalDigit(text.charAt(0))) {
                int mode = fromOctal(text).bits;
                // Under five digits a directory's set-ID bits stay unless the number sets them.
                int mentioned = text.length() < 5 ? (mode & SET_IDS) | STICKY | 0777 : ALL;
                return new Change(text, List.of(new Action('=', Kind.ORDINARY, ALL, mode, mentioned)));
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
                    at = action(text, at, affected, actions);
                }
                if (at == text.length()) {
                    return new Change(text, Collections.unmodifiableList(actions));
                }
                if (text.charAt(at++) != ',') {
                    throw invalid(text);
                }
            }
        }

        /** Reads the action at text[at] (its operator) into actions; returns where it ends. */
        private static int action(String text, int at, int affected, List<Action> actions) {
            char op = text.charAt(at++);
            Kind kind = Kind.COPY_EXISTING;
            int value = 0;
            int mentioned = 0;
            int actionAffected = affected;
            char next = at < text.length() ? text.charAt(at) : '\0';
            if (isOctalDigit(next)) {
                int[] end = {0};
                value = octalAt(text, at, end);
                at = end[0];
                if (value < 0 || affected != 0 || (at < text.length() && text.charAt(at) != ',')) {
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
                        default: value |= STICKY; break;
                    }
                }
            }
            if (mentioned == 0) {
                mentioned = actionAffected != 0 ? actionAffected & value : value;
            }
            actions.add(new Action(op, kind, actionAffected, value, mentioned));
            return at;
        }

        private static int classBits(char who) {
            switch (who) {
                case 'u': return SET_USER_ID | 0700;
                case 'g': return SET_GROUP_ID | 0070;
                case 'o': return STICKY | 0007;
                default: return ALL;
            }
        }

        /**
         * Whether some clause names no class, so that the result depends on the umask.
         *
         * <pre>{@code
         * UnixMode.Change.parse("+x").usesUmask();    // true
         * UnixMode.Change.parse("a+x").usesUmask();   // false
         * }</pre>
         *
         * @return true when the umask takes part
         */
        public boolean usesUmask() {
            for (Action action : actions) {
                if (action.affected == 0) {
                    return true;
                }
            }
            return false;
        }

        /**
         * The mode this change makes of current, for a file that is or is not a directory.
         *
         * <pre>{@code
         * UnixMode.Change.parse("g+s").apply(UnixMode.of(0755), true, UnixMode.of(022));   // 02755
         * }</pre>
         *
         * @param current   the file's mode now
         * @param directory whether the file is a directory
         * @param umask     the umask, for clauses that name no class
         * @return the new mode
         */
        public UnixMode apply(UnixMode current, boolean directory, UnixMode umask) {
            int result = current.bits;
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
                value &= (action.affected != 0 ? action.affected : ~umask.bits & ALL) & ~omitted;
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
            return of(result & ALL);
        }

        /**
         * The operand as it was given.
         *
         * <pre>{@code
         * UnixMode.Change.parse("u+x").toString();   // "u+x"
         * }</pre>
         *
         * @return the text
         */
        @Override
        public String toString() {
            return text;
        }
    }
}
