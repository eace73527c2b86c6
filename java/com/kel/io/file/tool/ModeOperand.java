package com.kel.io.file.tool;

import com.kel.io.file.UnixMode;

/**
 * The mode operand of {@code chmod}: {@link UnixMode.Change}, which reads and applies it as GNU
 * chmod does, in the int form of modes the command works with.
 */
final class ModeOperand {

    static final int ALL = 07777;

    private final UnixMode.Change change;

    private ModeOperand(UnixMode.Change change) {
        this.change = change;
    }

    /** Parses a mode operand; an IllegalArgumentException ({@code invalid mode: 'TEXT'}) when it is not one. */
    static ModeOperand parse(String text) {
        return new ModeOperand(UnixMode.Change.parse(text));
    }

    /** Whether some clause names no class, so that the result depends on the umask. */
    boolean needsUmask() {
        return change.usesUmask();
    }

    /** The mode the operand makes of {@code mode} for a file that is or is not a directory. */
    int apply(int mode, boolean directory, int umask) {
        return change.apply(UnixMode.of(mode & ALL), directory, UnixMode.of(umask & ALL)).bits();
    }
}
