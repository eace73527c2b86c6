package com.kel.io.file.tool;

/** What one run of the {@code ventrix} command printed and returned. */
final class CommandRun {

    final int status;
    final String out;
    final String err;

    CommandRun(String... args) {
        Console console = new Console();
        status = console.run(args);
        out = console.out();
        err = console.err();
    }

    @Override
    public String toString() {
        return "status " + status + "\n--- out\n" + out + "--- err\n" + err;
    }
}
