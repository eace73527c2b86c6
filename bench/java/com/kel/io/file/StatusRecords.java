package com.kel.io.file;

/**
 * The benchmark's way to the record UnixFiles.status builds: a floor that fills the status slots
 * itself builds from them the very record the library does (same package, as the record's
 * factory is not public).
 */
public final class StatusRecords {

    private StatusRecords() {}

    /** The status the slots lay out, as the library's own natives fill them. */
    public static UnixStatus of(long[] slots) {
        return UnixStatus.of(slots);
    }
}
