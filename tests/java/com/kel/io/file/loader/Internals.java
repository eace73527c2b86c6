package com.kel.io.file.loader;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

/** Calls the loader's package-private helpers of {@code com.kel.io.file}, for table tests. */
final class Internals {

    private Internals() {}

    static Object call(String simpleClassName, String method, Class<?>[] types, Object... args) {
        try {
            Class<?> owner = Class.forName("com.kel.io.file." + simpleClassName);
            Method target = owner.getDeclaredMethod(method, types);
            target.setAccessible(true);
            return target.invoke(null, args);
        } catch (InvocationTargetException e) {
            throw new AssertionError(simpleClassName + "." + method + " threw", e.getCause());
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }
}
