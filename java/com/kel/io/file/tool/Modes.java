package com.kel.io.file.tool;

/** Text forms of permission triplets. */
final class Modes {

    private Modes() {}

    /** A triplet (4 read, 2 write, 1 execute) as {@code ls} shows it, for example {@code r-x}. */
    static String rwx(int triplet) {
        return new String(new char[] {
            (triplet & 4) != 0 ? 'r' : '-', (triplet & 2) != 0 ? 'w' : '-', (triplet & 1) != 0 ? 'x' : '-'
        });
    }
}
