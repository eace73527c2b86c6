// The JVM's own charsets, for the codesets whose tables this library does
// not keep itself.
//
// glibc's iconv tables and the JDK's differ for GB18030, BIG5, GBK, EUC-KR and
// others (glibc writes U+20087 as FE 51 under GB18030, which the JDK reads as
// U+E816; it writes U+2215 under BIG5 as the bytes of U+FF0F), and the JDK's
// own tables change between releases (GB18030's 2022 mapping).  NIO names a
// file by the bytes of the JVM's charset, so only the running JVM can say
// which bytes a Java text names: the texts of these codesets are encoded and
// decoded by it.  Nothing is looked up at load: the classes, methods and
// charsets are found on first need and kept, as global references, for the
// life of the process.

#include "text.hpp"

#include <string.h>

#include <atomic>
#include <mutex>

namespace ventrix {
namespace {

// What the crossing calls in the JVM.
struct JvmNames {
    jclass string_class;      // java/lang/String
    jmethodID get_bytes;      // String.getBytes(Charset)
    jmethodID from_bytes;     // String(byte[], Charset)
    jmethodID equals;         // String.equals(Object)
    jclass charset_class;     // java/nio/charset/Charset
    jmethodID for_name;       // Charset.forName(String)
};

// A codeset name and the JVM's charset of it.
struct KnownCharset {
    char codeset[64];
    jobject charset;  // a global reference
};

// Codesets met in one process are few: the locale's, and another where a
// program changes its locale.  Entries are written under lookup_mutex and
// published by known_count; readers take no lock.
constexpr int KNOWN_CHARSETS = 8;
KnownCharset known[KNOWN_CHARSETS];
std::atomic<int> known_count{0};
std::atomic<const JvmNames *> names_found{nullptr};
std::mutex lookup_mutex;

// A local reference made global; the local one is dropped.
template <typename T>
T global(JNIEnv *env, T local) {
    if (local == nullptr) return nullptr;
    T kept = static_cast<T>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return kept;
}

// The JVM's names, found once; null with the JVM's exception pending.
const JvmNames *jvm_names(JNIEnv *env) {
    const JvmNames *names = names_found.load(std::memory_order_acquire);
    if (names != nullptr) return names;
    const std::lock_guard<std::mutex> lock(lookup_mutex);
    names = names_found.load(std::memory_order_relaxed);
    if (names != nullptr) return names;
    static JvmNames found;
    found.string_class = global(env, env->FindClass("java/lang/String"));
    if (found.string_class == nullptr) return nullptr;
    found.charset_class = global(env, env->FindClass("java/nio/charset/Charset"));
    if (found.charset_class == nullptr) return nullptr;
    found.get_bytes = env->GetMethodID(found.string_class, "getBytes", "(Ljava/nio/charset/Charset;)[B");
    if (found.get_bytes == nullptr) return nullptr;
    found.from_bytes = env->GetMethodID(found.string_class, "<init>", "([BLjava/nio/charset/Charset;)V");
    if (found.from_bytes == nullptr) return nullptr;
    found.equals = env->GetMethodID(found.string_class, "equals", "(Ljava/lang/Object;)Z");
    if (found.equals == nullptr) return nullptr;
    found.for_name =
        env->GetStaticMethodID(found.charset_class, "forName", "(Ljava/lang/String;)Ljava/nio/charset/Charset;");
    if (found.for_name == nullptr) return nullptr;
    names_found.store(&found, std::memory_order_release);
    return &found;
}

// The JVM's charset of codeset.  Null with the JVM's exception pending when a
// JNI call failed, or with none pending when the JVM knows no such charset.
jobject jvm_charset(JNIEnv *env, const JvmNames &names, const char *codeset) {
    const int count = known_count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (strcmp(known[i].codeset, codeset) == 0) return known[i].charset;
    }
    const std::lock_guard<std::mutex> lock(lookup_mutex);
    const int now = known_count.load(std::memory_order_relaxed);
    for (int i = count; i < now; ++i) {
        if (strcmp(known[i].codeset, codeset) == 0) return known[i].charset;
    }
    if (now == KNOWN_CHARSETS || strlen(codeset) >= sizeof known[0].codeset) return nullptr;
    const jstring name = env->NewStringUTF(codeset);
    if (env->ExceptionCheck()) return nullptr;
    jobject charset = env->CallStaticObjectMethod(names.charset_class, names.for_name, name);
    env->DeleteLocalRef(name);
    if (env->ExceptionCheck()) {
        // IllegalCharsetNameException or UnsupportedCharsetException: no such
        // charset, which is no failure of the call.
        env->ExceptionClear();
        return nullptr;
    }
    charset = global(env, charset);
    if (charset == nullptr) return nullptr;
    strcpy(known[now].codeset, codeset);
    known[now].charset = charset;
    known_count.store(now + 1, std::memory_order_release);
    return charset;
}

}  // namespace

TextStatus native_by_jvm(JNIEnv *env, jstring string, const char *codeset, char (&native)[NATIVE_PATH_SIZE],
                         std::size_t *length) {
    const JvmNames *names = jvm_names(env);
    if (names == nullptr) return TextStatus::unavailable;
    const jobject charset = jvm_charset(env, *names, codeset);
    if (charset == nullptr) return env->ExceptionCheck() ? TextStatus::unavailable : TextStatus::unwritable;

    const auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(string, names->get_bytes, charset));
    if (env->ExceptionCheck()) return TextStatus::unavailable;
    // getBytes writes what the charset cannot write as its replacement, and
    // some characters are written as bytes that read as another: only a text
    // that comes back as itself names its own file.
    const jobject back = env->NewObject(names->string_class, names->from_bytes, bytes, charset);
    if (env->ExceptionCheck()) {
        env->DeleteLocalRef(bytes);
        return TextStatus::unavailable;
    }
    const jboolean same = env->CallBooleanMethod(string, names->equals, back);
    env->DeleteLocalRef(back);
    if (env->ExceptionCheck()) {
        env->DeleteLocalRef(bytes);
        return TextStatus::unavailable;
    }
    TextStatus status = TextStatus::complete;
    const jsize count = env->GetArrayLength(bytes);
    if (same == JNI_FALSE) {
        status = TextStatus::unwritable;
    } else if (static_cast<std::size_t>(count) > NATIVE_PATH_SIZE - 1) {
        status = TextStatus::too_long;
    } else {
        env->GetByteArrayRegion(bytes, 0, count, reinterpret_cast<jbyte *>(native));
        native[count] = '\0';
        *length = static_cast<std::size_t>(count);
        // U+0000 is refused before this; a charset that writes a NUL byte
        // for anything else would cut the name short.
        if (memchr(native, '\0', static_cast<std::size_t>(count)) != nullptr) status = TextStatus::unwritable;
    }
    env->DeleteLocalRef(bytes);
    return status;
}

jstring java_by_jvm(JNIEnv *env, const char *bytes, std::size_t length, const char *codeset) {
    const JvmNames *names = jvm_names(env);
    if (names == nullptr) return nullptr;
    const jobject charset = jvm_charset(env, *names, codeset);
    if (charset == nullptr) return nullptr;
    const jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
    if (env->ExceptionCheck()) return nullptr;
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<const jbyte *>(bytes));
    const auto string = static_cast<jstring>(env->NewObject(names->string_class, names->from_bytes, array, charset));
    env->DeleteLocalRef(array);
    if (env->ExceptionCheck()) return nullptr;
    return string;
}

}  // namespace ventrix
