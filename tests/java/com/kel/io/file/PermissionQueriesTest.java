package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.testing.Fixtures;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class PermissionQueriesTest {

    @TempDir Path dir;

    @Test
    void readsTheTripletOfEachClass() throws Exception {
        Path file = Fixtures.file(dir, "file", 0640);
        assertEquals(6, UnixVentrix.getUserPermissions(file.toString()));
        assertEquals(4, UnixVentrix.getGroupPermissions(file.toString()));
        assertEquals(0, UnixVentrix.getWorldPermissions(file.toString()));
    }

    @Test
    void nullPathRaisesExtendedIoError() {
        ExtendedIOException e = assertThrows(ExtendedIOException.class, () -> UnixVentrix.getUserPermissions(null));
        assertEquals(0, e.getErrno());
    }
}
