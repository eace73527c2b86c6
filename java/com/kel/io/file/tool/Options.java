package com.kel.io.file.tool;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Predicate;

/**
 * The options and operands of one subcommand, read as GNU tools read them: options anywhere
 * among the operands, short ones alone or together ({@code -fs}), long ones by their full name or
 * any unambiguous start of it ({@code --verb}), a value after {@code =} ({@code --output=size});
 * {@code --} ends the options and {@code -} alone is an operand. With {@code POSIXLY_CORRECT}
 * in the environment, as with GNU's getopt, the first operand ends the options.
 */
final class Options {

    /**
     * One option a subcommand knows: its letter ('\0' for none), long name, whether it takes a
     * value, and whether it must have one (then the next argument is the value when none is
     * attached: {@code -c FORMAT}, {@code -cFORMAT}, {@code --format FORMAT}).
     */
    static final class Option {
        final char letter;
        final String name;
        final boolean value;
        final boolean required;

        Option(char letter, String name, boolean value, boolean required) {
            this.letter = letter;
            this.name = name;
            this.value = value;
            this.required = required;
        }
    }

    static Option flag(char letter, String name) {
        return new Option(letter, name, false, false);
    }

    static Option valued(String name) {
        return new Option('\0', name, true, false);
    }

    static Option required(char letter, String name) {
        return new Option(letter, name, true, true);
    }

    /** An argument the parser cannot accept; the message says why, as GNU tools word it. */
    static final class UsageException extends Exception {
        private static final long serialVersionUID = 1L;

        UsageException(String message) {
            super(message);
        }
    }

    private final Map<String, String> given = new HashMap<>();
    /** Every value each option was given, in order (df's {@code -t A -t B}). */
    private final Map<String, List<String>> everyValue = new HashMap<>();
    /** For each option given, the place of its last appearance among the arguments. */
    private final Map<String, Integer> places = new HashMap<>();
    private int optionsRead;
    final List<String> operands = new ArrayList<>();
    /** The operands that looked like options (chmod's {@code -w}), in order; also in {@link #operands}. */
    final List<String> dashed = new ArrayList<>();

    private Options() {}

    /**
     * Reads args against the known. An argument for which {@code operandLike} answers true is an
     * operand even though it starts with '-' (chmod's {@code -w}, {@code -644}).
     */
    static Options parse(String[] args, List<Option> known, Predicate<String> operandLike) throws UsageException {
        Options options = new Options();
        Map<String, Option> byName = new LinkedHashMap<>();
        for (Option option : known) {
            byName.put(option.name, option);
        }
        boolean ended = false;
        // As GNU's getopt: with POSIXLY_CORRECT set, the first operand ends the options.
        boolean posix = System.getenv("POSIXLY_CORRECT") != null;
        for (int at = 0; at < args.length; at++) {
            String arg = args[at];
            if (ended || arg.equals("-") || !arg.startsWith("-")) {
                options.operands.add(arg);
                ended |= posix;
            } else if (operandLike.test(arg)) {
                options.operands.add(arg);
                options.dashed.add(arg);
            } else if (arg.equals("--")) {
                ended = true;
            } else {
                Option needing = arg.startsWith("--") ? options.readLong(arg, byName)
                        : options.readShort(arg, known);
                if (needing != null) {
                    if (++at == args.length) {
                        throw new UsageException(arg.startsWith("--")
                                ? "option '--" + needing.name + "' requires an argument"
                                : "option requires an argument -- '" + needing.letter + "'");
                    }
                    options.give(needing.name, args[at]);
                }
            }
        }
        return options;
    }

    /** Reads a long option; answers it when it still needs its value from the next argument. */
    private Option readLong(String arg, Map<String, Option> byName) throws UsageException {
        String text = arg.substring(2);
        int equals = text.indexOf('=');
        String name = equals < 0 ? text : text.substring(0, equals);
        Option option = byName.get(name);
        if (option == null) {
            List<Option> starting = new ArrayList<>();
            for (Option candidate : byName.values()) {
                if (candidate.name.startsWith(name)) {
                    starting.add(candidate);
                }
            }
            if (starting.size() != 1) {
                throw new UsageException((starting.isEmpty() ? "unrecognized" : "ambiguous") + " option '--" + name + "'");
            }
            option = starting.get(0);
        }
        if (equals >= 0 && !option.value) {
            throw new UsageException("option '--" + option.name + "' doesn't allow an argument");
        }
        if (equals < 0 && option.required) {
            return option;
        }
        give(option.name, equals >= 0 ? Names.tail(arg, equals + 3) : "");
        return null;
    }

    /** Reads short options; answers the last when it still needs its value from the next argument. */
    private Option readShort(String arg, List<Option> known) throws UsageException {
        for (int i = 1; i < arg.length(); i++) {
            char letter = arg.charAt(i);
            Option found = null;
            for (Option option : known) {
                if (option.letter == letter) {
                    found = option;
                }
            }
            if (found == null) {
                throw new UsageException("invalid option -- '" + letter + "'");
            }
            if (found.required) {
                if (i + 1 == arg.length()) {
                    return found;
                }
                give(found.name, Names.tail(arg, i + 1));
                return null;
            }
            give(found.name, "");
        }
        return null;
    }

    private void give(String name, String value) {
        given.put(name, value);
        everyValue.computeIfAbsent(name, key -> new ArrayList<>()).add(value);
        places.put(name, ++optionsRead);
    }

    /** Of the options of these long names, the one given last; null when none was given. */
    String last(String... names) {
        String last = null;
        for (String name : names) {
            if (places.containsKey(name) && (last == null || places.get(name) > places.get(last))) {
                last = name;
            }
        }
        return last;
    }

    /** Whether the option of this long name was given (by its letter or its name). */
    boolean has(String name) {
        return given.containsKey(name);
    }

    /** Every value given to a valued option, in order; empty when it was not given. */
    List<String> values(String name) {
        return everyValue.getOrDefault(name, List.of());
    }

    /** The value given to a valued option, "" when it was given without one, null when not given. */
    String value(String name) {
        return given.get(name);
    }
}
