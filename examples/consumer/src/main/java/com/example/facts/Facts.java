package com.example.facts;

import com.kel.io.file.NativeLibraryLoader;
import com.kel.io.file.UnixVentrix;
import com.kel.io.file.exception.FileNotFoundException;
import java.io.IOException;

/** Prints the owner, the permissions and the special bits of each file named. */
public final class Facts {

    private Facts() {}

    public static void main(String[] args) throws IOException {
        System.out.println("ventrix " + NativeLibraryLoader.version());
        for (String path : args) {
            try {
                System.out.println(path + ": owner " + UnixVentrix.getFileOwner(path) + ", group "
                        + UnixVentrix.getFileGroup(path) + ", user " + UnixVentrix.getUserPermissions(path)
                        + " group " + UnixVentrix.getGroupPermissions(path) + " world "
                        + UnixVentrix.getWorldPermissions(path) + ", set-user-ID " + UnixVentrix.isSetUIDBit(path));
            } catch (FileNotFoundException e) {
                System.out.println(path + ": no such file (errno " + e.getErrno() + ")");
            }
        }
    }
}
