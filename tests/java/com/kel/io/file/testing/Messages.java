package com.kel.io.file.testing;

import com.kel.io.file.exception.AccessDeniedException;
import com.kel.io.file.exception.ExtendedIOException;
import com.kel.io.file.exception.FileNotFoundException;
import com.kel.io.file.exception.InvalidGroupException;
import com.kel.io.file.exception.InvalidUserException;
import com.kel.io.file.exception.NotSupportedException;
import java.util.Map;

/**
 * The texts the library composes its messages from: the standard text of each exception class,
 * and each method's own texts, as the failure tables give them.
 */
public final class Messages {

    private Messages() {}

    // ---- Standard texts of the exception classes ------------------------------------------------

    private static final Map<String, String> STANDARD = Map.of(
            AccessDeniedException.class.getName(),
            "The current user does not have sufficient authority to perform the requested operation.",
            FileNotFoundException.class.getName(),
            "The file referenced by this object does not appear to reside on disk.",
            ExtendedIOException.class.getName(),
            "An unknown File IO error has occurred.  Please consult up the ERRNO value for your OS.",
            InvalidUserException.class.getName(),
            "A file was attempted to be assigned to an invalid user.",
            InvalidGroupException.class.getName(),
            "A file was attempted to be assigned to an invalid group.",
            NotSupportedException.class.getName(),
            "The filesystem operation attempted is not supported by the underlying operating-system file-system.",
            "java.lang.OutOfMemoryError",
            "The operating system refused to allocate any more memory to the current process.  Please free up "
                    + "or add memory to the system.");

    /** The standard text of the class named. */
    public static String standard(String className) {
        String text = STANDARD.get(className);
        if (text == null) {
            throw new IllegalArgumentException("no standard text for " + className);
        }
        return text;
    }

    /** The whole message the library composes: errno prefix, own text, separator, standard text. */
    public static String composed(String className, int errno, String own) {
        return String.format("[ERRNO: %03d] MSG: %s : %s", errno, own, standard(className));
    }

    // ---- A null argument ------------------------------------------------------------------------

    public static final String NULL_PATH = "filename passed in was NULL.";
    public static final String NULL_USER = "filename or username passed in was NULL.";
    public static final String NULL_GROUP = "filename or groupname passed in was NULL.";
    public static final String NULL_LINK = "filename to link to, and/or from, passed in was NULL.";

    // ---- The status step (every query and change of a mode, the owner queries, isSymLink) -------

    public static final String QUERY_DENIED = "Could not query file for information.  Permission denied.";
    public static final String NOT_FOUND = "File does not exist on system or the file name was too long.";
    public static final String UNKNOWN = "Unknown system error occured.";

    // ---- Mode changes ---------------------------------------------------------------------------

    public static final String CHANGE_DENIED = "Could not access file for permissions change.  Permission denied.";

    // ---- Owner and group ------------------------------------------------------------------------

    public static final String CHOWN_DENIED = "Could not change ownership of file.  Permission denied.";
    public static final String NO_SUCH_USER =
            "The username passed down does not appear to exist on the system.  Cannot re-assign.";
    public static final String BAD_UID = "Problems retrieving UID information.  The string was an invalid UID, "
            + "and it couldn't be mapped to a username either.";
    public static final String BAD_GID = "Problems retrieving GID information.  The string was an invalid GID, "
            + "and it couldn't be mapped to a groupname, either.";

    // ---- Symbolic links -------------------------------------------------------------------------

    public static final String SYSTEM_ERROR = "System error occured.";
    public static final String CREATE_DENIED = "Could not create the link.  Permission denied.";
    public static final String REMOVE_DENIED = "Could not access symlink for removal.  Permission denied.";
    public static final String LINK_NOT_FOUND = "Symlink does not exist on system or the symlink name was too long.";

    // ---- File systems ---------------------------------------------------------------------------

    public static final String SPACE_DENIED =
            "Could not access denoted path for space determination.  Permission denied.";
    public static final String SPACE_NOT_FOUND = "The path does not exist on the system or the path was too long.";
    public static final String SPACE_UNEXPECTED = "An unexpected OS error occurred while performing the operation.  "
            + "Please refer to the system errno table for specifics.";
    public static final String MOUNT_LIST_FAILED = "There was a problem with querying the OS for mount entries.  "
            + "A list could not be determined.  IO error.";
}
