/*
 * Loads a release library with the system's dynamic linker (dlopen, as a
 * JVM does) and calls a few of its exported functions: the musl libraries
 * are otherwise tested only as objects linked into a static program.
 *   load_library LIBRARY [MOUNT_POINT]
 * MOUNT_POINT, when given, must be among the mount points the library lists.
 */
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>

static int failures;

static void check(int ok, const char *what) {
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: load_library LIBRARY [MOUNT_POINT]\n");
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("FAILED: dlopen: %s\n", dlerror());
        return 1;
    }
    int (*is_flag_set)(mode_t, int) = (int (*)(mode_t, int))dlsym(library, "Ventrix_isFlagSet");
    char **(*get_mount_list)(int *) = (char **(*)(int *))dlsym(library, "UnixVentrix_getMountList");
    void (*free_mount_list)(char **) = (void (*)(char **))dlsym(library, "UnixVentrix_freeMountList");
    int64_t (*file_system_size)(const char *, int *, int *) =
        (int64_t(*)(const char *, int *, int *))dlsym(library, "UnixVentrix_getFileSystemSize");
    check(is_flag_set && get_mount_list && free_mount_list && file_system_size && dlsym(library, "JNI_OnLoad"),
          "the exported names resolve");
    if (failures != 0) return 1;

    check(is_flag_set(0755, 0700) == 1 && is_flag_set(0755, 0020) == 0, "Ventrix_isFlagSet");

    int kind = -1;
    char **list = get_mount_list(&kind);
    int has_root = 0, has_wanted = argc < 3;
    for (char **entry = list; entry != NULL && *entry != NULL; ++entry) {
        if (strcmp(*entry, "/") == 0) has_root = 1;
        if (argc >= 3 && strcmp(*entry, argv[2]) == 0) has_wanted = 1;
    }
    check(list != NULL && kind == 0 && has_root, "the mount list holds /");
    check(has_wanted, "the mount list holds the mount point given, decoded");
    free_mount_list(list);

    int error_kind = -1, error_number = -1;
    check(file_system_size("/", &error_kind, &error_number) > 0 && error_kind == 0 && error_number == 0,
          "the size of the root file system");
    check(file_system_size("/no/such/path", &error_kind, &error_number) == 0 && error_kind == 2 &&
              error_number == ENOENT,
          "a missing path: kind 2, ENOENT");

    dlclose(library);
    return failures == 0 ? 0 : 1;
}
