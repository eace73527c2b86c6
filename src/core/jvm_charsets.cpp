// The JDK's file-name charset, and the JVM's own charsets behind it.
//
// NIO names a file by the bytes of the charset the JDK fixes at start for
// file names, the one the system property sun.jnu.encoding names (the
// JDK falls back to UTF-8 where the locale's codeset has no charset of its
// own, and says so in the property).  This library names files by the same
// bytes: the charset is learnt from the running JVM on first need, never at
// load, and kept for the life of the process.  UTF-8, ISO-8859-1 and the C
// locale's US-ASCII are written and read in strings.cpp; every other
// charset by the JVM's own charset object, since glibc's iconv tables and
// the JDK's differ (glibc writes U+20087 as FE 51 under GB18030, which the
// JDK reads as U+E816; it writes U+2215 under BIG5 as the bytes of U+FF0F;
// its EUC-JP has JIS X 0212, the JDK's EUC-JP-LINUX has none), and the
// JDK's own tables change between releases (GB18030's 2022 mapping).
//
// Asking the JVM for every text costs its encoder, its decoder and three
// calls into Java.  So for the JDK's charsets whose encoder writes each
// character on its own (a character's bytes do not depend on its
// neighbours, and nothing is composed or shifted), a text is written here
// from the JVM's own bytes for each of its characters: the JVM is asked for
// a character once per process, the first time a text holds it, and its
// bytes are kept when they read back as that character.  A text with a
// character the JVM cannot write that way is written by the JVM whole.

#include "text.hpp"

#include "codesets.hpp"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <cstdint>

namespace ventrix {

std::atomic<const FileCharset *> learnt_charset{nullptr};

namespace {

// What the crossing calls in the JVM.
struct JvmNames {
    jclass string_class;      // java/lang/String
    jmethodID get_bytes;      // String.getBytes(Charset)
    jmethodID from_bytes;     // String(byte[], Charset)
    jmethodID equals;         // String.equals(Object)
    jclass charset_class;     // java/nio/charset/Charset
    jmethodID for_name;       // Charset.forName(String)
    jmethodID name;           // Charset.name()
    jclass system_class;      // java/lang/System
    jmethodID get_property;   // System.getProperty(String)
};

constexpr std::uint32_t CODE_POINTS = 0x110000;

// What is known of a character: nothing yet (0), that the JVM writes it in
// no bytes of its own that read back as it (DIFFERS), or its bytes: their
// count in the low byte, the bytes above it, first byte lowest.
constexpr std::uint64_t DIFFERS = 0xFF;

}  // namespace

// The JVM's charset for file names, and what is known of its characters.
struct JvmCharset {
    char name[64];    // the JVM's canonical name of it
    jobject charset;  // a global reference
    // For a charset whose encoder writes each character on its own, the
    // forms of its characters (CODE_POINTS entries, touched where they are
    // learnt); null otherwise, or when the room could not be had.
    std::atomic<std::uint64_t> *forms;
};

namespace {

// A process learns one file-name charset; only a test that forgets it
// learns another, so a few entries suffice.  Entries are written under
// lookup_mutex and published by learnt_charset; readers take no lock.
constexpr int KNOWN_CHARSETS = 16;
JvmCharset known[KNOWN_CHARSETS];
FileCharset learnt[KNOWN_CHARSETS];
int known_count = 0;
std::atomic<const JvmNames *> names_found{nullptr};
pthread_mutex_t lookup_mutex = PTHREAD_MUTEX_INITIALIZER;

// lookup_mutex held for a scope.
class LookupLock {
public:
    LookupLock() { pthread_mutex_lock(&lookup_mutex); }
    ~LookupLock() { pthread_mutex_unlock(&lookup_mutex); }
    LookupLock(const LookupLock &) = delete;
    LookupLock &operator=(const LookupLock &) = delete;
};

// A local reference made global; the local one is dropped.
template <typename T>
T global(JNIEnv *env, T local) {
    if (local == nullptr) return nullptr;
    T kept = static_cast<T>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return kept;
}

// The JVM's names, found once; null with the JVM's exception pending.
// Called with lookup_mutex held.
const JvmNames *jvm_names(JNIEnv *env) {
    const JvmNames *names = names_found.load(std::memory_order_acquire);
    if (names != nullptr) return names;
    static JvmNames found;
    found.string_class = global(env, env->FindClass("java/lang/String"));
    if (found.string_class == nullptr) return nullptr;
    found.charset_class = global(env, env->FindClass("java/nio/charset/Charset"));
    if (found.charset_class == nullptr) return nullptr;
    found.system_class = global(env, env->FindClass("java/lang/System"));
    if (found.system_class == nullptr) return nullptr;
    found.get_bytes = env->GetMethodID(found.string_class, "getBytes", "(Ljava/nio/charset/Charset;)[B");
    if (found.get_bytes == nullptr) return nullptr;
    found.from_bytes = env->GetMethodID(found.string_class, "<init>", "([BLjava/nio/charset/Charset;)V");
    if (found.from_bytes == nullptr) return nullptr;
    found.equals = env->GetMethodID(found.string_class, "equals", "(Ljava/lang/Object;)Z");
    if (found.equals == nullptr) return nullptr;
    found.for_name =
        env->GetStaticMethodID(found.charset_class, "forName", "(Ljava/lang/String;)Ljava/nio/charset/Charset;");
    if (found.for_name == nullptr) return nullptr;
    found.name = env->GetMethodID(found.charset_class, "name", "()Ljava/lang/String;");
    if (found.name == nullptr) return nullptr;
    found.get_property =
        env->GetStaticMethodID(found.system_class, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    if (found.get_property == nullptr) return nullptr;
    names_found.store(&found, std::memory_order_release);
    return &found;
}

// The names the crossing calls, found by now: a JvmCharset exists only
// after they were.
const JvmNames &names_of_jvm() { return *names_found.load(std::memory_order_acquire); }

// The JVM's bytes for text, when they read back as text; false otherwise,
// or with the JVM's exception pending.
bool jvm_bytes(JNIEnv *env, const JvmNames &names, jobject charset, jstring text, char *out, std::size_t size,
               std::size_t *length) {
    const auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(text, names.get_bytes, charset));
    if (env->ExceptionCheck()) return false;
    // getBytes writes what the charset cannot write as its replacement, and
    // some characters are written as bytes that read as another: only a text
    // that comes back as itself names its own file.
    const jobject back = env->NewObject(names.string_class, names.from_bytes, bytes, charset);
    if (env->ExceptionCheck()) {
        env->DeleteLocalRef(bytes);
        return false;
    }
    const jboolean same = env->CallBooleanMethod(text, names.equals, back);
    env->DeleteLocalRef(back);
    bool written = false;
    if (!env->ExceptionCheck() && same == JNI_TRUE) {
        const jsize count = env->GetArrayLength(bytes);
        *length = static_cast<std::size_t>(count);
        if (*length <= size) {
            env->GetByteArrayRegion(bytes, 0, count, reinterpret_cast<jbyte *>(out));
            written = true;
        }
    }
    env->DeleteLocalRef(bytes);
    return written;
}

// Whether the JVM's charset writes every ASCII character (U+0001 to U+007F,
// in one text from its initial state) as its own byte and reads those bytes
// back as the text.  Then an ASCII text is its own native form, and ASCII
// bytes from the system read as themselves.
bool ascii_stands_for_itself_in(JNIEnv *env, const JvmNames &names, jobject charset, bool *ok) {
    jchar units[127];
    char expected[127];
    for (int i = 0; i < 127; ++i) {
        units[i] = static_cast<jchar>(i + 1);
        expected[i] = static_cast<char>(i + 1);
    }
    *ok = false;
    const jstring text = env->NewString(units, 127);
    if (env->ExceptionCheck()) return false;
    char bytes[128];
    std::size_t length = 0;
    const bool written = jvm_bytes(env, names, charset, text, bytes, sizeof bytes, &length);
    env->DeleteLocalRef(text);
    if (env->ExceptionCheck()) return false;
    *ok = true;
    return written && length == 127 && memcmp(bytes, expected, 127) == 0;
}

// The form of the character code: the JVM's bytes for it alone, when they
// read back as it and hold no NUL; DIFFERS otherwise.  0 with the JVM's
// exception pending when a JNI call failed.
std::uint64_t ask(JNIEnv *env, const JvmNames &names, const JvmCharset &charset, std::uint32_t code) {
    jchar units[2];
    jsize count = 1;
    units[0] = static_cast<jchar>(code);
    if (code >= 0x10000u) {
        units[0] = static_cast<jchar>(0xD800u + ((code - 0x10000u) >> 10));
        units[1] = static_cast<jchar>(0xDC00u + ((code - 0x10000u) & 0x3FFu));
        count = 2;
    }
    const jstring text = env->NewString(units, count);
    if (env->ExceptionCheck()) return 0;
    char bytes[16];
    std::size_t length = 0;
    const bool written = jvm_bytes(env, names, charset.charset, text, bytes, sizeof bytes, &length);
    env->DeleteLocalRef(text);
    if (env->ExceptionCheck()) return 0;
    if (!written || length == 0 || length > 4 || memchr(bytes, '\0', length) != nullptr) return DIFFERS;
    std::uint64_t form = length;
    for (std::size_t i = 0; i < length; ++i) form |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i + 1));
    return form;
}

// The quick way: utf8 (length bytes, valid UTF-8) written from the forms
// of its characters, each asked of the JVM once.  False when the JVM must
// write the text whole (a character without a form of its own, or more
// bytes than a path has), or with the JVM's exception pending.
bool native_by_forms(JNIEnv *env, const JvmNames &names, JvmCharset &charset, const char *utf8, std::size_t length,
                     char (&native)[NATIVE_PATH_SIZE]) {
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    std::size_t written = 0;
    for (std::size_t i = 0; i < length;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            // ASCII stands for itself in every charset with forms.
            if (written == NATIVE_PATH_SIZE - 1) return false;
            native[written++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        std::uint32_t point;
        if (lead < 0xE0) {
            point = ((lead & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            i += 2;
        } else if (lead < 0xF0) {
            point = ((lead & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            i += 3;
        } else {
            point = ((lead & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                    (p[i + 3] & 0x3Fu);
            i += 4;
        }
        std::uint64_t form = charset.forms[point].load(std::memory_order_relaxed);
        if (form == 0) {
            form = ask(env, names, charset, point);
            if (form == 0) return false;
            charset.forms[point].store(form, std::memory_order_relaxed);
        }
        if (form == DIFFERS) return false;
        const std::size_t count = form & 0xFFu;
        if (written + count > NATIVE_PATH_SIZE - 1) return false;
        for (std::size_t k = 0; k < count; ++k) native[written + k] = static_cast<char>(form >> (8 * (k + 1)));
        written += count;
    }
    native[written] = '\0';
    return true;
}

// The JVM's file-name charset: the one sun.jnu.encoding names, or UTF-8
// where it names none the JVM has (the JDK's own fallback; a JDK that
// keeps the name of a codeset without a charset does not start).  A local
// reference; null with the JVM's exception pending.
jobject file_name_charset(JNIEnv *env, const JvmNames &names) {
    const jstring key = env->NewStringUTF("sun.jnu.encoding");
    if (key == nullptr) return nullptr;
    const auto value = static_cast<jstring>(env->CallStaticObjectMethod(names.system_class, names.get_property, key));
    env->DeleteLocalRef(key);
    if (env->ExceptionCheck()) return nullptr;
    jobject charset = nullptr;
    if (value != nullptr) {
        charset = env->CallStaticObjectMethod(names.charset_class, names.for_name, value);
        env->DeleteLocalRef(value);
        // IllegalCharsetNameException or UnsupportedCharsetException: no such
        // charset, which is no failure of the call.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            charset = nullptr;
        }
    }
    if (charset != nullptr) return charset;
    const jstring utf8 = env->NewStringUTF("UTF-8");
    if (utf8 == nullptr) return nullptr;
    charset = env->CallStaticObjectMethod(names.charset_class, names.for_name, utf8);
    env->DeleteLocalRef(utf8);
    return env->ExceptionCheck() ? nullptr : charset;
}

// The JVM's canonical name of charset into name; false with the JVM's
// exception pending, or for a name longer than the room.
bool canonical_name(JNIEnv *env, const JvmNames &names, jobject charset, char (&name)[64]) {
    const auto text = static_cast<jstring>(env->CallObjectMethod(charset, names.name));
    if (env->ExceptionCheck() || text == nullptr) return false;
    const jsize units = env->GetStringLength(text);
    const jsize bytes = env->GetStringUTFLength(text);
    const bool fits = static_cast<std::size_t>(bytes) < sizeof name;
    if (fits) env->GetStringUTFRegion(text, 0, units, name);
    if (fits) name[bytes] = '\0';
    env->DeleteLocalRef(text);
    return fits && !env->ExceptionCheck();
}

// The file-name charset's facts, learnt from the JVM; null with the JVM's
// exception pending.  Called with lookup_mutex held.
const FileCharset *learn(JNIEnv *env) {
    const JvmNames *names = jvm_names(env);
    if (names == nullptr) return nullptr;
    const jobject charset = file_name_charset(env, *names);
    if (charset == nullptr) return nullptr;
    char name[64];
    if (!canonical_name(env, *names, charset, name)) {
        env->DeleteLocalRef(charset);
        if (!env->ExceptionCheck()) {
            Ventrix_ThrowException(env, EXC_OUT_OF_MEMORY, "Failed to learn the file-name charset.", 0);
        }
        return nullptr;
    }
    for (int i = 0; i < known_count; ++i) {
        if (strcmp(known[i].name, name) == 0) {
            env->DeleteLocalRef(charset);
            return &learnt[i];
        }
    }
    if (known_count == KNOWN_CHARSETS) {
        env->DeleteLocalRef(charset);
        Ventrix_ThrowException(env, EXC_OUT_OF_MEMORY, "Failed to learn the file-name charset.", 0);
        return nullptr;
    }
    bool asked = false;
    const bool ascii_as_is = ascii_stands_for_itself_in(env, *names, charset, &asked);
    if (!asked) {
        env->DeleteLocalRef(charset);
        return nullptr;
    }
    const jobject kept = global(env, charset);
    if (kept == nullptr) return nullptr;
    JvmCharset &entry = known[known_count];
    FileCharset &facts = learnt[known_count];
    strcpy(entry.name, name);
    entry.charset = kept;
    entry.forms = nullptr;
    facts.jvm = &entry;
    facts.ascii_as_is = ascii_as_is;
    // Matched once, here, by the JVM's canonical names.
    if (strcmp(name, "UTF-8") == 0) {
        facts.kind = CodesetKind::utf8;
    } else if (strcmp(name, "ISO-8859-1") == 0) {
        facts.kind = CodesetKind::latin1;
    } else if (strcmp(name, "US-ASCII") == 0) {
        facts.kind = CodesetKind::ascii;
    } else {
        facts.kind = CodesetKind::jvm;
        // Room for every code point, zero pages until a form is learnt.
        if (ascii_as_is && jdk_writes_each_character(name)) {
            entry.forms = static_cast<std::atomic<std::uint64_t> *>(calloc(CODE_POINTS, sizeof(std::atomic<std::uint64_t>)));
        }
    }
    ++known_count;
    return &facts;
}

}  // namespace

const FileCharset *learn_file_charset(JNIEnv *env) {
    const FileCharset *charset = learnt_charset.load(std::memory_order_acquire);
    if (charset != nullptr) return charset;
    const LookupLock lock;
    charset = learnt_charset.load(std::memory_order_relaxed);
    if (charset != nullptr) return charset;
    charset = learn(env);
    if (charset != nullptr) learnt_charset.store(charset, std::memory_order_release);
    return charset;
}

TextStatus native_by_jvm(JNIEnv *env, jstring string, JvmCharset &charset, const char *utf8, std::size_t length,
                         char (&native)[NATIVE_PATH_SIZE]) {
    const JvmNames &names = names_of_jvm();
    if (charset.forms != nullptr && native_by_forms(env, names, charset, utf8, length, native)) {
        return TextStatus::complete;
    }
    if (env->ExceptionCheck()) return TextStatus::unavailable;

    // The JVM writes the text: its bytes, when they read back as the text.
    std::size_t count = 0;
    char bytes[4 * NATIVE_PATH_SIZE];
    if (!jvm_bytes(env, names, charset.charset, string, bytes, sizeof bytes, &count)) {
        if (env->ExceptionCheck()) return TextStatus::unavailable;
        // Bytes that read back as the text but need more room than a path
        // has are too long; any other refusal is a text the charset cannot
        // write.
        return count > sizeof bytes ? TextStatus::too_long : TextStatus::unwritable;
    }
    if (count > NATIVE_PATH_SIZE - 1) return TextStatus::too_long;
    // U+0000 is refused before this; a charset that writes a NUL byte for
    // anything else would cut the name short.
    if (memchr(bytes, '\0', count) != nullptr) return TextStatus::unwritable;
    memcpy(native, bytes, count);
    native[count] = '\0';
    return TextStatus::complete;
}

jstring java_by_jvm(JNIEnv *env, const char *bytes, std::size_t length, const JvmCharset &charset) {
    const JvmNames &names = names_of_jvm();
    const jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
    if (env->ExceptionCheck()) return nullptr;
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<const jbyte *>(bytes));
    const auto string =
        static_cast<jstring>(env->NewObject(names.string_class, names.from_bytes, array, charset.charset));
    env->DeleteLocalRef(array);
    if (env->ExceptionCheck()) return nullptr;
    return string;
}

namespace test_hooks {

void forget_file_charset() { learnt_charset.store(nullptr, std::memory_order_release); }

}  // namespace test_hooks

}  // namespace ventrix
