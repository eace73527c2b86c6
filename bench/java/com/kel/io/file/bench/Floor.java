package com.kel.io.file.bench;

/**
 * The floor of every native of {@link com.kel.io.file.UnixVentrix}: the same system calls behind
 * a bare JNI method (GetStringUTFChars, the calls, the result), without trace, conversion or
 * exceptions. A failure answers -1 or null. Loaded from the file named by the system property
 * {@value #LIBRARY_PROPERTY}.
 */
final class Floor {

    static final String LIBRARY_PROPERTY = "ventrix.bench.floor";

    static {
        System.load(System.getProperty(LIBRARY_PROPERTY));
    }

    private Floor() {}

    /** GetStringUTFChars and ReleaseStringUTFChars alone: the price of the crossing. */
    static native int crossing(String path);

    static native int getUserPermissions(String path);

    static native int getGroupPermissions(String path);

    static native int getWorldPermissions(String path);

    static native int isSetUIDBit(String path);

    static native int isSetGIDBit(String path);

    static native int isSetStickyBit(String path);

    static native void setUserPermissions(String path, int triplet);

    static native void setGroupPermissions(String path, int triplet);

    static native void setWorldPermissions(String path, int triplet);

    static native void setPermissions(String path, int owner, int group, int world);

    static native void setUIDBit(String path, int flag);

    static native void setGIDBit(String path, int flag);

    static native void setStickyBit(String path, int flag);

    static native String getFileOwner(String path);

    static native String getFileGroup(String path);

    static native void setFileOwner(String path, String user);

    static native void setFileGroup(String path, String group);

    static native int isSymLink(String path);

    static native String getSymLinkValue(String path);

    static native void createSymLink(String link, String target);

    static native void symlinkDelete(String path);

    static native String[] getMountedFileSystems();

    static native long getFreeSpace(String path);

    static native long getFileSystemSize(String path);
}
