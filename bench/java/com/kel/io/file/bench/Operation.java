package com.kel.io.file.bench;

import java.util.EnumMap;

/**
 * One row of the benchmark: the same job done by each {@link Variant}, built step by step:
 *
 * <pre>
 * Operation.row("isSymLink").loop(Floor.LSTAT, link, "")
 *         .floor(() -> Floor.isSymLink(link)).library(() -> UnixVentrix.isSymLink(link))
 *         .nio("Files.isSymbolicLink(p)", () -> ...).ffm(b -> () -> b.isSymLink(link)).check(Check.SAME)
 * </pre>
 *
 * <p>Each variant answers a long: the int result itself, the hash of a string, the length of an
 * array, or 0; the hot loop folds it into a sink, and the verification compares it.
 */
final class Operation {

    /** The columns of the table, in their order. */
    enum Variant {
        /** The native's system calls repeated in C inside one native call. */
        C_LOOP("C loop"),
        /** A bare JNI method making the native's system calls. */
        FLOOR("JNI floor"),
        /** The library's native. */
        LIBRARY("library"),
        /** The same job written with java.nio.file (or java.io.File) as a Java developer would. */
        NIO("NIO"),
        /** A straightforward java.lang.foreign binding: a confined arena per call. */
        FFM("FFM"),
        /** The fastest java.lang.foreign binding: reused segments, critical downcalls. */
        FFM_BEST("FFM best");

        final String title;

        Variant(String title) {
            this.title = title;
        }
    }

    /** One call of one variant. */
    @FunctionalInterface
    interface Call {
        long run() throws Throwable;
    }

    /** A variant's call made times times, answering a sum of the answers. */
    @FunctionalInterface
    interface Batch {
        long run(int times) throws Throwable;
    }

    /** A binding's call for the row. */
    @FunctionalInterface
    interface Bound {
        Call with(Binding binding);
    }

    /** How the verification compares the answers of the variants (the C loop answers a sum). */
    enum Check {
        /** All answer the same value. */
        SAME,
        /** All but NIO answer the same value; NIO answers in its own terms. */
        NOT_NIO,
        /** Nothing to compare (the answer changes between calls, or there is none). */
        NONE
    }

    private final String name;
    private final EnumMap<Variant, Call> calls = new EnumMap<>(Variant.class);
    private Batch loop;
    private boolean judged = true;
    private Check check = Check.NONE;
    private String note = "";
    private Call reset;
    private Call observe;

    private Operation(String name) {
        this.name = name;
    }

    static Operation row(String name) {
        return new Operation(name);
    }

    /** The C loop of the row: the floor library's job on path and text. */
    Operation loop(int job, String path, String text) {
        loop = times -> Floor.loop(job, path, text, times);
        calls.put(Variant.C_LOOP, () -> Floor.loop(job, path, text, 1));
        return this;
    }

    Operation floor(Call call) {
        calls.put(Variant.FLOOR, call);
        return this;
    }

    Operation library(Call call) {
        calls.put(Variant.LIBRARY, call);
        return this;
    }

    /** The NIO variant and what it does, for the report. */
    Operation nio(String note, Call call) {
        this.note = note;
        calls.put(Variant.NIO, call);
        return this;
    }

    /** Both FFM variants, where this JDK has them. */
    Operation ffm(Bound bound) {
        if (Binding.Foreign.PLAIN != null) calls.put(Variant.FFM, bound.with(Binding.Foreign.PLAIN));
        if (Binding.Foreign.BEST != null) calls.put(Variant.FFM_BEST, bound.with(Binding.Foreign.BEST));
        return this;
    }

    Operation check(Check check) {
        this.check = check;
        return this;
    }

    /** A row for scale: shown, but no target applies to it. */
    Operation forScale(String note) {
        this.note = note;
        judged = false;
        return this;
    }

    /** Puts the fixture back before each variant is verified. */
    Operation reset(Call reset) {
        this.reset = reset;
        return this;
    }

    /** What the verification compares after a variant ran, instead of its answer (the mode a change left). */
    Operation observe(Call observe) {
        this.observe = observe;
        return this;
    }

    String name() {
        return name;
    }

    /** The variant's call, or null when the row has none. */
    Call variant(Variant variant) {
        return calls.get(variant);
    }

    /** The variant's batch of calls. */
    Batch batch(Variant variant) {
        if (variant == Variant.C_LOOP && loop != null) return loop;
        Call call = calls.get(variant);
        return times -> {
            long sum = 0;
            for (int i = 0; i < times; i++) sum += call.run();
            return sum;
        };
    }

    boolean judged() {
        return judged;
    }

    Check check() {
        return check;
    }

    String note() {
        return note;
    }

    Call reset() {
        return reset;
    }

    Call observe() {
        return observe;
    }
}
