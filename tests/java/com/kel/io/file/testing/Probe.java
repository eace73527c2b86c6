package com.kel.io.file.testing;

import com.kel.io.file.UnixVentrix;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Main class of a child JVM: calls methods of {@link UnixVentrix} by name and prints each
 * outcome as one line that {@link ChildJvm} reads back.
 *
 * <p>Arguments are steps separated by {@code ";"}: a method name and its arguments. An argument
 * {@code --null} stands for null, and {@code \\uXXXX} escapes for any character, so that no
 * text depends on how the child's locale decodes its command line. A few steps use the JDK's
 * own file API, to make fixtures the way the JDK names them: {@code nio.createFile PATH},
 * {@code nio.createDirectory PATH}, {@code nio.exists PATH}, {@code nio.readSymbolicLink PATH}.
 *
 * <p>Outcomes: {@code RESULT <text>}, {@code ELEMENT <text>} per array element after
 * {@code RESULT <length>}, or {@code THROWS <class> <errno> <message>}, texts escaped.
 */
public final class Probe {

    private Probe() {}

    public static void main(String[] args) throws Exception {
        List<String> step = new ArrayList<>();
        for (String arg : args) {
            if (arg.equals(";")) {
                run(step);
                step.clear();
            } else {
                step.add(arg);
            }
        }
        if (!step.isEmpty()) {
            run(step);
        }
        System.out.flush();
    }

    private static void run(List<String> step) throws Exception {
        String name = step.get(0);
        String[] raw = step.subList(1, step.size()).toArray(new String[0]);
        String[] values = Arrays.stream(raw).map(Probe::decode).toArray(String[]::new);
        if (name.startsWith("nio.")) {
            runNio(name, values);
            return;
        }
        Method method = findMethod(name, values.length);
        Class<?>[] types = method.getParameterTypes();
        Object[] arguments = new Object[values.length];
        for (int i = 0; i < values.length; i++) {
            arguments[i] = types[i] == int.class ? Integer.valueOf(values[i]) : values[i];
        }
        try {
            print(method.invoke(null, arguments));
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            System.out.println("THROWS " + cause.getClass().getName() + " " + errnoOf(cause) + " "
                    + escape(String.valueOf(cause.getMessage())));
        }
    }

    private static void runNio(String name, String[] values) throws Exception {
        switch (name) {
            case "nio.createFile":
                Files.createFile(Paths.get(values[0]));
                break;
            case "nio.createDirectory":
                Files.createDirectory(Paths.get(values[0]));
                break;
            case "nio.exists":
                System.out.println("RESULT " + Files.exists(Paths.get(values[0])));
                return;
            case "nio.readSymbolicLink":
                System.out.println("RESULT " + escape(Files.readSymbolicLink(Paths.get(values[0])).toString()));
                return;
            default:
                throw new IllegalArgumentException("unknown step " + name);
        }
        System.out.println("RESULT done");
    }

    private static Method findMethod(String name, int arity) {
        for (Method method : UnixVentrix.class.getMethods()) {
            if (method.getName().equals(name) && method.getParameterCount() == arity) {
                return method;
            }
        }
        throw new IllegalArgumentException("no method " + name + " with " + arity + " arguments");
    }

    private static void print(Object result) {
        if (result instanceof String[]) {
            String[] array = (String[]) result;
            System.out.println("RESULT " + array.length);
            for (String element : array) {
                System.out.println("ELEMENT " + escape(element));
            }
        } else if (result == null) {
            System.out.println("RESULT --null");
        } else {
            System.out.println("RESULT " + escape(result.toString()));
        }
    }

    private static int errnoOf(Throwable thrown) {
        try {
            return (Integer) thrown.getClass().getMethod("getErrno").invoke(thrown);
        } catch (ReflectiveOperationException e) {
            return Integer.MIN_VALUE;
        }
    }

    /** Decodes {@code --null} and {@code \\uXXXX} escapes. */
    static String decode(String text) {
        if (text.equals("--null")) {
            return null;
        }
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '\\' && i + 5 < text.length() && text.charAt(i + 1) == 'u') {
                out.append((char) Integer.parseInt(text.substring(i + 2, i + 6), 16));
                i += 5;
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    /** Escapes every character outside printable ASCII, and the backslash, as {@code \\uXXXX}. */
    static String escape(String text) {
        if (text == null) {
            return "--null";
        }
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c < 0x20 || c > 0x7E || c == '\\') {
                out.append(String.format("\\u%04x", (int) c));
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }
}
