package com.kel.io.file;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.kel.io.file.exception.InvalidGroupException;
import com.kel.io.file.testing.ChildJvm;
import com.kel.io.file.testing.ChildJvm.Outcome;
import com.kel.io.file.testing.Fixtures;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Names in user and group databases that hold records far larger than a lookup's first buffer
 * (a group of thousands of members, one of 1.3 MB, a user with a long comment), listed before the
 * names asked for. The crafted files are bind-mounted over {@code /etc/group} and {@code /etc/passwd} in a
 * child's own mount namespace; the machine's files are never touched.
 */
class LargeDatabaseTest {

    @TempDir Path dir;

    @Test
    void namesListedAfterLargeRecordsResolveBothWays() throws Exception {
        assumeTrue("root".equals(System.getProperty("user.name")), "needs root for a mount namespace");
        Path group = dir.resolve("group");
        Files.write(group, ("root:x:0:\n"
                + "crowd:x:4401:" + members(5000) + "\n"
                + "colossal:x:4404:" + members(120000) + "\n"
                + "wanted:x:4402:\n"
                + "later:x:4403:\n").getBytes(StandardCharsets.UTF_8));
        Path passwd = dir.resolve("passwd");
        Files.write(passwd, ("root:x:0:0:root:/root:/bin/sh\n"
                + "crowd:x:4501:4501:" + "g".repeat(60000) + ":/:/bin/sh\n"
                + "colossal:x:4504:4504:" + "g".repeat(1300000) + ":/:/bin/sh\n"
                + "wanted:x:4502:4502::/:/bin/sh\n").getBytes(StandardCharsets.UTF_8));

        Path wanted = owned("4502:4402");
        Path crowd = owned("4501:4401");
        Path byName = owned("0:0");
        Path later = owned("0:0");
        Path colossal = owned("4504:4404");
        Path untouched = owned("0:0");
        List<Outcome> outcomes = ChildJvm.create()
                .inMountNamespace("mount --bind \"$1\" /etc/group && mount --bind \"$2\" /etc/passwd"
                        + " && getent group wanted >/dev/null && getent passwd wanted >/dev/null",
                        group.toString(), passwd.toString())
                .probe("getFileOwner", wanted.toString(), ";",
                        "getFileGroup", wanted.toString(), ";",
                        "getFileOwner", crowd.toString(), ";",
                        "getFileGroup", crowd.toString(), ";",
                        "setFileGroup", byName.toString(), "wanted", ";",
                        "setFileOwner", byName.toString(), "wanted", ";",
                        "setFileGroup", later.toString(), "later", ";",
                        "setFileOwner", later.toString(), "crowd", ";",
                        "getFileOwner", colossal.toString(), ";",
                        "getFileGroup", colossal.toString(), ";",
                        "setFileGroup", untouched.toString(), "nobody-of-that-name")
                .outcomes();
        assertEquals(11, outcomes.size(), outcomes::toString);
        assertEquals("wanted", outcomes.get(0).value, "a user after ones of 60 KB and 1.3 MB");
        assertEquals("wanted", outcomes.get(1).value, "a group after ones of 5,000 and 120,000 members");
        assertEquals("crowd", outcomes.get(2).value, "a user record of 60 KB has its name");
        assertEquals("crowd", outcomes.get(3).value, "a group record of 60 KB has its name");
        for (int i = 4; i < 8; i++) {
            assertFalse(outcomes.get(i).threw(), outcomes.get(i)::toString);
        }
        assertEquals("colossal", outcomes.get(8).value, "a user record of 1.3 MB has its name");
        assertEquals("colossal", outcomes.get(9).value, "a group record of 1.3 MB has its name");
        assertEquals(InvalidGroupException.class.getName(), outcomes.get(10).exceptionClass,
                "a name that is not there is still unknown");
        assertEquals("4502:4402", ids(byName));
        assertEquals("4501:4403", ids(later));
        assertEquals("0:0", ids(untouched));
    }

    private int fixtures;

    /** A comma-separated list of count member names. */
    private static String members(int count) {
        StringBuilder members = new StringBuilder();
        for (int i = 0; i < count; i++) {
            members.append(i == 0 ? "" : ",").append(String.format("member%06d", i));
        }
        return members.toString();
    }

    /** A new file in dir with the given "uid:gid". */
    private Path owned(String ids) throws IOException {
        Path file = Fixtures.file(dir, "file" + fixtures++, 0644);
        Fixtures.run("chown", ids, file.toString());
        return file;
    }

    /** The "uid:gid" of path. */
    private static String ids(Path path) throws IOException {
        return Fixtures.output("stat", "-c", "%u:%g", path.toString()).trim();
    }
}
