/**
 * Unix permission bits, set-ID and sticky bits, owner and group, symbolic links and mounted
 * file systems, through {@link com.kel.io.file.UnixVentrix}; the native library it calls is
 * found and loaded by {@link com.kel.io.file.NativeLibraryLoader}.
 *
 * <p>For example, to give a script's owner the right to run it when its group may read it:
 * <pre>{@code
 * if ((UnixVentrix.getGroupPermissions("run.sh") & 4) != 0) {
 *     UnixVentrix.setUserPermissions("run.sh", 4 | 2 | 1);
 * }
 * }</pre>
 */
package com.kel.io.file;
