// The floors of the benchmarks, for every native of UnixVentrix:
//
//  - the JNI floor: the least a JNI method can do to give the same answer.
//    It takes its strings the cheapest way JNI offers (GetStringUTFRegion
//    into its own stack buffer), makes exactly the system calls of the
//    library's native (no trace, no codeset conversion, no exception: a
//    failure answers -1 or null) and returns its result with NewStringUTF.
//    What the library costs beyond it is the library's own code;
//  - the C loop: the same system calls made `times` times in one native,
//    the strings taken once, so that only the calls themselves are paid.
//
// The crossing natives measure the JNI string functions alone, for scale.

#include "com_kel_io_file_bench_Floor.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <langinfo.h>
#include <mntent.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The mode change that does not follow a link, as the library makes it:
// fchmodat2 (Linux 6.6; 452 on x86-64 and aarch64), fchmodat without it.
#if defined(SYS_fchmodat2)
#define FLOOR_SYS_FCHMODAT2 SYS_fchmodat2
#elif defined(__linux__) && ((defined(__x86_64__) && !defined(__ILP32__)) || defined(__aarch64__))
#define FLOOR_SYS_FCHMODAT2 452
#endif

namespace {

template <typename F>
auto retry(F f) -> decltype(f()) {
    decltype(f()) result;
    do {
        result = f();
    } while (result == -1 && errno == EINTR);
    return result;
}

constexpr size_t TEXT_SIZE = 1024;

// The modified UTF-8 of a Java string in a stack buffer: no allocation, one
// pass.  Up to 341 UTF-16 units fit whatever they hold (three bytes each at
// most); only a longer string pays for asking its UTF-8 length.  HotSpot
// terminates the region it writes.  A string that does not fit is empty.
class Utf {
public:
    Utf(JNIEnv *env, jstring string) {
        text_[0] = '\0';
        const jsize length = env->GetStringLength(string);
        if (length > static_cast<jsize>((TEXT_SIZE - 1) / 3) &&
            env->GetStringUTFLength(string) > static_cast<jsize>(TEXT_SIZE - 1)) {
            return;
        }
        env->GetStringUTFRegion(string, 0, length, text_);
    }
    Utf(const Utf &) = delete;
    Utf &operator=(const Utf &) = delete;
    const char *c_str() const { return text_; }

private:
    char text_[TEXT_SIZE];
};

// The GetStringUTFChars form, for the crossing row that shows its price.
class UtfChars {
public:
    UtfChars(JNIEnv *env, jstring string) : env_(env), string_(string), chars_(env->GetStringUTFChars(string, nullptr)) {}
    ~UtfChars() {
        if (chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
    }
    UtfChars(const UtfChars &) = delete;
    UtfChars &operator=(const UtfChars &) = delete;
    const char *c_str() const { return chars_ != nullptr ? chars_ : ""; }

private:
    JNIEnv *env_;
    jstring string_;
    const char *chars_;
};

// ---- The system calls of each native, shared by both floors -------------------

// lstat's st_mode, or -1.
jint mode_of(const char *path) {
    struct stat status;
    if (retry([&] { return lstat(path, &status); }) != 0) return -1;
    return static_cast<jint>(status.st_mode);
}

int change_mode_nofollow(const char *path, mode_t mode) {
#if defined(FLOOR_SYS_FCHMODAT2)
    const long result =
        retry([&] { return syscall(FLOOR_SYS_FCHMODAT2, AT_FDCWD, path, mode, AT_SYMLINK_NOFOLLOW); });
    if (result == 0 || errno != ENOSYS) return static_cast<int>(result);
#endif
    return retry([&] { return fchmodat(AT_FDCWD, path, mode, AT_SYMLINK_NOFOLLOW); });
}

// lstat, the new mode, the change unless the path is a link.
template <typename Change>
int change_mode(const char *path, Change change) {
    struct stat status;
    if (retry([&] { return lstat(path, &status); }) != 0) return -1;
    if (S_ISLNK(status.st_mode)) return 0;
    return change_mode_nofollow(path, change(status.st_mode) & 07777);
}

mode_t with_triplet(mode_t mode, jint triplet, int shift) {
    return static_cast<mode_t>((mode & ~(07u << shift)) | ((static_cast<unsigned>(triplet) & 7u) << shift));
}

mode_t with_bit(mode_t mode, jint flag, mode_t which) { return flag != 0 ? (mode | which) : (mode & ~which); }

// The scratch the reentrant lookups write into, as large as the library's.
constexpr size_t SCRATCH_SIZE = 16768;

// lstat and the name of the owner or group (the id as decimal text when the
// database has none) in number; null when the path cannot be read.
const char *owner_name(const char *path, bool group, char (&scratch)[SCRATCH_SIZE], char (&number)[16]) {
    struct stat status;
    if (retry([&] { return lstat(path, &status); }) != 0) return nullptr;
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
    if (name != nullptr) return name;
    snprintf(number, sizeof number, "%d", static_cast<int>(group ? status.st_gid : status.st_uid));
    return number;
}

// lstat, the name looked up, chown.
int change_owner(const char *path, const char *name, bool group) {
    struct stat status;
    if (retry([&] { return lstat(path, &status); }) != 0) return -1;
    uid_t uid = status.st_uid;
    gid_t gid = status.st_gid;
    char scratch[SCRATCH_SIZE];
    if (group) {
        struct group record;
        struct group *found = nullptr;
        getgrnam_r(name, &record, scratch, sizeof scratch, &found);
        if (found == nullptr) return -1;
        gid = found->gr_gid;
    } else {
        struct passwd record;
        struct passwd *found = nullptr;
        getpwnam_r(name, &record, scratch, sizeof scratch, &found);
        if (found == nullptr) return -1;
        uid = found->pw_uid;
    }
    return retry([&] { return chown(path, uid, gid); });
}

// statfs, and geteuid only when free and available counts differ: the
// superuser may also fill the blocks held back from others.
jlong space(const char *path, bool free_space) {
    struct statfs figures;
    if (retry([&] { return statfs(path, &figures); }) != 0) return -1;
    const jlong unit = figures.f_frsize != 0 ? static_cast<jlong>(figures.f_frsize) : static_cast<jlong>(figures.f_bsize);
    if (!free_space) return unit * static_cast<jlong>(figures.f_blocks);
    if (figures.f_bfree != figures.f_bavail && geteuid() == 0 && figures.f_bfree > 0) {
        return unit * static_cast<jlong>(figures.f_bfree);
    }
    return unit * static_cast<jlong>(figures.f_bavail);
}

// The mount table read whole into one heap block of the call's own, doubled
// as often as it needs (a /proc file tells no size beforehand), then split in
// place: each record's mount point (/proc/self/mountinfo's fifth field, the
// text between its fourth and fifth blank, the table the library reads)
// NUL-terminated where it stands, its four escapes decoded.
// Nothing is kept between calls, as the library keeps nothing.
class MountPoints {
public:
    MountPoints() {
        const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        size_t capacity = 64 * 1024;
        text_ = static_cast<char *>(malloc(capacity));
        for (;;) {
            if (size_ == capacity) {
                capacity *= 2;
                text_ = static_cast<char *>(realloc(text_, capacity));
            }
            const ssize_t n = retry([&] { return read(fd, text_ + size_, capacity - size_); });
            if (n <= 0) break;
            size_ += static_cast<size_t>(n);
        }
        close(fd);
        for (const char *p = text_; (p = static_cast<const char *>(memchr(p, '\n', text_ + size_ - p))); ++p) ++count_;
    }
    ~MountPoints() { free(text_); }
    MountPoints(const MountPoints &) = delete;
    MountPoints &operator=(const MountPoints &) = delete;

    int count() const { return count_; }

    // Calls each(mount point) for every record, in order.
    template <typename Each>
    void for_each(Each each) {
        char *line = text_;
        char *const end = text_ + size_;
        while (line < end) {
            char *newline = static_cast<char *>(memchr(line, '\n', end - line));
            if (newline == nullptr) newline = end;
            char *start = line;
            for (int blanks = 0; blanks < 4 && start < newline; ++blanks) {
                char *blank = static_cast<char *>(memchr(start, ' ', newline - start));
                start = blank != nullptr ? blank + 1 : newline;
            }
            char *stop = static_cast<char *>(memchr(start, ' ', newline - start));
            if (stop == nullptr) stop = newline;
            *decode(start, stop) = '\0';
            each(start);
            line = newline + 1;
        }
    }

private:
    // Decodes \040, \011, \012 and \134 in [start, stop); answers the new end.
    static char *decode(char *start, char *stop) {
        char *out = start;
        for (char *in = start; in < stop;) {
            if (*in == '\\' && stop - in >= 4 && in[1] >= '0' && in[1] <= '3' && in[2] >= '0' && in[2] <= '7' &&
                in[3] >= '0' && in[3] <= '7') {
                *out++ = static_cast<char>((in[1] - '0') * 64 + (in[2] - '0') * 8 + (in[3] - '0'));
                in += 4;
            } else {
                *out++ = *in++;
            }
        }
        return out;
    }

    char *text_ = nullptr;
    size_t size_ = 0;
    int count_ = 0;
};

// ---- The JNI floor ----------------------------------------------------------------

jint triplet(JNIEnv *env, jstring jpath, int shift) {
    const Utf path(env, jpath);
    const jint mode = mode_of(path.c_str());
    return mode < 0 ? -1 : (mode >> shift) & 7;
}

// The floor of a path of any characters in any locale: the string's
// modified UTF-8 into the stack, its surrogate pairs made 4-byte sequences
// where it holds any, and, in a codeset other than UTF-8, one iconv call with
// a converter the thread opened once and keeps (reset before each text).
// No check that the text survived: this is the least a call can do.
class LocaleText {
public:
    LocaleText(JNIEnv *env, jstring string) {
        native_[0] = '\0';
        text_ = native_;
        const jsize units = env->GetStringLength(string);
        if (units > static_cast<jsize>(TEXT_SIZE - 1)) return;
        env->GetStringUTFRegion(string, 0, units, modified_);
        size_t length = strlen(modified_);
        if (memchr(modified_, 0xED, length) != nullptr) length = standard_in_place(modified_, length);
        const char *codeset = nl_langinfo(CODESET);
        if (strcmp(codeset, "UTF-8") == 0) {
            text_ = modified_;
            return;
        }
        thread_local const iconv_t converter = iconv_open(codeset, "UTF-8");
        if (converter == reinterpret_cast<iconv_t>(-1)) return;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char *in = modified_;
        size_t in_left = length + 1;
        char *out = native_;
        size_t out_left = sizeof native_;
        if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) native_[0] = '\0';
    }
    LocaleText(const LocaleText &) = delete;
    LocaleText &operator=(const LocaleText &) = delete;
    const char *c_str() const { return text_; }

private:
    static size_t standard_in_place(char *text, size_t length) {
        auto *p = reinterpret_cast<unsigned char *>(text);
        size_t read = 0;
        size_t written = 0;
        while (read < length) {
            if (read + 6 <= length && p[read] == 0xED && (p[read + 1] & 0xF0) == 0xA0 && p[read + 3] == 0xED &&
                (p[read + 4] & 0xF0) == 0xB0) {
                const unsigned high = ((p[read + 1] & 0x0Fu) << 6) | (p[read + 2] & 0x3Fu);
                const unsigned low = ((p[read + 4] & 0x0Fu) << 6) | (p[read + 5] & 0x3Fu);
                const unsigned code = 0x10000u + ((high << 10) | low);
                p[written++] = static_cast<unsigned char>(0xF0 | (code >> 18));
                p[written++] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
                p[written++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
                p[written++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
                read += 6;
            } else {
                p[written++] = p[read++];
            }
        }
        p[written] = '\0';
        return written;
    }

    const char *text_;
    char modified_[3 * (TEXT_SIZE - 1) + 1];
    char native_[TEXT_SIZE];
};

jint bit(JNIEnv *env, jstring jpath, mode_t which) {
    const Utf path(env, jpath);
    const jint mode = mode_of(path.c_str());
    return mode < 0 ? -1 : ((static_cast<mode_t>(mode) & which) != 0 ? 1 : 0);
}

template <typename Change>
void change_mode(JNIEnv *env, jstring jpath, Change change) {
    const Utf path(env, jpath);
    change_mode(path.c_str(), change);
}

jstring owner_text(JNIEnv *env, jstring jpath, bool group) {
    const Utf path(env, jpath);
    char scratch[SCRATCH_SIZE];
    char number[16];
    const char *name = owner_name(path.c_str(), group, scratch, number);
    return name != nullptr ? env->NewStringUTF(name) : nullptr;
}

void change_owner(JNIEnv *env, jstring jpath, jstring jname, bool group) {
    const Utf path(env, jpath);
    const Utf name(env, jname);
    change_owner(path.c_str(), name.c_str(), group);
}

// ---- The status of UnixFiles -----------------------------------------------------------

// The slots of the library's status (its platform/status.hpp), filled from one
// statx as the library fills them; answers the inode, or -1.
constexpr int STATUS_SLOTS = 25;

// statx's attribute bits, and the library's bit for each (its
// platform/status.hpp), which UnixStatus reads.
constexpr struct {
    unsigned long long statx_bit;
    jlong attribute;
} ATTRIBUTES[] = {
    {0x00000004, 1 << 3}, {0x00000010, 1 << 0}, {0x00000020, 1 << 1}, {0x00000040, 1 << 2}, {0x00000800, 1 << 4},
    {0x00001000, 1 << 5}, {0x00002000, 1 << 6}, {0x00100000, 1 << 7}, {0x00200000, 1 << 8},
};

jlong attributes_of(unsigned long long statx_bits) {
    jlong attributes = 0;
    for (const auto &row : ATTRIBUTES) {
        if ((statx_bits & row.statx_bit) != 0) attributes |= row.attribute;
    }
    return attributes;
}

jlong status_slots(const char *path, jlong (&slots)[STATUS_SLOTS]) {
    struct statx s;
    if (retry([&] {
            return static_cast<int>(syscall(SYS_statx, AT_FDCWD, path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                            STATX_BASIC_STATS | STATX_BTIME, &s));
        }) != 0) {
        return -1;
    }
    const jlong filled[STATUS_SLOTS] = {
        s.stx_mask, s.stx_mode, s.stx_nlink, s.stx_uid, s.stx_gid, static_cast<jlong>(s.stx_ino),
        static_cast<jlong>(makedev(s.stx_dev_major, s.stx_dev_minor)), s.stx_dev_major, s.stx_dev_minor,
        static_cast<jlong>(makedev(s.stx_rdev_major, s.stx_rdev_minor)), s.stx_rdev_major, s.stx_rdev_minor,
        static_cast<jlong>(s.stx_size), static_cast<jlong>(s.stx_blocks), s.stx_blksize,
        s.stx_atime.tv_sec, s.stx_atime.tv_nsec, s.stx_mtime.tv_sec, s.stx_mtime.tv_nsec,
        s.stx_ctime.tv_sec, s.stx_ctime.tv_nsec, s.stx_btime.tv_sec, s.stx_btime.tv_nsec,
        attributes_of(s.stx_attributes & s.stx_attributes_mask), attributes_of(s.stx_attributes_mask),
    };
    memcpy(slots, filled, sizeof filled);
    return static_cast<jlong>(s.stx_ino);
}

// ---- The C loop ---------------------------------------------------------------------

// What the loop repeats; the numbers are Floor.java's.
enum Job : jint {
    JOB_LSTAT = 0,
    JOB_LSTAT_CHMOD = 1,
    JOB_LSTAT_GETPWUID = 2,
    JOB_LSTAT_GETGRGID = 3,
    JOB_LSTAT_GETPWNAM_CHOWN = 4,
    JOB_LSTAT_GETGRNAM_CHOWN = 5,
    JOB_READLINK = 6,
    JOB_SYMLINK_UNLINK = 7,
    JOB_MOUNT_TABLE = 8,
    JOB_STATFS_FREE = 9,
    JOB_STATFS_TOTAL = 10,
    JOB_STATX = 11,
};

// Runs the job's calls times times on path and text; answers a sum of their
// results (so that nothing is left out), or -1 for an unknown job.
jlong repeat(jint job, const char *path, const char *text, jint times) {
    jlong sum = 0;
    switch (job) {
    case JOB_LSTAT:
        for (jint i = 0; i < times; ++i) sum += mode_of(path);
        return sum;
    case JOB_LSTAT_CHMOD:
        for (jint i = 0; i < times; ++i) sum += change_mode(path, [](mode_t m) { return m; });
        return sum;
    case JOB_LSTAT_GETPWUID:
    case JOB_LSTAT_GETGRGID: {
        char scratch[SCRATCH_SIZE];
        char number[16];
        for (jint i = 0; i < times; ++i) {
            const char *name = owner_name(path, job == JOB_LSTAT_GETGRGID, scratch, number);
            sum += name != nullptr ? name[0] : -1;
        }
        return sum;
    }
    case JOB_LSTAT_GETPWNAM_CHOWN:
    case JOB_LSTAT_GETGRNAM_CHOWN:
        for (jint i = 0; i < times; ++i) sum += change_owner(path, text, job == JOB_LSTAT_GETGRNAM_CHOWN);
        return sum;
    case JOB_READLINK: {
        char link[TEXT_SIZE];
        for (jint i = 0; i < times; ++i) sum += readlink(path, link, sizeof link - 1);
        return sum;
    }
    case JOB_SYMLINK_UNLINK:
        // path is the link to make, text its target.
        for (jint i = 0; i < times; ++i) {
            sum += retry([&] { return symlink(text, path); });
            sum += retry([&] { return unlink(path); });
        }
        return sum;
    case JOB_MOUNT_TABLE:
        for (jint i = 0; i < times; ++i) {
            MountPoints mounts;
            mounts.for_each([&](const char *) { ++sum; });
        }
        return sum;
    case JOB_STATFS_FREE:
    case JOB_STATFS_TOTAL:
        for (jint i = 0; i < times; ++i) sum += space(path, job == JOB_STATFS_FREE) & 0xFFFF;
        return sum;
    case JOB_STATX: {
        jlong slots[STATUS_SLOTS];
        for (jint i = 0; i < times; ++i) sum += status_slots(path, slots);
        return sum;
    }
    default:
        return -1;
    }
}

}  // namespace

extern "C" {

// ---- The crossing alone: a call with a path and no system call ------------------

JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_crossingRegion(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    return static_cast<jint>(path.c_str()[0]);
}

JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_crossingChars(JNIEnv *env, jclass, jstring jpath) {
    const UtfChars path(env, jpath);
    return static_cast<jint>(path.c_str()[0]);
}

// The path back as a new Java string, from its UTF-8 (NewStringUTF) or from
// UTF-16 decoded here (NewString); both take the path in the cheapest way.
JNIEXPORT jstring JNICALL Java_com_kel_io_file_bench_Floor_echoUTF(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    return env->NewStringUTF(path.c_str());
}

JNIEXPORT jstring JNICALL Java_com_kel_io_file_bench_Floor_echoUTF16(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    jchar units[TEXT_SIZE];
    jsize count = 0;
    // Modified UTF-8 of at most three bytes a unit, as GetStringUTFRegion wrote it.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(path.c_str()); *p != 0; ++count) {
        if (*p < 0x80) {
            units[count] = *p++;
        } else if ((*p & 0xE0) == 0xC0 && p[1] != 0) {
            units[count] = static_cast<jchar>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (p[1] != 0 && p[2] != 0) {
            units[count] = static_cast<jchar>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            break;
        }
    }
    return env->NewString(units, count);
}

// ---- The JNI floor of each native -------------------------------------------------

JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_getUserPermissions(JNIEnv *env, jclass, jstring path) {
    return triplet(env, path, 6);
}
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_getGroupPermissions(JNIEnv *env, jclass, jstring path) {
    return triplet(env, path, 3);
}
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_getGroupPermissionsOfText(JNIEnv *env, jclass,
                                                                                 jstring jpath) {
    const LocaleText path(env, jpath);
    const jint mode = mode_of(path.c_str());
    return mode < 0 ? -1 : (mode >> 3) & 7;
}
// The floor of an ISO-8859-1 path: its UTF-16 into the stack and narrowed
// here, a byte for each unit up to U+00FF; -1 for any other unit.
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_getGroupPermissionsOfNarrowedText(JNIEnv *env, jclass,
                                                                                         jstring jpath) {
    const jsize count = env->GetStringLength(jpath);
    if (count > static_cast<jsize>(TEXT_SIZE - 1)) return -1;
    jchar units[TEXT_SIZE];
    char native[TEXT_SIZE];
    env->GetStringRegion(jpath, 0, count, units);
    for (jsize i = 0; i < count; ++i) {
        if (units[i] > 0xFF) return -1;
        native[i] = static_cast<char>(units[i]);
    }
    native[count] = '\0';
    const jint mode = mode_of(native);
    return mode < 0 ? -1 : (mode >> 3) & 7;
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
    char text[TEXT_SIZE];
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
    MountPoints mounts;
    if (mounts.count() <= 0) return nullptr;
    jclass string_class = env->FindClass("java/lang/String");
    if (string_class == nullptr) return nullptr;
    jobjectArray result = env->NewObjectArray(mounts.count(), string_class, nullptr);
    env->DeleteLocalRef(string_class);
    if (result == nullptr) return nullptr;
    jsize i = 0;
    bool failed = false;
    mounts.for_each([&](const char *mount_point) {
        if (failed) return;
        jstring element = env->NewStringUTF(mount_point);
        if (element == nullptr) {
            failed = true;
            return;
        }
        env->SetObjectArrayElement(result, i++, element);
        env->DeleteLocalRef(element);
    });
    return failed ? nullptr : result;
}

JNIEXPORT jlong JNICALL Java_com_kel_io_file_bench_Floor_getFreeSpace(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    return space(path.c_str(), true);
}
JNIEXPORT jlong JNICALL Java_com_kel_io_file_bench_Floor_getFileSystemSize(JNIEnv *env, jclass, jstring jpath) {
    const Utf path(env, jpath);
    return space(path.c_str(), false);
}

// The status floor as UnixFiles.status calls its native: the path's bytes
// taken from a byte array into the stack and terminated, one statx, its slots
// copied into the caller's array.
JNIEXPORT jint JNICALL Java_com_kel_io_file_bench_Floor_statusOfBytes(JNIEnv *env, jclass, jbyteArray jpath,
                                                                      jlongArray out) {
    char path[TEXT_SIZE];
    const jsize length = env->GetArrayLength(jpath);
    if (length >= static_cast<jsize>(TEXT_SIZE)) return -1;
    env->GetByteArrayRegion(jpath, 0, length, reinterpret_cast<jbyte *>(path));
    path[length] = '\0';
    jlong slots[STATUS_SLOTS];
    if (status_slots(path, slots) < 0) return -1;
    env->SetLongArrayRegion(out, 0, STATUS_SLOTS, slots);
    return 0;
}

// ---- The C loop -------------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_com_kel_io_file_bench_Floor_loop(JNIEnv *env, jclass, jint job, jstring jpath,
                                                             jstring jtext, jint times) {
    const Utf path(env, jpath);
    const Utf text(env, jtext);
    return repeat(job, path.c_str(), text.c_str(), times);
}

}  // extern "C"
