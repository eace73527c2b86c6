package com.kel.io.file.testing;

import com.kel.io.file.UnixVentrix;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

/**
 * Every native method of {@link UnixVentrix} that takes a path, as a {@link Call} with arguments
 * that would change a file of mode 0644 owned by 1:8, and the failure table it answers by.
 */
public final class Natives {

    /** One native: its call and its table. */
    public static final class Native {
        public final Call call;
        public final FailureTable table;

        Native(Call call, FailureTable table) {
            this.call = call;
            this.table = table;
        }

        public String name() {
            return call.method();
        }

        @Override
        public String toString() {
            return call.toString();
        }
    }

    private Natives() {}

    /** The 23 natives that take a path, in the class's order; getMountedFileSystems takes none. */
    public static final List<Native> WITH_PATH = List.of(
            new Native(Call.of("getUserPermissions"), FailureTable.STATUS),
            new Native(Call.of("getGroupPermissions"), FailureTable.STATUS),
            new Native(Call.of("getWorldPermissions"), FailureTable.STATUS),
            new Native(Call.of("setUserPermissions", 7), FailureTable.MODE_CHANGE),
            new Native(Call.of("setGroupPermissions", 7), FailureTable.MODE_CHANGE),
            new Native(Call.of("setWorldPermissions", 7), FailureTable.MODE_CHANGE),
            new Native(Call.of("setPermissions", 7, 7, 7), FailureTable.MODE_CHANGE),
            new Native(Call.of("isSetUIDBit"), FailureTable.STATUS),
            new Native(Call.of("isSetGIDBit"), FailureTable.STATUS),
            new Native(Call.of("isSetStickyBit"), FailureTable.STATUS),
            new Native(Call.of("setUIDBit", 1), FailureTable.MODE_CHANGE),
            new Native(Call.of("setGIDBit", 1), FailureTable.MODE_CHANGE),
            new Native(Call.of("setStickyBit", 1), FailureTable.MODE_CHANGE),
            new Native(Call.of("getFileOwner"), FailureTable.STATUS),
            new Native(Call.of("getFileGroup"), FailureTable.STATUS),
            new Native(Call.of("setFileOwner", "0"), FailureTable.OWNER_CHANGE),
            new Native(Call.of("setFileGroup", "0"), FailureTable.OWNER_CHANGE),
            new Native(Call.of("isSymLink"), FailureTable.STATUS),
            new Native(Call.of("getSymLinkValue"), FailureTable.READ_LINK),
            new Native(Call.of("createSymLink", "target"), FailureTable.CREATE_LINK),
            new Native(Call.of("symlinkDelete"), FailureTable.DELETE),
            new Native(Call.of("getFreeSpace"), FailureTable.SPACE),
            new Native(Call.of("getFileSystemSize"), FailureTable.SPACE));

    /** The natives of the given tables. */
    public static List<Native> of(FailureTable... tables) {
        List<Native> chosen = new ArrayList<>();
        for (Native n : WITH_PATH) {
            for (FailureTable table : tables) {
                if (n.table == table) {
                    chosen.add(n);
                }
            }
        }
        return chosen;
    }

    /** What a native raises for a null argument; null where it answers 0 instead (the space queries). */
    public static Failure nullFailure(String method) {
        switch (method) {
            case "getFreeSpace":
            case "getFileSystemSize":
                return null;
            case "setFileOwner":
                return Failure.nullArgument(Messages.NULL_USER);
            case "setFileGroup":
                return Failure.nullArgument(Messages.NULL_GROUP);
            case "createSymLink":
                return Failure.nullArgument(Messages.NULL_LINK);
            default:
                return Failure.nullArgument(Messages.NULL_PATH);
        }
    }

    /** Every native method the class declares, found by reflection. */
    public static List<Method> declared() {
        List<Method> natives = new ArrayList<>();
        for (Method method : UnixVentrix.class.getDeclaredMethods()) {
            if (Modifier.isNative(method.getModifiers())) {
                natives.add(method);
            }
        }
        return natives;
    }
}
