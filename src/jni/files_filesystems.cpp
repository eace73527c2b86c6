// The natives of the Path API's file-system facts (UnixFilesNative): the
// file system a path is on with its mount, every mount of the table, whether
// a path is a mount point, a FIFO made with an exact mode, and the umask.
//
// Like the API's other natives they raise nothing themselves: a failure is
// a code (files_failures.hpp) from which the Java side raises the
// java.nio.file exception with the Path.

#include "com_kel_io_file_UnixFilesNative.h"
#include "posix/space.hpp"
#include "jni/files_failures.hpp"
#include "posix/filesystem_facts.hpp"

#include "core/byte_block.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ventrix {
namespace {

// The slots of fileSystem's figures, in the order UnixFileSystem reads them.
enum FigureSlot : int {
    FIGURE_FLAGS,
    FIGURE_BLOCK_SIZE,
    FIGURE_FRAGMENT_SIZE,
    FIGURE_TOTAL_BYTES,
    FIGURE_FREE_BYTES,
    FIGURE_AVAILABLE_BYTES,
    FIGURE_TOTAL_INODES,
    FIGURE_FREE_INODES,
    FIGURE_AVAILABLE_INODES,
    FIGURE_MAX_NAME_LENGTH,
    FIGURE_ID,
    FIGURE_SLOTS
};
static_assert(FIGURE_SLOTS == com_kel_io_file_UnixFilesNative_FILE_SYSTEM_FIGURES,
              "UnixFilesNative.FILE_SYSTEM_FIGURES");

// The texts of a mount, in the order UnixMount reads them: mount point,
// source, type, options.
constexpr int MOUNT_TEXTS = com_kel_io_file_UnixFilesNative_MOUNT_TEXTS;

// A count as a slot: counts beyond INT64_MAX (no real file system has one)
// saturate rather than turn negative.
std::int64_t slot_of(std::uint64_t count) {
    return count > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(count);
}

void fill_figures(const FileSystemFigures &figures, std::int64_t (&slots)[FIGURE_SLOTS]) {
    const std::uint64_t unit = figures.fragment_size;
    slots[FIGURE_FLAGS] = figures.flags;
    slots[FIGURE_BLOCK_SIZE] = slot_of(figures.block_size);
    slots[FIGURE_FRAGMENT_SIZE] = slot_of(unit);
    slots[FIGURE_TOTAL_BYTES] = byte_count(unit, figures.blocks);
    slots[FIGURE_FREE_BYTES] = byte_count(unit, figures.free_blocks);
    slots[FIGURE_AVAILABLE_BYTES] = byte_count(unit, figures.available_blocks);
    slots[FIGURE_TOTAL_INODES] = slot_of(figures.inodes);
    slots[FIGURE_FREE_INODES] = slot_of(figures.free_inodes);
    slots[FIGURE_AVAILABLE_INODES] = slot_of(figures.available_inodes);
    slots[FIGURE_MAX_NAME_LENGTH] = slot_of(figures.max_name_length);
    slots[FIGURE_ID] = static_cast<std::int64_t>(figures.id);
}

// A byte[] of the text's bytes as the system gave them; null with the JVM's
// exception pending when it could not be made.
jbyteArray byte_array_of(JNIEnv *env, const char *text) {
    const jsize length = static_cast<jsize>(std::strlen(text));
    const jbyteArray array = env->NewByteArray(length);
    if (array == nullptr) return nullptr;
    env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte *>(text));
    return array;
}

// Stores the text into array at index at; false with the JVM's exception
// pending when its byte[] could not be made.
bool store_text(JNIEnv *env, jobjectArray array, jsize at, const char *text) {
    const jbyteArray element = byte_array_of(env, text);
    if (element == nullptr) return false;
    env->SetObjectArrayElement(array, at, element);
    env->DeleteLocalRef(element);
    return true;
}

struct StoreInto {
    JNIEnv *env;
    jobjectArray array;
};

// The texts of the path's mount, each its bytes: the Java side makes the
// mount point a Path of exactly those bytes.
bool store_first_mount(const MountEntry &mount, void *context) {
    auto *into = static_cast<StoreInto *>(context);
    const char *texts[MOUNT_TEXTS] = {mount.mount_point, mount.source, mount.type, mount.options};
    for (jsize i = 0; i < MOUNT_TEXTS; ++i) {
        if (!store_text(into->env, into->array, i, texts[i])) return false;
    }
    return true;
}

// The texts of every mount, copied out of the table while it is read, one
// after another in one buffer that doubles as it fills: the table is read
// once, and the Java array is made when its length is known.
class MountTexts {
public:
    // False, with ENOMEM, when no room can be had.
    static bool append(const MountEntry &mount, void *context) {
        auto *texts = static_cast<MountTexts *>(context);
        for (const char *text : {mount.mount_point, mount.source, mount.type, mount.options}) {
            if (!texts->buffer_.append(text, std::strlen(text) + 1)) return false;
        }
        ++texts->mounts_;
        return true;
    }

    std::size_t mounts() const { return mounts_; }

    // The texts in order, each NUL-terminated.
    const char *begin() const { return buffer_.data(); }

private:
    ByteBlock buffer_{16 * 1024};
    std::size_t mounts_ = 0;
};

// A byte[MOUNT_TEXTS * mounts][] of the table's texts, each the bytes the
// system gave, so that no name is lost to a decoding; null with the JVM's
// exception pending when it could not be made.
jobjectArray mount_array(JNIEnv *env, const MountTexts &texts) {
    const jclass bytes_class = env->FindClass("[B");
    if (bytes_class == nullptr) return nullptr;
    const jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(texts.mounts() * MOUNT_TEXTS), bytes_class, nullptr);
    env->DeleteLocalRef(bytes_class);
    if (array == nullptr) return nullptr;
    const char *next = texts.begin();
    for (jsize i = 0; i < static_cast<jsize>(texts.mounts() * MOUNT_TEXTS); ++i) {
        if (!store_text(env, array, i, next)) return nullptr;
        next += std::strlen(next) + 1;
    }
    return array;
}

}  // namespace
}  // namespace ventrix

using namespace ventrix;

extern "C" {

// int fileSystem(byte[] path, long[] figures, byte[][] texts)
//                                  statfs(path); statx(path, STATX_MNT_ID); /proc/self/mountinfo
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_fileSystem(JNIEnv *env, jclass, jbyteArray jpath,
                                                                        jlongArray jfigures, jobjectArray texts) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_fileSystem");
    const BytePath path(env, jpath);
    if (const jint refusal = path_refusal(path, PATH_FAILURES)) return refusal;
    if (general_trace_on()) Ventrix_log("File system query being made using base file path: [%s]\n", path.c_str());
    FileSystemFigures figures = {};
    if (retry_on_eintr(read_file_system_figures, path.c_str(), figures) != 0) {
        return path_failure(errno, PATH_FAILURES);
    }
    StoreInto into = {env, texts};
    if (retry_on_eintr(visit_mount_of, path.c_str(), store_first_mount, &into) != 0) {
        return path_failure(env->ExceptionCheck() ? EIO : errno, PATH_FAILURES);
    }
    std::int64_t slots[FIGURE_SLOTS];
    fill_figures(figures, slots);
    env->SetLongArrayRegion(jfigures, 0, FIGURE_SLOTS, reinterpret_cast<const jlong *>(slots));
    return 0;
}

// int mounts(byte[][][] table)    /proc/self/mountinfo, or getmntinfo
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_mounts(JNIEnv *env, jclass, jobjectArray table) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_mounts");
    MountTexts texts;
    if (visit_mounts(MountTexts::append, &texts) != 0) return path_failure(errno, PATH_FAILURES);
    Ventrix_log("Processing [%d] mount entries for potential return.\n", static_cast<int>(texts.mounts()));
    const jobjectArray array = mount_array(env, texts);
    if (array == nullptr) return path_failure(EIO, PATH_FAILURES);
    env->SetObjectArrayElement(table, 0, array);
    env->DeleteLocalRef(array);
    return 0;
}

// int isMountPoint(byte[] path)    statx(path) STATX_ATTR_MOUNT_ROOT, or the path's mount compared
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_isMountPoint(JNIEnv *env, jclass, jbyteArray jpath) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_isMountPoint");
    const BytePath path(env, jpath);
    if (const jint refusal = path_refusal(path, PATH_FAILURES)) return refusal;
    const int root = retry_on_eintr(is_mount_root, path.c_str());
    return root < 0 ? path_failure(errno, PATH_FAILURES) : root;
}

// int createFifo(byte[] path, int mode)    mkfifo(path, 0); the mode set through a descriptor
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_createFifo(JNIEnv *env, jclass, jbyteArray jpath,
                                                                        jint mode) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_createFifo");
    const BytePath path(env, jpath);
    if (const jint refusal = path_refusal(path, PATH_FAILURES)) return refusal;
    const mode_t bits = static_cast<mode_t>(mode) & 07777;
    if (general_trace_on()) Ventrix_log("Creating FIFO: [%s] with mode: [0x%x]\n", path.c_str(), static_cast<unsigned>(bits));
    return make_fifo(path.c_str(), bits) == 0 ? 0 : path_failure(errno, PATH_FAILURES);
}

// int umask()    Umask: of /proc/self/status, or umask() set and restored
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_umask(JNIEnv *, jclass) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_umask");
    mode_t mask = 0;
    return read_umask(mask) == 0 ? static_cast<jint>(mask) : -1;
}

}  // extern "C"
