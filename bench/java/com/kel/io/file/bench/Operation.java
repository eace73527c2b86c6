package com.kel.io.file.bench;

/**
 * One row of the benchmark: the same job done by the floor, by the library and by the JDK's NIO.
 *
 * <p>Each variant answers a long: the int result itself, the hash of a string, the length of an
 * array, or 0; the hot loop folds it into a sink, and the verification compares it.
 *
 * @param name the row's name in the table
 * @param query a query answered by one system call, for which the library must keep up with NIO
 * @param floor the floor: a bare JNI method making the same system calls
 * @param library the library's native method
 * @param nio the same job written with {@code java.nio.file} as a Java developer would
 * @param check how the verification compares the three answers
 * @param note what the NIO variant does differently, for the report; may be empty
 * @param reset puts the fixture back before each variant is verified; may be null
 * @param observe what the verification compares after a variant ran, instead of its answer (the
 *     mode a change left, for instance); may be null
 */
record Operation(String name, boolean query, Call floor, Call library, Call nio, Check check, String note,
        Call reset, Call observe) {

    Operation(String name, boolean query, Call floor, Call library, Call nio, Check check, String note) {
        this(name, query, floor, library, nio, check, note, null, null);
    }

    /** One call of one variant. */
    @FunctionalInterface
    interface Call {
        long run() throws Exception;
    }

    /** How the verification compares the answers of the variants. */
    enum Check {
        /** All three answer the same value. */
        SAME,
        /** Floor and library answer the same value; NIO answers in its own terms. */
        FLOOR_AND_LIBRARY,
        /** Nothing to compare (the answer changes between calls, or there is none). */
        NONE
    }

    /** The three variants, in the order of {@link Variant}. */
    Call variant(Variant variant) {
        return switch (variant) {
            case FLOOR -> floor;
            case LIBRARY -> library;
            case NIO -> nio;
        };
    }

    /** The columns of the table. */
    enum Variant {
        FLOOR,
        LIBRARY,
        NIO
    }
}
