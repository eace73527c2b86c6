package com.kel.io.file.testing;

/** The Linux error numbers the tests expect, by their C names. */
public final class Errno {

    private Errno() {}

    public static final int NONE = 0;
    public static final int EPERM = 1;
    public static final int ENOENT = 2;
    public static final int EACCES = 13;
    public static final int EBUSY = 16;
    public static final int EEXIST = 17;
    public static final int ENOTDIR = 20;
    public static final int EISDIR = 21;
    public static final int EINVAL = 22;
    public static final int EROFS = 30;
    public static final int ENAMETOOLONG = 36;
    public static final int ELOOP = 40;
    public static final int EILSEQ = 84;
    public static final int EOPNOTSUPP = 95;

    /** The C name of an error number the tests use, or the number itself. */
    public static String name(int errno) {
        switch (errno) {
            case NONE: return "0";
            case EPERM: return "EPERM";
            case ENOENT: return "ENOENT";
            case EACCES: return "EACCES";
            case EBUSY: return "EBUSY";
            case EEXIST: return "EEXIST";
            case ENOTDIR: return "ENOTDIR";
            case EISDIR: return "EISDIR";
            case EINVAL: return "EINVAL";
            case EROFS: return "EROFS";
            case ENAMETOOLONG: return "ENAMETOOLONG";
            case ELOOP: return "ELOOP";
            case EILSEQ: return "EILSEQ";
            case EOPNOTSUPP: return "EOPNOTSUPP";
            default: return Integer.toString(errno);
        }
    }
}
