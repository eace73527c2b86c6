// The floor of the benchmarks: for every native of UnixVentrix, the least a
// JNI method can do to give the same answer.  Each takes its strings with
// GetStringUTFChars, makes the system calls of the library's native (no
// trace, no codepage conversion, no exception: a failure answers -1 or null),
// and returns.  What the library costs beyond these is its own overhead.

#include "com_kel_io_file_bench_Floor.h"

#include <errno.h>
#include <grp.h>
#include <mntent.h>
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

template <typename F>
auto retry(F f) -> decltype(f()) {
    decltype(f()) result;
    do {
        result = f();
    } while (result == -1 && errno == EINTR);
    return result;
}

// The modified UTF-8 of a Java string, released at scope end.
class Utf {
public:
    Utf(JNIEnv *env, jstring string) : env_(env), string_(string), chars_(env->GetStringUTFChars(string, nullptr)) {}
    ~Utf() {
        if (chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
    }
    Utf(const Utf &) = delete;
    Utf &operator=(const Utf &) = delete;
    const char *c_str() const { return chars_; }

private:
    JNIEnv *env_;
    jstring string_;
    const char *chars_;
};

// lstat's st_mode, or -1.
jint mode_of(const char *path) {
    struct stat status;
    if (retry([&] { return lstat(path, &status); }) != 0) return -1;
    return static_cast<jint>(status.st_mode);
}

jint triplet(JNIEnv *env, jstring jpath, int shift) {
    const Utf path(env, jpath);
    const jint mode = mode_of(path.c_str());
    return mode < 0 ? -1 : (mode >> shift) & 7;
}

jint bit(JNIEnv *env, jstring jpath, mode_t which) {
    const Utf path(env, jpath);
    const jint mode = mode_of(path.c_str());
    return mode < 0 ? -1 : ((static_cast<mode_t>(mode) & which) != 0 ? 1 : 0);
}

// lstat, the new mode, chmod unless the path is a link.
template <typename Change>
void change_mode(JNIEnv *env, jstring jpath, Change change) {
    const Utf path(env, jpath);
    struct stat status;
    if (retry([&] { return lstat(path.c_str(), &status); }) != 0) return;
    if (S_ISLNK(status.st_mode)) return;
    const mode_t mode = change(status.st_mode) & 07777;
    retry([&] { return chmod(path.c_str(), mode); });
}

mode_t with_triplet(mode_t mode, jint triplet, int shift) {
    return static_cast<mode_t>((mode & ~(07u << shift)) | ((static_cast<unsigned>(triplet) & 7u) << shift));
}

mode_t with_bit(mode_t mode, jint flag, mode_t which) {
    return flag != 0 ? (mode | which) : (mode & ~which);
}

constexpr size_t SCRATCH_SIZE = 16768;

// The name of an id, or the id as decimal text.
jstring owner_text(JNIEnv *env, jstring jpath, bool group) {
    const Utf path(env, jpath);
    struct stat status;
    if (retry([&] { return lstat(path.c_str(), &status); }) != 0) return nullptr;
    char scratch[SCRATCH_SIZE];
    const char *name = nullptr;
    if (group) {
        struct group record;
        struct group *found = nullptr;
        getgrgid_r(status.st_gid, &record, scratch, sizeof scratch, &found);
        if (found != nullptr) name = found->gr_name;
    } else {
        struct passwd record;
        struct passwd *found = nullptr;
        getpwuid_r(status.st_uid, &record, scratch, sizeof scratch, &found);
        if (found != nullptr) name = found->pw_name;
    }
    char number[16];
    if (name == nullptr) {
        snprintf(number, sizeof number, "%d", static_cast<int>(group ? status.st_gid : status.st_uid));
        name = number;
    }
    return env->NewStringUTF(name);
}

// lstat, the name looked up (or taken as a number), chown.
void change_owner(JNIEnv *env, jstring jpath, jstring jname, bool group) {
    const Utf path(env, jpath);
    const Utf name(env, jname);
    struct stat status;
    if (retry([&] { return lstat(path.c_str(), &status); }) != 0) return;
    uid_t uid = status.st_uid;
    gid_t gid = status.st_gid;
    char scratch[SCRATCH_SIZE];
    if (group) {
        struct group record;
        struct group *found = nullptr;
        getgrnam_r(name.c_str(), &record, scratch, sizeof scratch, &found);
        if (found == nullptr) return;
        gid = found->gr_gid;
    } else {
        struct passwd record;
        struct passwd *found = nullptr;
        getpwnam_r(name.c_str(), &record, scratch, sizeof scratch, &found);
        if (found == nullptr) return;
        uid = found->pw_uid;
    }
    retry([&] { return chown(path.c_str(), uid, gid); });
}

jlong space(JNIEnv *env, jstring jpath, bool free_space) {
    const Utf path(env, jpath);
    struct statfs figures;
    if (retry([&] { return statfs(path.c_str(), &figures); }) != 0) return -1;
    const jlong unit = figures.f_frsize != 0 ? static_cast<jlong>(figures.f_frsize) : static_cast<jlong>(figures.f_bsize);
    if (!free_space) return unit * static_cast<jlong>(figures.f_blocks);
    if (geteuid() == 0 && figures.f_bfree > 0) return unit * static_cast<jlong>(figures.f_bfree);
    if (figures.f_bavail > 0) return unit * static_cast<jlong>(figures.f_bavail);
    return 0;
}

}  // namespace

extern "C" {

// The cost of the crossing alone: a call with a path, its UTF chars taken and
// released, no system call.
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_crossing(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    return static_cast<jint>(path.c_str()[0]);
}

JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_getUserPermissions(JNIEnv *env, jclass, jstring path) {
    return triplet(env, path, 6);
}
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_getGroupPermissions(JNIEnv *env, jclass, jstring path) {
    return triplet(env, path, 3);
}
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_getWorldPermissions(JNIEnv *env, jclass, jstring path) {
    return triplet(env, path, 0);
}

JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_isSetUIDBit(JNIEnv *env, jclass, jstring path) {
    return bit(env, path, S_ISUID);
}
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_isSetGIDBit(JNIEnv *env, jclass, jstring path) {
    return bit(env, path, S_ISGID);
}
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_isSetStickyBit(JNIEnv *env, jclass, jstring path) {
    return bit(env, path, S_ISVTX);
}

JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setUserPermissions(JNIEnv *env, jclass, jstring path,
                                                                          jint t) {
    change_mode(env, path, [&](mode_t m) { return with_triplet(m, t, 6); });
}
JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setGroupPermissions(JNIEnv *env, jclass, jstring path,
                                                                           jint t) {
    change_mode(env, path, [&](mode_t m) { return with_triplet(m, t, 3); });
}
JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setWorldPermissions(JNIEnv *env, jclass, jstring path,
                                                                           jint t) {
    change_mode(env, path, [&](mode_t m) { return with_triplet(m, t, 0); });
}
JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setPermissions(JNIEnv *env, jclass, jstring path, jint u,
                                                                      jint g, jint w) {
    change_mode(env, path, [&](mode_t m) { return with_triplet(with_triplet(with_triplet(m, u, 6), g, 3), w, 0); });
}

JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setUIDBit(JNIEnv *env, jclass, jstring path, jint flag) {
    change_mode(env, path, [&](mode_t m) { return with_bit(m, flag, S_ISUID); });
}
JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setGIDBit(JNIEnv *env, jclass, jstring path, jint flag) {
    change_mode(env, path, [&](mode_t m) { return with_bit(m, flag, S_ISGID); });
}
JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setStickyBit(JNIEnv *env, jclass, jstring path, jint flag) {
    change_mode(env, path, [&](mode_t m) { return with_bit(m, flag, S_ISVTX); });
}

JNIEXPORT jstring JNICALL Java_com_kel_io_file_bench_Floor_getFileOwner(JNIEnv *env, jclass, jstring path) {
    return owner_text(env, path, false);
}
JNIEXPORT jstring JNICALL Java_com_kel_io_file_bench_Floor_getFileGroup(JNIEnv *env, jclass, jstring path) {
    return owner_text(env, path, true);
}
JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setFileOwner(JNIEnv *env, jclass, jstring path,
                                                                    jstring user) {
    change_owner(env, path, user, false);
}
JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_setFileGroup(JNIEnv *env, jclass, jstring path,
                                                                    jstring group) {
    change_owner(env, path, group, true);
}

JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_isSymLink(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    const jint mode = mode_of(path.c_str());
    return mode < 0 ? -1 : (S_ISLNK(static_cast<mode_t>(mode)) ? 1 : 0);
}

JNIEXPORT jstring JNICALL Java_com_kel_io_file_bench_Floor_getSymLinkValue(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    char text[1024];
    const ssize_t length = readlink(path.c_str(), text, sizeof text - 1);
    if (length < 0) return nullptr;
    text[length] = '\0';
    return env->NewStringUTF(text);
}

JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_createSymLink(JNIEnv *env, jclass, jstring jlink,
                                                                     jstring jtarget) {
    const Utf link(env, jlink);
    const Utf target(env, jtarget);
    retry([&] { return symlink(target.c_str(), link.c_str()); });
}

JNIEXPORT void JNICALL Java_com_kel_io_file_bench_Floor_symlinkDelete(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    retry([&] { return unlink(path.c_str()); });
}

// The mount table read whole, then one Java string per mount point.
JNIEXPORT jobjectArray JNICALL Java_com_kel_io_file_bench_Floor_getMountedFileSystems(JNIEnv *env, jclass) {
    constexpr int MAX_ENTRIES = 512;
    static thread_local char pool[64 * 1024];
    int starts[MAX_ENTRIES];
    int count = 0;
    size_t used = 0;
    FILE *table = setmntent("/proc/self/mounts", "r");
    if (table == nullptr) return nullptr;
    struct mntent entry;
    char line[4096];
    while (count < MAX_ENTRIES && getmntent_r(table, &entry, line, sizeof line) != nullptr) {
        const size_t length = strlen(entry.mnt_dir) + 1;
        if (used + length > sizeof pool) break;
        memcpy(pool + used, entry.mnt_dir, length);
        starts[count++] = static_cast<int>(used);
        used += length;
    }
    endmntent(table);
    if (count == 0) return nullptr;
    jclass string_class = env->FindClass("java/lang/String");
    if (string_class == nullptr) return nullptr;
    jobjectArray result = env->NewObjectArray(count, string_class, nullptr);
    env->DeleteLocalRef(string_class);
    if (result == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) {
        jstring element = env->NewStringUTF(pool + starts[i]);
        if (element == nullptr) return nullptr;
        env->SetObjectArrayElement(result, i, element);
        env->DeleteLocalRef(element);
    }
    return result;
}

JNIEXPORT jlong JNICALL Java_com_kel_io_file_bench_Floor_getFreeSpace(JNIEnv *env, jclass, jstring path) {
    return space(env, path, true);
}
JNIEXPORT jlong JNICALL Java_com_kel_io_file_bench_Floor_getFileSystemSize(JNIEnv *env, jclass, jstring path) {
    return space(env, path, false);
}

}  // extern "C"
