package com.kel.io.file;

import com.kel.io.file.exception.UnixFileSystemException;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Optional;

/**
 * The extended attributes of one file, in every namespace the system has ({@code user.},
 * {@code trusted.}, {@code security.}, {@code system.} on Linux), each call one system call on the
 * file's path: nothing is cached, so every answer is the file's at that moment. Made by
 * {@link UnixFiles#extendedAttributes}; with {@link java.nio.file.LinkOption#NOFOLLOW_LINKS} a
 * link's own attributes, else those of the file it names.
 *
 * <p>An attribute's name is bytes, as its value is. Each method takes the name either as those
 * bytes or as a text, which stands for its bytes in the JDK's file-name charset (the charset the
 * JDK names files with); a text that charset cannot write exactly is refused with an
 * {@link IllegalArgumentException}. {@link #names()} answers texts and refuses a file that has a
 * name no text stands for; {@link #nameBytes()} answers every name.
 *
 * <p>Failures are the {@code java.nio.file} exceptions {@link UnixFiles} raises, with the path and
 * the error number: {@link java.nio.file.AccessDeniedException} for EACCES and EPERM (Linux lets
 * {@code user.} attributes only on regular files and directories, so a link or a FIFO answers
 * EPERM; {@code trusted.} ones are root's), and a {@link java.nio.file.FileSystemException} with
 * ENOTSUP where the file system keeps none, ERANGE or E2BIG for a name or value too long, ENOSPC
 * where there is no room left.
 *
 * <pre>{@code
 * UnixExtendedAttributes attributes = UnixFiles.extendedAttributes(Path.of("report.pdf"));
 * attributes.set("user.origin", "https://example.org/".getBytes(StandardCharsets.UTF_8));
 * for (String name : attributes.names()) {
 *     byte[] value = attributes.get(name).orElseThrow();
 * }
 * attributes.remove("user.origin");
 * }</pre>
 */
public final class UnixExtendedAttributes {

    private final Path path;
    private final byte[] bytes;
    private final boolean follow;

    UnixExtendedAttributes(Path path, byte[] bytes, boolean follow) {
        this.path = path;
        this.bytes = bytes;
        this.follow = follow;
    }

    /**
     * The file these are the attributes of, as given.
     *
     * <pre>{@code
     * Path file = UnixFiles.extendedAttributes(Path.of("notes.txt")).path();   // notes.txt
     * }</pre>
     *
     * @return the path
     */
    public Path path() {
        return path;
    }

    /**
     * The name of every attribute of the file the caller may see, as texts in the file-name
     * charset, in the order the system lists them. Linux lists {@code trusted.} attributes to root
     * alone; a POSIX ACL shows as {@code system.posix_acl_access} or {@code _default}.
     *
     * <pre>{@code
     * List<String> names = UnixFiles.extendedAttributes(Path.of("run.sh")).names();
     * // [security.capability, user.mime_type]
     * }</pre>
     *
     * @return the names, an empty list for none
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException}); with
     *     EILSEQ when a name is no text in the file-name charset ({@link #nameBytes()} has it)
     */
    public List<String> names() throws IOException {
        List<byte[]> all = nameBytes();
        List<String> names = new ArrayList<>(all.size());
        for (byte[] name : all) {
            String text = text(name);
            if (text == null) {
                int errno = UnixFailures.errnoNamed("EILSEQ");
                throw new UnixFileSystemException(path.toString(), "the attribute name " + Arrays.toString(name)
                        + " is no text in " + PathBytes.charset().name(), errno, UnixFailures.errnoName(errno));
            }
            names.add(text);
        }
        return Collections.unmodifiableList(names);
    }

    /**
     * The name of every attribute of the file the caller may see, as bytes, in the order the
     * system lists them; each array is the caller's own.
     *
     * <pre>{@code
     * for (byte[] name : UnixFiles.extendedAttributes(file).nameBytes()) {
     *     byte[] value = UnixFiles.extendedAttributes(file).get(name).orElse(new byte[0]);
     * }
     * }</pre>
     *
     * @return the names, without their terminating NULs; an empty list for none
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public List<byte[]> nameBytes() throws IOException {
        int[] failure = new int[1];
        byte[] list = UnixFilesNative.listAttributes(bytes, follow, failure);
        if (list == null) {
            throw UnixFailures.of(failure[0], path.toString());
        }
        return split(list);
    }

    /** The names of a list of NUL-terminated names. */
    static List<byte[]> split(byte[] list) {
        List<byte[]> names = new ArrayList<>();
        int start = 0;
        for (int at = 0; at < list.length; at++) {
            if (list[at] == 0) {
                if (at > start) {
                    names.add(Arrays.copyOfRange(list, start, at));
                }
                start = at + 1;
            }
        }
        return names;
    }

    /**
     * The value of the attribute with this name.
     *
     * <pre>{@code
     * Optional<byte[]> origin = UnixFiles.extendedAttributes(Path.of("report.pdf")).get("user.origin");
     * }</pre>
     *
     * @param name the attribute's name, with its namespace ({@code user.origin})
     * @return its value, or empty when the file has no attribute of that name
     * @throws IllegalArgumentException when the file-name charset cannot write the name exactly
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not read it
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public Optional<byte[]> get(String name) throws IOException {
        return get(bytes(name));
    }

    /**
     * The value of the attribute with this name, the name given as its bytes.
     *
     * <pre>{@code
     * Optional<byte[]> value = attributes.get(new byte[] {'u', 's', 'e', 'r', '.', (byte) 0xFF});
     * }</pre>
     *
     * @param name the attribute's name, without a terminating NUL
     * @return its value, or empty when the file has no attribute of that name
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not read it
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException}); with
     *     EINVAL for a name that holds a NUL
     */
    public Optional<byte[]> get(byte[] name) throws IOException {
        int[] failure = new int[1];
        byte[] value = UnixFilesNative.readAttribute(bytes, name, follow, failure);
        if (value != null) {
            return Optional.of(value);
        }
        if (failure[0] == 0) {
            return Optional.empty();
        }
        throw UnixFailures.of(failure[0], path.toString());
    }

    /**
     * Sets the attribute with this name to the value, making it or replacing its value.
     *
     * <pre>{@code
     * UnixFiles.extendedAttributes(Path.of("photo.jpg")).set("user.rating", new byte[] {'5'});
     * }</pre>
     *
     * @param name  the attribute's name, with its namespace
     * @param value its value, possibly empty
     * @throws IllegalArgumentException when the file-name charset cannot write the name exactly
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not set it
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public void set(String name, byte[] value) throws IOException {
        set(bytes(name), value);
    }

    /**
     * Sets the attribute with this name, given as its bytes, to the value.
     *
     * <pre>{@code
     * attributes.set("user.x".getBytes(StandardCharsets.US_ASCII), new byte[0]);
     * }</pre>
     *
     * @param name  the attribute's name, without a terminating NUL
     * @param value its value, possibly empty
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not set it
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public void set(byte[] name, byte[] value) throws IOException {
        int failure = UnixFilesNative.writeAttribute(bytes, name, value, follow);
        if (failure != 0) {
            throw UnixFailures.of(failure, path.toString());
        }
    }

    /**
     * Removes the attribute with this name.
     *
     * <pre>{@code
     * UnixFiles.extendedAttributes(Path.of("photo.jpg")).remove("user.rating");
     * }</pre>
     *
     * @param name the attribute's name, with its namespace
     * @throws IllegalArgumentException when the file-name charset cannot write the name exactly
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws java.nio.file.AccessDeniedException when the caller may not remove it
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException});
     *     with ENODATA (macOS: ENOATTR) when the file has no attribute of that name
     */
    public void remove(String name) throws IOException {
        remove(bytes(name));
    }

    /**
     * Removes the attribute with this name, given as its bytes.
     *
     * <pre>{@code
     * attributes.remove(new byte[] {'u', 's', 'e', 'r', '.', (byte) 0xFF});
     * }</pre>
     *
     * @param name the attribute's name, without a terminating NUL
     * @throws java.nio.file.NoSuchFileException when the path names nothing
     * @throws IOException for any other failure (a {@link java.nio.file.FileSystemException})
     */
    public void remove(byte[] name) throws IOException {
        int failure = UnixFilesNative.removeAttribute(bytes, name, follow);
        if (failure != 0) {
            throw UnixFailures.of(failure, path.toString());
        }
    }

    /** The bytes of a name's text in the file-name charset; refused where it cannot write them. */
    static byte[] bytes(String name) {
        try {
            ByteBuffer buffer = PathBytes.charset().newEncoder().onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT).encode(CharBuffer.wrap(name));
            return Arrays.copyOf(buffer.array(), buffer.limit());
        } catch (CharacterCodingException e) {
            throw new IllegalArgumentException("the attribute name cannot be written in "
                    + PathBytes.charset().name() + ": " + name, e);
        }
    }

    /** The text that stands for exactly these bytes in the file-name charset; null when none does. */
    static String text(byte[] name) {
        try {
            String text = PathBytes.charset().newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT).decode(ByteBuffer.wrap(name)).toString();
            return Arrays.equals(bytes(text), name) ? text : null;
        } catch (CharacterCodingException | IllegalArgumentException e) {
            return null;
        }
    }
}
