package com.kel.io.file;

import static com.kel.io.file.testing.Errno.EACCES;
import static com.kel.io.file.testing.Errno.EBUSY;
import static com.kel.io.file.testing.Errno.EEXIST;
import static com.kel.io.file.testing.Errno.EINVAL;
import static com.kel.io.file.testing.Errno.EISDIR;
import static com.kel.io.file.testing.Errno.ELOOP;
import static com.kel.io.file.testing.Errno.ENAMETOOLONG;
import static com.kel.io.file.testing.Errno.ENOENT;
import static com.kel.io.file.testing.Errno.ENOTDIR;
import static com.kel.io.file.testing.Errno.EPERM;
import static com.kel.io.file.testing.Errno.EROFS;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kel.io.file.exception.InvalidGroupException;
import com.kel.io.file.exception.InvalidUserException;
import com.kel.io.file.testing.Call;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.Errno;
import com.kel.io.file.testing.Failure;
import com.kel.io.file.testing.FailureRow;
import com.kel.io.file.testing.FailureTable;
import com.kel.io.file.testing.FileTree;
import com.kel.io.file.testing.Fixtures;
import com.kel.io.file.testing.Messages;
import com.kel.io.file.testing.Natives;
import com.kel.io.file.testing.Natives.Native;
import com.kel.io.file.testing.Privileges;
import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;
import org.junit.jupiter.api.io.TempDir;

/**
 * Every errno row of every failure table that Linux produces on demand, provoked for real: as
 * root here, as user 65534 and on a read-only tmpfs in child JVMs. Each row checks the class, the
 * errno and the whole message, and that no file below the fixtures changed.
 */
class FailureMatrixTest {

    @TempDir Path dir;

    /**
     * file (0644, 1:8), dir, a link that points to itself, closed/ (0700) and shut/ (0755) with a
     * file each, open/ (0777) and sticky/ (1777) each with a file of root's; all searchable.
     */
    @BeforeEach
    void fixtures() throws IOException {
        Fixtures.openToAll(dir);
        Path file = Fixtures.file(dir, "file", 0644);
        if (Privileges.isRoot()) {
            Fixtures.run("chown", "1:8", file.toString());
        }
        Fixtures.directory(dir, "dir", 0755);
        Files.createSymbolicLink(dir.resolve("loop"), Path.of("loop"));
        Fixtures.file(Fixtures.directory(dir, "closed", 0700), "file", 0644);
        Fixtures.file(Fixtures.directory(dir, "shut", 0755), "file", 0644);
        Fixtures.file(Fixtures.directory(dir, "open", 0777), "roots", 0644);
        Fixtures.file(Fixtures.directory(dir, "sticky", 01777), "roots", 0644);
    }

    /** Names that fail to resolve, for every native: the not-found rows, and the loop. */
    private static final Map<String, Integer> UNRESOLVED = orderedMap(
            "missing", ENOENT,                      // for a new link, a name it may take
            "missing/below", ENOENT,
            "file/below", ENOTDIR,
            "n".repeat(300), ENAMETOOLONG,          // a name the system finds too long
            "n/".repeat(600), ENAMETOOLONG,         // a path the library refuses: over 1023 bytes
            "loop/below", ELOOP);

    static List<FailureRow> rowsAsCaller() {
        List<FailureRow> rows = new ArrayList<>();
        for (Map.Entry<String, Integer> name : UNRESOLVED.entrySet()) {
            for (Native n : Natives.WITH_PATH) {
                if (n.table == FailureTable.CREATE_LINK && name.getKey().equals("missing")) {
                    continue;
                }
                rows.add(FailureRow.of(n.call, name.getKey(), n.table.ofResolution(name.getValue())));
            }
        }
        Native getSymLinkValue = only(FailureTable.READ_LINK);
        rows.add(FailureRow.of(getSymLinkValue.call, "file", FailureTable.READ_LINK.of(EINVAL)));
        rows.add(FailureRow.of(getSymLinkValue.call, "dir", FailureTable.READ_LINK.of(EINVAL)));
        rows.add(FailureRow.of(only(FailureTable.DELETE).call, "dir", FailureTable.DELETE.of(EISDIR)));
        // Names and numbers that no user or group has: errno 0, no chown.
        rows.add(FailureRow.of(Call.of("setFileOwner", "no-such-user-here"), "file",
                Failure.of(InvalidUserException.class, 0, Messages.NO_SUCH_USER)));
        rows.add(FailureRow.of(Call.of("setFileOwner", "2147483648"), "file",
                Failure.of(InvalidUserException.class, 0, Messages.BAD_UID)));
        rows.add(FailureRow.of(Call.of("setFileGroup", "no-such-group-here"), "file",
                Failure.of(InvalidGroupException.class, 0, Messages.BAD_GID)));
        rows.add(FailureRow.of(Call.of("setFileGroup", "2147483648"), "file",
                Failure.of(InvalidGroupException.class, 0, Messages.BAD_GID)));
        return rows;
    }

    @TestFactory
    Stream<DynamicTest> asTheCaller() {
        return rowsAsCaller().stream().map(row -> DynamicTest.dynamicTest(row.toString(), () -> {
            if (row.call.method().startsWith("setFile") && !Privileges.isRoot()) {
                Privileges.assumeRoot("the fixture file given to 1:8");
            }
            row.assertInThisJvm(dir);
        }));
    }

    @Test
    void anExistingNameIsNoFailureForANewLinkAndStaysAsItWas() throws Exception {
        for (String name : List.of("file", "dir", "loop", "closed")) {
            assertEquals(null, FailureTable.CREATE_LINK.of(EEXIST));
            FileTree before = FileTree.of(dir);
            UnixVentrix.createSymLink(dir.resolve(name).toString(), "target");
            assertEquals("", before.changesSince(), name);
        }
    }

    static List<FailureRow> rowsAsNobody() {
        List<FailureRow> rows = new ArrayList<>();
        // A directory the caller may not search: every native, at its first system call.
        for (Native n : Natives.WITH_PATH) {
            rows.add(FailureRow.of(n.call, "closed/file", n.table.ofResolution(EACCES)));
        }
        // A directory the caller may not write.
        rows.add(FailureRow.of(only(FailureTable.CREATE_LINK).call, "shut/new", FailureTable.CREATE_LINK.of(EACCES)));
        rows.add(FailureRow.of(only(FailureTable.DELETE).call, "shut/file", FailureTable.DELETE.of(EACCES)));
        // Another user's file: neither its mode nor its owner, nor its entry in a sticky directory.
        for (Native n : Natives.of(FailureTable.MODE_CHANGE, FailureTable.OWNER_CHANGE)) {
            rows.add(FailureRow.of(n.call, "open/roots", n.table.of(EPERM)));
        }
        rows.add(FailureRow.of(only(FailureTable.DELETE).call, "sticky/roots", FailureTable.DELETE.of(EPERM)));
        return rows;
    }

    @Test
    void asAnUnprivilegedUser() {
        FailureRow.assertInChild(ChildJvm.create().asNobody(), dir, rowsAsNobody());
    }

    static List<FailureRow> rowsOnAReadOnlyFileSystem() {
        List<FailureRow> rows = new ArrayList<>();
        for (Native n : Natives.of(FailureTable.MODE_CHANGE, FailureTable.OWNER_CHANGE, FailureTable.DELETE)) {
            rows.add(FailureRow.of(n.call, "ro/file", n.table.of(EROFS)));
        }
        rows.add(FailureRow.of(only(FailureTable.CREATE_LINK).call, "ro/new", FailureTable.CREATE_LINK.of(EROFS)));
        return rows;
    }

    @Test
    void onAReadOnlyFileSystem() throws Exception {
        Path mount = Files.createDirectory(dir.resolve("ro"));
        FailureRow.assertInChild(ChildJvm.create().inReadOnlyTmpfs(mount, "touch \"$D/file\" && chmod 644 \"$D/file\""),
                dir, rowsOnAReadOnlyFileSystem());
    }

    @Test
    void aMountPointCannotBeRemoved() throws Exception {
        Fixtures.file(dir, "busy", 0644);
        FailureRow.assertInChild(
                ChildJvm.create().inMountNamespace(dir, "mount --bind \"$D/file\" \"$D/busy\""), dir,
                List.of(FailureRow.of(only(FailureTable.DELETE).call, "busy", FailureTable.DELETE.of(EBUSY))));
    }

    @Test
    void theMatrixCoversEveryNativeWithAPath() {
        assertEquals(Natives.declared().size() - 1, Natives.WITH_PATH.size());
        int asCaller = rowsAsCaller().size();
        int asNobody = rowsAsNobody().size();
        int readOnly = rowsOnAReadOnlyFileSystem().size();
        Map<String, Integer> perErrno = new TreeMap<>();
        for (List<FailureRow> rows : List.of(rowsAsCaller(), rowsAsNobody(), rowsOnAReadOnlyFileSystem())) {
            for (FailureRow row : rows) {
                perErrno.merge(Errno.name(row.failure.errno()), 1, Integer::sum);
            }
        }
        perErrno.merge("EBUSY", 1, Integer::sum);
        System.out.println("reliability: failure matrix: " + (asCaller + asNobody + readOnly + 1) + " rows ("
                + asCaller + " as the caller, " + asNobody + " as user 65534, " + readOnly
                + " on a read-only tmpfs, 1 in a mount namespace); by errno " + perErrno);
        for (Native n : Natives.WITH_PATH) {
            assertTrue(rowsAsCaller().stream().anyMatch(r -> r.call == n.call), n::toString);
            assertTrue(rowsAsNobody().stream().anyMatch(r -> r.call == n.call), n::toString);
        }
    }

    // ---- null in every argument -----------------------------------------------------------------

    /**
     * Calls every native of the class, found by reflection, with null in each string argument in
     * turn and in all of them at once, the other arguments naming a real file and values that would
     * change it.
     */
    @Test
    void nullInAnyArgumentOfAnyNativeRaisesItsRowAndChangesNothing() throws Exception {
        String file = dir.resolve("file").toString();
        List<Method> natives = Natives.declared();
        assertEquals(24, natives.size(), natives::toString);
        int calls = 0;
        for (Method method : natives) {
            Class<?>[] types = method.getParameterTypes();
            List<Object[]> argumentLists = new ArrayList<>();
            List<Integer> strings = new ArrayList<>();
            for (int i = 0; i < types.length; i++) {
                if (types[i] == String.class) {
                    strings.add(i);
                }
            }
            for (int nulled : strings) {
                argumentLists.add(arguments(types, file, List.of(nulled)));
            }
            if (strings.size() > 1) {
                argumentLists.add(arguments(types, file, strings));
            }
            if (strings.isEmpty()) {
                assertNotNull(method.invoke(null), method::toString);
                continue;
            }
            for (Object[] arguments : argumentLists) {
                String context = method.getName() + java.util.Arrays.toString(arguments);
                Failure expected = Natives.nullFailure(method.getName());
                FileTree before = FileTree.of(dir);
                calls++;
                if (expected == null) {
                    assertEquals(0L, method.invoke(null, arguments), context);
                } else {
                    expected.assertRaisedBy(() -> {
                        try {
                            method.invoke(null, arguments);
                        } catch (InvocationTargetException e) {
                            throw e.getCause();
                        }
                    }, context);
                }
                assertEquals("", before.changesSince(), context);
            }
        }
        System.out.println("reliability: null sweep: " + natives.size() + " natives, " + calls + " calls with null");
    }

    private static Object[] arguments(Class<?>[] types, String file, List<Integer> nulled) {
        Object[] arguments = new Object[types.length];
        for (int i = 0; i < types.length; i++) {
            if (types[i] == int.class) {
                arguments[i] = 7;
            } else if (nulled.contains(i)) {
                arguments[i] = null;
            } else {
                arguments[i] = i == 0 ? file : "1";
            }
        }
        return arguments;
    }

    private static Native only(FailureTable table) {
        List<Native> natives = Natives.of(table);
        assertEquals(1, natives.size(), table::toString);
        return natives.get(0);
    }

    private static Map<String, Integer> orderedMap(Object... pairs) {
        Map<String, Integer> map = new java.util.LinkedHashMap<>();
        for (int i = 0; i < pairs.length; i += 2) {
            map.put((String) pairs[i], (Integer) pairs[i + 1]);
        }
        return map;
    }
}
