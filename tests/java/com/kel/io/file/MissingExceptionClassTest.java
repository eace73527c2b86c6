package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Probe;
import java.io.InputStream;
import java.net.URL;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** A JVM whose class path lacks the exception package still gets the message, as java.lang.Exception. */
class MissingExceptionClassTest {

    @TempDir Path classes;

    private void copyClass(Class<?> type) throws Exception {
        copyClass(type.getName());
    }

    private void copyClass(String name) throws Exception {
        String resource = name.replace('.', '/') + ".class";
        URL url = getClass().getClassLoader().getResource(resource);
        Path target = classes.resolve(resource);
        Files.createDirectories(target.getParent());
        try (InputStream in = url.openStream()) {
            Files.copy(in, target);
        }
    }

    @Test
    void fallsBackToJavaLangException() throws Exception {
        copyClass(UnixVentrix.class);
        copyClass(NativeLibraryLoader.class);
        for (String loader : new String[] {"Loader", "BundledCopy", "BundledCopy$Identity", "Platform",
                "MountTable"}) {
            copyClass("com.kel.io.file.loader." + loader);
        }
        copyClass(Probe.class);
        Outcome outcome = ChildJvm.create().classPath(classes.toString())
                .probe("getGroupPermissions", classes.resolve("missing").toString()).outcome();
        assertEquals("java.lang.Exception", outcome.exceptionClass, outcome::toString);
        assertEquals("[ERRNO: 002] MSG: File does not exist on system or the file name was too long. : "
                + "The file referenced by this object does not appear to reside on disk.", outcome.message);
    }
}
