package com.kel.io.file.testing;

import com.kel.io.file.UnixVentrix;
import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Collectors;

/**
 * A call of a {@link UnixVentrix} method that takes a path first, named and with its further
 * arguments fixed: made in this JVM with {@link #on}, or in a child as a {@link Probe} step.
 * Tables of cases can then list calls as data.
 */
public final class Call {

    private final String method;
    private final Object[] arguments;

    private Call(String method, Object[] arguments) {
        this.method = method;
        this.arguments = arguments;
    }

    /** {@code method(path, arguments...)}; arguments are ints or strings. */
    public static Call of(String method, Object... arguments) {
        return new Call(method, arguments.clone());
    }

    public String method() {
        return method;
    }

    /** Calls the method on path (null allowed) and returns its result, unwrapping what it threw. */
    public Object on(String path) throws IOException {
        Method target = find();
        Object[] all = new Object[arguments.length + 1];
        all[0] = path;
        System.arraycopy(arguments, 0, all, 1, arguments.length);
        try {
            return target.invoke(null, all);
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof IOException) {
                throw (IOException) cause;
            }
            if (cause instanceof RuntimeException) {
                throw (RuntimeException) cause;
            }
            throw new AssertionError(cause);
        } catch (IllegalAccessException e) {
            throw new AssertionError(e);
        }
    }

    /** The call as one {@link Probe} step (without the separator). */
    public List<String> step(String path) {
        List<String> step = new ArrayList<>();
        step.add(method);
        step.add(path == null ? "--null" : Probe.escape(path));
        for (Object argument : arguments) {
            step.add(Probe.escape(String.valueOf(argument)));
        }
        return step;
    }

    /** Probe arguments for the given calls, each on its path, separated by {@code ";"}. */
    public static String[] steps(List<Call> calls, List<String> paths) {
        List<String> all = new ArrayList<>();
        for (int i = 0; i < calls.size(); i++) {
            if (i > 0) {
                all.add(";");
            }
            all.addAll(calls.get(i).step(paths.get(i)));
        }
        return all.toArray(new String[0]);
    }

    private Method find() {
        for (Method candidate : UnixVentrix.class.getMethods()) {
            if (candidate.getName().equals(method) && candidate.getParameterCount() == arguments.length + 1) {
                return candidate;
            }
        }
        throw new IllegalArgumentException("no method " + this);
    }

    @Override
    public String toString() {
        return method + "(path" + Arrays.stream(arguments).map(a -> ", " + a).collect(Collectors.joining()) + ")";
    }
}
