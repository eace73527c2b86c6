/**
 * The failures of the library. Those of {@link com.kel.io.file.UnixFiles} are subclasses of the
 * {@code java.nio.file} exceptions, each a {@link com.kel.io.file.exception.UnixFailure} that
 * carries the system's error number and its name. Those of {@link com.kel.io.file.UnixVentrix}
 * are each a {@link com.kel.io.file.exception.UnixIOException} (an {@link java.io.IOException})
 * whose {@link com.kel.io.file.exception.UnixIOException#getErrno()} answers the system's error
 * number, carried in the message's {@code [ERRNO: nnn]} prefix:
 *
 * <pre>{@code
 * try {
 *     UnixVentrix.setFileOwner("/srv/data", "alice");
 * } catch (InvalidUserException e) {
 *     System.err.println("no user alice");
 * } catch (AccessDeniedException e) {
 *     System.err.println("not allowed: errno " + e.getErrno());
 * }
 * }</pre>
 */
package com.kel.io.file.exception;
