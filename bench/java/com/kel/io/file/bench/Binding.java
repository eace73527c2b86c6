package com.kel.io.file.bench;

/**
 * The natives of {@link com.kel.io.file.UnixVentrix} bound some other way than JNI: the same
 * names, arguments and answers, each making the native's own system calls. A failure raises an
 * {@link java.io.IOException} naming the call and errno.
 */
interface Binding {

    int getUserPermissions(String path) throws Throwable;

    int getGroupPermissions(String path) throws Throwable;

    int getWorldPermissions(String path) throws Throwable;

    int isSetUIDBit(String path) throws Throwable;

    int isSetGIDBit(String path) throws Throwable;

    int isSetStickyBit(String path) throws Throwable;

    void setUserPermissions(String path, int triplet) throws Throwable;

    void setGroupPermissions(String path, int triplet) throws Throwable;

    void setWorldPermissions(String path, int triplet) throws Throwable;

    void setPermissions(String path, int owner, int group, int world) throws Throwable;

    void setUIDBit(String path, int flag) throws Throwable;

    void setGIDBit(String path, int flag) throws Throwable;

    void setStickyBit(String path, int flag) throws Throwable;

    String getFileOwner(String path) throws Throwable;

    String getFileGroup(String path) throws Throwable;

    void setFileOwner(String path, String user) throws Throwable;

    void setFileGroup(String path, String group) throws Throwable;

    int isSymLink(String path) throws Throwable;

    String getSymLinkValue(String path) throws Throwable;

    void createSymLink(String link, String target) throws Throwable;

    void symlinkDelete(String path) throws Throwable;

    String[] getMountedFileSystems() throws Throwable;

    long getFreeSpace(String path) throws Throwable;

    long getFileSystemSize(String path) throws Throwable;

    /**
     * The bindings of {@code java.lang.foreign} (JDK 22 and later), from their own jar: the
     * straightforward one and the fastest one. Both are null on an older JDK or without the jar.
     */
    final class Foreign {
        static final Binding PLAIN;
        static final Binding BEST;
        /** Why there are none, for the report; null when there are. */
        static final String ABSENT;

        static {
            Binding plain = null;
            Binding best = null;
            String absent = null;
            if (Runtime.version().feature() < 22) {
                absent = "JDK " + Runtime.version().feature() + " has no java.lang.foreign";
            } else {
                try {
                    Class<?> bindings = Class.forName("com.kel.io.file.bench.ForeignBindings");
                    plain = (Binding) bindings.getDeclaredMethod("plain").invoke(null);
                    best = (Binding) bindings.getDeclaredMethod("best").invoke(null);
                } catch (ClassNotFoundException e) {
                    absent = "ventrix-bench-ffm.jar is not on the class path";
                } catch (ReflectiveOperationException e) {
                    absent = "the FFM bindings could not be made: " + e.getCause();
                }
            }
            PLAIN = plain;
            BEST = best;
            ABSENT = absent;
        }

        private Foreign() {}
    }
}
