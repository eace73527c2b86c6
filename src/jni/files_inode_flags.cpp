// The natives of the Path API's inode flags (UnixFilesNative's inodeFlag*
// methods): the paths come as their bytes, the work is the platform's
// (posix/inode_flags.hpp), and a failure is returned as a code
// (files_failures.hpp) with what the call met in facts[1]
// (InodeFlagsRefusal's numbers, UnixFilesNative's INODE_FLAGS_*).

#include "com_kel_io_file_UnixFilesNative.h"
#include "core/byte_path.hpp"
#include "jni/files_failures.hpp"
#include "posix/inode_flags.hpp"

#include <errno.h>
#include <fcntl.h>

#include <cstdint>

namespace ventrix {
namespace {

static_assert(static_cast<int>(InodeFlagsRefusal::symbolic_link) == com_kel_io_file_UnixFilesNative_INODE_FLAGS_SYMBOLIC_LINK &&
                  static_cast<int>(InodeFlagsRefusal::special_file) == com_kel_io_file_UnixFilesNative_INODE_FLAGS_SPECIAL_FILE,
              "what a call met, numbered alike on both sides");

// EPERM is what a change of the immutable or append-only flag answers a
// caller without the privilege, and what a write to such a file answers.
constexpr FailureRow FLAG_FAILURES[] = {
    {PATH_SYMBOLIC_LINK, nullptr, {ELOOP}},
    {PATH_NO_SUCH_FILE, nullptr, {ENOENT}},
    {PATH_ACCESS_DENIED, nullptr, {EACCES, EPERM}},
    {PATH_OTHER, nullptr, {}},
};

constexpr FailureRow LOOKUP_FAILURES[] = {
    {PATH_NO_SUCH_FILE, nullptr, {ENOENT}},
    {PATH_ACCESS_DENIED, nullptr, {EACCES, EPERM}},
    {PATH_LINK_LOOP, nullptr, {ELOOP}},
    {PATH_OTHER, nullptr, {}},
};

// facts: [0] the flags, [1] 0, or 1 for a link refused, 2 for a special file
// not opened.
jint answer(JNIEnv *env, int result, std::uint32_t flags, InodeFlagsRefusal refusal, jintArray facts) {
    const jint values[2] = {static_cast<jint>(flags), static_cast<jint>(refusal)};
    env->SetIntArrayRegion(facts, 0, 2, values);
    if (result == 0) return 0;
    // ELOOP met on the way (links in a loop) is not the link named.
    return refusal == InodeFlagsRefusal::symbolic_link ? path_failure(ELOOP, FLAG_FAILURES)
                                                       : path_failure(errno, LOOKUP_FAILURES);
}

}  // namespace
}  // namespace ventrix

using ventrix::BytePath;
using ventrix::InodeFlagsRefusal;
using ventrix::LOOKUP_FAILURES;
using ventrix::path_failure;
using ventrix::TraceScope;

extern "C" {

// int[] inodeFlagBits(String[] names)    this platform's bit of each flag named, 0 where it has none
JNIEXPORT jintArray JNICALL Java_com_kel_io_file_UnixFilesNative_inodeFlagBits(JNIEnv *env, jclass,
                                                                               jobjectArray names) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_inodeFlagBits");
    const jsize count = env->GetArrayLength(names);
    const jintArray bits = env->NewIntArray(count);
    if (bits == nullptr) return nullptr;
    for (jsize at = 0; at < count; ++at) {
        const auto name = static_cast<jstring>(env->GetObjectArrayElement(names, at));
        if (name == nullptr) return nullptr;
        const char *text = env->GetStringUTFChars(name, nullptr);
        if (text == nullptr) return nullptr;
        const jint bit = static_cast<jint>(ventrix::inode_flag_bit(text));
        env->ReleaseStringUTFChars(name, text);
        env->DeleteLocalRef(name);
        env->SetIntArrayRegion(bits, at, 1, &bit);
    }
    return bits;
}

// int inodeFlags(byte[] path, boolean follow, int[] facts)    FS_IOC_GETFLAGS of path's own file (what a
// link leads to when follow), or its st_flags
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_inodeFlags(JNIEnv *env, jclass, jbyteArray jpath,
                                                                        jboolean follow, jintArray facts) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_inodeFlags");
    const BytePath path(env, jpath);
    if (path.error() != 0) return env->ExceptionCheck() ? -1 : path_failure(path.error(), LOOKUP_FAILURES);
    std::uint32_t flags = 0;
    InodeFlagsRefusal refusal = InodeFlagsRefusal::none;
    const int result = ventrix::read_inode_flags(path.c_str(), flags, refusal, follow == JNI_TRUE);
    return ventrix::answer(env, result, flags, refusal, facts);
}

// int changeInodeFlags(byte[] path, int clear, int set, boolean follow, int[] facts)
//     flags = (flags & ~clear) | set
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_changeInodeFlags(JNIEnv *env, jclass, jbyteArray jpath,
                                                                              jint clear, jint set, jboolean follow,
                                                                              jintArray facts) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_changeInodeFlags");
    const BytePath path(env, jpath);
    if (path.error() != 0) return env->ExceptionCheck() ? -1 : path_failure(path.error(), LOOKUP_FAILURES);
    std::uint32_t flags = 0;
    InodeFlagsRefusal refusal = InodeFlagsRefusal::none;
    const int result = ventrix::change_inode_flags(path.c_str(), static_cast<std::uint32_t>(clear),
                                                   static_cast<std::uint32_t>(set), flags, refusal,
                                                   follow == JNI_TRUE);
    return ventrix::answer(env, result, flags, refusal, facts);
}

// int inodeFlagsAt(int directory, byte[] name, int[] facts)    inodeFlags of name in the open directory
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_inodeFlagsAt(JNIEnv *env, jclass, jint directory,
                                                                          jbyteArray jname, jintArray facts) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_inodeFlagsAt");
    const BytePath name(env, jname);
    if (name.error() != 0) return env->ExceptionCheck() ? -1 : path_failure(name.error(), LOOKUP_FAILURES);
    std::uint32_t flags = 0;
    InodeFlagsRefusal refusal = InodeFlagsRefusal::none;
    const int result = ventrix::read_inode_flags_at(directory < 0 ? AT_FDCWD : directory, name.c_str(), flags, refusal);
    return ventrix::answer(env, result, flags, refusal, facts);
}

// int changeInodeFlagsAt(int directory, byte[] name, int clear, int set, int[] facts)
//     changeInodeFlags of name in the open directory
JNIEXPORT jint JNICALL Java_com_kel_io_file_UnixFilesNative_changeInodeFlagsAt(JNIEnv *env, jclass, jint directory,
                                                                                jbyteArray jname, jint clear, jint set,
                                                                                jintArray facts) {
    const TraceScope trace("Java_com_kel_io_file_UnixFilesNative_changeInodeFlagsAt");
    const BytePath name(env, jname);
    if (name.error() != 0) return env->ExceptionCheck() ? -1 : path_failure(name.error(), LOOKUP_FAILURES);
    std::uint32_t flags = 0;
    InodeFlagsRefusal refusal = InodeFlagsRefusal::none;
    const int result = ventrix::change_inode_flags_at(directory < 0 ? AT_FDCWD : directory, name.c_str(),
                                                      static_cast<std::uint32_t>(clear), static_cast<std::uint32_t>(set),
                                                      flags, refusal);
    return ventrix::answer(env, result, flags, refusal, facts);
}

}  // extern "C"
