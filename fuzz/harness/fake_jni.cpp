#include "fake_jni.hpp"

#include "known_faults.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace fuzz {
namespace {

// A JNI local reference may only be created 16 at a time unless the native
// asks for more.
constexpr int GUARANTEED_LOCAL_REFS = 16;

struct Object {
    enum class Kind { class_ref, string, byte_array, object_array, throwable, charset } kind;
    std::string name;  // a class's name; a throwable's class
    Utf16 chars;
    std::string bytes;
    std::vector<Object *> elements;
    bool local = false;  // made by a native: a local reference of its frame
    bool global = false;  // a global reference: outlives the call
};

// What a Get... call handed out and its Release... must give back.
struct Loan {
    enum class Kind { utf_chars, chars, critical_chars, byte_elements, critical_array } kind;
    Object *owner;
};

struct State {
    std::vector<std::unique_ptr<Object>> arena;
    std::set<Object *> live;
    std::map<const void *, Loan> loans;
    std::vector<std::unique_ptr<char[]>> loan_storage;
    Object *pending = nullptr;
    std::vector<Thrown> thrown;
    int local_refs = 0;
    int local_capacity = GUARANTEED_LOCAL_REFS;
    int critical_depth = 0;
    int allocations = 0;
    int fail_at = 0;
    bool failed = false;
    bool hide_package_classes = false;
    bool hide_java_lang_exception = false;
    bool accept_any_throw_message = false;
};

State &state() {
    static State s;
    return s;
}

[[noreturn]] void misuse(const char *function, const std::string &what) {
    finding("the library uses JNI as JNI allows", std::string(function) + ": " + what);
}

Object *make(Object::Kind kind, bool local) {
    State &s = state();
    s.arena.push_back(std::make_unique<Object>());
    Object *object = s.arena.back().get();
    object->kind = kind;
    s.live.insert(object);
    if (local) {
        object->local = true;
        if (++s.local_refs > s.local_capacity) {
            misuse("local references", std::to_string(s.local_refs) + " live, capacity " +
                                           std::to_string(s.local_capacity));
        }
    }
    return object;
}

Object *object_of(const char *function, jobject handle, Object::Kind kind) {
    Object *object = reinterpret_cast<Object *>(handle);
    if (object == nullptr) misuse(function, "NULL reference");
    if (state().live.count(object) == 0) misuse(function, "a reference that is not live (deleted or never made)");
    if (object->kind != kind) misuse(function, "a reference of the wrong kind");
    return object;
}

// A call that JNI forbids while an exception is pending or inside a
// critical region.
void enter(const char *function) {
    State &s = state();
    if (s.pending != nullptr) misuse(function, "called with an exception pending");
    if (s.critical_depth > 0) misuse(function, "called inside a critical region");
}

// A call JNI allows with an exception pending (releases, exception queries).
void enter_allowed_pending(const char *function) {
    if (state().critical_depth > 0) misuse(function, "called inside a critical region");
}

void raise(const std::string &class_name, const std::string &message) {
    Object *throwable = make(Object::Kind::throwable, false);
    throwable->name = class_name;
    throwable->bytes = message;
    state().pending = throwable;
}

// True when this allocation is the one chosen to fail; the JVM's exception
// is then pending.
bool allocation_fails() {
    State &s = state();
    ++s.allocations;
    if (s.fail_at != 0 && s.allocations == s.fail_at) {
        s.failed = true;
        raise("java/lang/OutOfMemoryError", "injected");
        return true;
    }
    return false;
}

Utf16 decoded_or_finding(const char *function, const char *bytes) {
    if (bytes == nullptr) misuse(function, "NULL text");
    Utf16 text;
    if (!decode_modified_utf8(bytes, std::strlen(bytes), text)) {
        finding("every text handed to the JVM is modified UTF-8",
                std::string(function) + " got \"" + escaped(std::string(bytes)) + "\"");
    }
    return text;
}

template <typename T>
T *lend(std::size_t bytes, Loan::Kind kind, Object *owner) {
    State &s = state();
    s.loan_storage.push_back(std::make_unique<char[]>(bytes == 0 ? 1 : bytes));
    char *storage = s.loan_storage.back().get();
    s.loans[storage] = Loan{kind, owner};
    return reinterpret_cast<T *>(storage);
}

void give_back(const char *function, const void *pointer, Loan::Kind kind, Object *owner) {
    State &s = state();
    const auto loan = s.loans.find(pointer);
    if (loan == s.loans.end()) misuse(function, "releases what was not handed out");
    if (loan->second.kind != kind) misuse(function, "releases with the wrong function");
    if (loan->second.owner != owner) misuse(function, "releases against another object");
    s.loans.erase(loan);
}

bool is_package_class(const std::string &name) { return name.rfind("com/kel/io/file/", 0) == 0; }

// ---- The implemented slots -----------------------------------------------------

jint JNICALL GetVersion(JNIEnv *) { return JNI_VERSION_1_8; }

jclass JNICALL FindClass(JNIEnv *, const char *name) {
    enter("FindClass");
    const Utf16 text = decoded_or_finding("FindClass", name);
    (void)text;
    const std::string wanted(name);
    const State &s = state();
    const bool known = wanted == "java/lang/String" || wanted == "java/nio/charset/Charset" ||
                       wanted == "java/lang/System" ||
                       wanted == "java/lang/Exception" ||
                       wanted == "java/lang/OutOfMemoryError" || is_package_class(wanted);
    const bool hidden = (s.hide_package_classes && is_package_class(wanted)) ||
                        (s.hide_java_lang_exception && wanted == "java/lang/Exception");
    if (!known || hidden) {
        raise("java/lang/NoClassDefFoundError", wanted);
        return nullptr;
    }
    Object *klass = make(Object::Kind::class_ref, true);
    klass->name = wanted;
    return reinterpret_cast<jclass>(klass);
}

jint JNICALL ThrowNew(JNIEnv *, jclass clazz, const char *message) {
    enter("ThrowNew");
    Object *klass = object_of("ThrowNew", clazz, Object::Kind::class_ref);
    if (message != nullptr && !state().accept_any_throw_message) decoded_or_finding("ThrowNew", message);
    const std::string bytes = message != nullptr ? message : "";
    state().thrown.push_back(Thrown{klass->name, bytes});
    raise(klass->name, bytes);
    return 0;
}

jthrowable JNICALL ExceptionOccurred(JNIEnv *) {
    enter_allowed_pending("ExceptionOccurred");
    State &s = state();
    if (s.pending == nullptr) return nullptr;
    Object *ref = make(Object::Kind::throwable, true);
    *ref = *s.pending;
    ref->local = true;
    return reinterpret_cast<jthrowable>(ref);
}

void JNICALL ExceptionDescribe(JNIEnv *) { enter_allowed_pending("ExceptionDescribe"); }

void JNICALL ExceptionClear(JNIEnv *) {
    enter_allowed_pending("ExceptionClear");
    state().pending = nullptr;
}

jboolean JNICALL ExceptionCheck(JNIEnv *) {
    enter_allowed_pending("ExceptionCheck");
    return state().pending != nullptr ? JNI_TRUE : JNI_FALSE;
}

void JNICALL DeleteLocalRef(JNIEnv *, jobject handle) {
    enter_allowed_pending("DeleteLocalRef");
    if (handle == nullptr) return;
    State &s = state();
    Object *object = reinterpret_cast<Object *>(handle);
    if (s.live.count(object) == 0) misuse("DeleteLocalRef", "a reference that is not live");
    if (!object->local) misuse("DeleteLocalRef", "deletes a reference the native did not make");
    s.live.erase(object);
    --s.local_refs;
}

jint JNICALL EnsureLocalCapacity(JNIEnv *, jint capacity) {
    enter("EnsureLocalCapacity");
    State &s = state();
    if (s.local_refs + capacity > s.local_capacity) s.local_capacity = s.local_refs + capacity;
    return 0;
}

jobject JNICALL NewLocalRef(JNIEnv *, jobject handle) {
    enter("NewLocalRef");
    if (handle == nullptr) return nullptr;
    Object *object = reinterpret_cast<Object *>(handle);
    if (state().live.count(object) == 0) misuse("NewLocalRef", "a reference that is not live");
    Object *ref = make(object->kind, true);
    *ref = *object;
    ref->local = true;
    return reinterpret_cast<jobject>(ref);
}

jboolean JNICALL IsSameObject(JNIEnv *, jobject a, jobject b) {
    enter_allowed_pending("IsSameObject");
    return a == b ? JNI_TRUE : JNI_FALSE;
}

jstring new_string_object(const Utf16 &text) {
    Object *string = make(Object::Kind::string, true);
    string->chars = text;
    return reinterpret_cast<jstring>(string);
}

jstring JNICALL NewString(JNIEnv *, const jchar *units, jsize length) {
    enter("NewString");
    if (length < 0) misuse("NewString", "a negative length");
    if (units == nullptr && length > 0) misuse("NewString", "NULL units");
    if (allocation_fails()) return nullptr;
    return new_string_object(Utf16(reinterpret_cast<const char16_t *>(units), static_cast<std::size_t>(length)));
}

jsize JNICALL GetStringLength(JNIEnv *, jstring handle) {
    enter("GetStringLength");
    return static_cast<jsize>(object_of("GetStringLength", handle, Object::Kind::string)->chars.size());
}

const jchar *JNICALL GetStringChars(JNIEnv *, jstring handle, jboolean *is_copy) {
    enter("GetStringChars");
    Object *string = object_of("GetStringChars", handle, Object::Kind::string);
    if (allocation_fails()) return nullptr;
    if (is_copy != nullptr) *is_copy = JNI_TRUE;
    auto *units = lend<jchar>(string->chars.size() * sizeof(jchar), Loan::Kind::chars, string);
    std::memcpy(units, string->chars.data(), string->chars.size() * sizeof(jchar));
    return units;
}

void JNICALL ReleaseStringChars(JNIEnv *, jstring handle, const jchar *units) {
    enter_allowed_pending("ReleaseStringChars");
    give_back("ReleaseStringChars", units, Loan::Kind::chars,
              object_of("ReleaseStringChars", handle, Object::Kind::string));
}

jstring JNICALL NewStringUTF(JNIEnv *, const char *bytes) {
    enter("NewStringUTF");
    const Utf16 text = decoded_or_finding("NewStringUTF", bytes);
    if (allocation_fails()) return nullptr;
    return new_string_object(text);
}

jsize JNICALL GetStringUTFLength(JNIEnv *, jstring handle) {
    enter("GetStringUTFLength");
    const Object *string = object_of("GetStringUTFLength", handle, Object::Kind::string);
    return static_cast<jsize>(modified_utf8(string->chars).size());
}

const char *JNICALL GetStringUTFChars(JNIEnv *, jstring handle, jboolean *is_copy) {
    enter("GetStringUTFChars");
    Object *string = object_of("GetStringUTFChars", handle, Object::Kind::string);
    if (allocation_fails()) return nullptr;
    if (is_copy != nullptr) *is_copy = JNI_TRUE;
    const std::string bytes = modified_utf8(string->chars);
    char *chars = lend<char>(bytes.size() + 1, Loan::Kind::utf_chars, string);
    std::memcpy(chars, bytes.c_str(), bytes.size() + 1);
    return chars;
}

void JNICALL ReleaseStringUTFChars(JNIEnv *, jstring handle, const char *chars) {
    enter_allowed_pending("ReleaseStringUTFChars");
    give_back("ReleaseStringUTFChars", chars, Loan::Kind::utf_chars,
              object_of("ReleaseStringUTFChars", handle, Object::Kind::string));
}

void check_region(const char *function, const Object *string, jsize start, jsize length) {
    if (start < 0 || length < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(length) >
                                       string->chars.size()) {
        raise("java/lang/StringIndexOutOfBoundsException", function);
    }
}

void JNICALL GetStringRegion(JNIEnv *, jstring handle, jsize start, jsize length, jchar *out) {
    enter("GetStringRegion");
    const Object *string = object_of("GetStringRegion", handle, Object::Kind::string);
    check_region("GetStringRegion", string, start, length);
    if (state().pending != nullptr) return;
    std::memcpy(out, string->chars.data() + start, static_cast<std::size_t>(length) * sizeof(jchar));
}

void JNICALL GetStringUTFRegion(JNIEnv *, jstring handle, jsize start, jsize length, char *out) {
    enter("GetStringUTFRegion");
    const Object *string = object_of("GetStringUTFRegion", handle, Object::Kind::string);
    check_region("GetStringUTFRegion", string, start, length);
    if (state().pending != nullptr) return;
    const std::string bytes =
        modified_utf8(string->chars.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
    // The JVM writes the terminating NUL too.
    std::memcpy(out, bytes.c_str(), bytes.size() + 1);
}

const jchar *JNICALL GetStringCritical(JNIEnv *, jstring handle, jboolean *is_copy) {
    enter_allowed_pending("GetStringCritical");
    if (state().pending != nullptr) misuse("GetStringCritical", "called with an exception pending");
    Object *string = object_of("GetStringCritical", handle, Object::Kind::string);
    if (allocation_fails()) return nullptr;
    if (is_copy != nullptr) *is_copy = JNI_FALSE;
    ++state().critical_depth;
    auto *units = lend<jchar>(string->chars.size() * sizeof(jchar), Loan::Kind::critical_chars, string);
    std::memcpy(units, string->chars.data(), string->chars.size() * sizeof(jchar));
    return units;
}

void JNICALL ReleaseStringCritical(JNIEnv *, jstring handle, const jchar *units) {
    State &s = state();
    if (s.critical_depth <= 0) misuse("ReleaseStringCritical", "outside a critical region");
    give_back("ReleaseStringCritical", units, Loan::Kind::critical_chars,
              object_of("ReleaseStringCritical", handle, Object::Kind::string));
    --s.critical_depth;
}

Object *array_of(const char *function, jarray handle) {
    Object *object = reinterpret_cast<Object *>(handle);
    if (object == nullptr) misuse(function, "NULL array");
    if (state().live.count(object) == 0) misuse(function, "an array that is not live");
    if (object->kind != Object::Kind::byte_array && object->kind != Object::Kind::object_array) {
        misuse(function, "not an array");
    }
    return object;
}

jsize JNICALL GetArrayLength(JNIEnv *, jarray handle) {
    enter("GetArrayLength");
    const Object *array = array_of("GetArrayLength", handle);
    return static_cast<jsize>(array->kind == Object::Kind::byte_array ? array->bytes.size() : array->elements.size());
}

jbyte *JNICALL GetByteArrayElements(JNIEnv *, jbyteArray handle, jboolean *is_copy) {
    enter("GetByteArrayElements");
    Object *array = object_of("GetByteArrayElements", handle, Object::Kind::byte_array);
    if (allocation_fails()) return nullptr;
    if (is_copy != nullptr) *is_copy = JNI_TRUE;
    auto *elements = lend<jbyte>(array->bytes.size(), Loan::Kind::byte_elements, array);
    std::memcpy(elements, array->bytes.data(), array->bytes.size());
    return elements;
}

void JNICALL ReleaseByteArrayElements(JNIEnv *, jbyteArray handle, jbyte *elements, jint mode) {
    enter_allowed_pending("ReleaseByteArrayElements");
    Object *array = object_of("ReleaseByteArrayElements", handle, Object::Kind::byte_array);
    if (mode != 0 && mode != JNI_COMMIT && mode != JNI_ABORT) misuse("ReleaseByteArrayElements", "unknown mode");
    if (state().loans.count(elements) == 0) misuse("ReleaseByteArrayElements", "releases what was not handed out");
    if (mode != JNI_ABORT) std::memcpy(&array->bytes[0], elements, array->bytes.size());
    if (mode != JNI_COMMIT) give_back("ReleaseByteArrayElements", elements, Loan::Kind::byte_elements, array);
}

void JNICALL GetByteArrayRegion(JNIEnv *, jbyteArray handle, jsize start, jsize length, jbyte *out) {
    enter("GetByteArrayRegion");
    const Object *array = object_of("GetByteArrayRegion", handle, Object::Kind::byte_array);
    if (start < 0 || length < 0 ||
        static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > array->bytes.size()) {
        raise("java/lang/ArrayIndexOutOfBoundsException", "GetByteArrayRegion");
        return;
    }
    std::memcpy(out, array->bytes.data() + start, static_cast<std::size_t>(length));
}

void *JNICALL GetPrimitiveArrayCritical(JNIEnv *, jarray handle, jboolean *is_copy) {
    enter_allowed_pending("GetPrimitiveArrayCritical");
    if (state().pending != nullptr) misuse("GetPrimitiveArrayCritical", "called with an exception pending");
    Object *array = array_of("GetPrimitiveArrayCritical", handle);
    if (array->kind != Object::Kind::byte_array) misuse("GetPrimitiveArrayCritical", "not a primitive array");
    if (allocation_fails()) return nullptr;
    if (is_copy != nullptr) *is_copy = JNI_FALSE;
    ++state().critical_depth;
    auto *elements = lend<char>(array->bytes.size(), Loan::Kind::critical_array, array);
    std::memcpy(elements, array->bytes.data(), array->bytes.size());
    return elements;
}

void JNICALL ReleasePrimitiveArrayCritical(JNIEnv *, jarray handle, void *elements, jint mode) {
    State &s = state();
    if (s.critical_depth <= 0) misuse("ReleasePrimitiveArrayCritical", "outside a critical region");
    Object *array = array_of("ReleasePrimitiveArrayCritical", handle);
    if (s.loans.count(elements) == 0) misuse("ReleasePrimitiveArrayCritical", "releases what was not handed out");
    if (mode != JNI_ABORT) std::memcpy(&array->bytes[0], elements, array->bytes.size());
    if (mode != JNI_COMMIT) {
        give_back("ReleasePrimitiveArrayCritical", elements, Loan::Kind::critical_array, array);
        --s.critical_depth;
    }
}

jobjectArray JNICALL NewObjectArray(JNIEnv *, jsize length, jclass element_class, jobject initial) {
    enter("NewObjectArray");
    object_of("NewObjectArray", element_class, Object::Kind::class_ref);
    if (length < 0) misuse("NewObjectArray", "a negative length");
    Object *first = nullptr;
    if (initial != nullptr) {
        first = reinterpret_cast<Object *>(initial);
        if (state().live.count(first) == 0) misuse("NewObjectArray", "an initial element that is not live");
    }
    if (allocation_fails()) return nullptr;
    Object *array = make(Object::Kind::object_array, true);
    // The elements are the objects themselves, not the references to them:
    // keep a copy that outlives a DeleteLocalRef of the initial element.
    Object *kept = nullptr;
    if (first != nullptr) {
        kept = make(first->kind, false);
        *kept = *first;
        kept->local = false;
    }
    array->elements.assign(static_cast<std::size_t>(length), kept);
    return reinterpret_cast<jobjectArray>(array);
}

jobject JNICALL GetObjectArrayElement(JNIEnv *, jobjectArray handle, jsize index) {
    enter("GetObjectArrayElement");
    const Object *array = object_of("GetObjectArrayElement", handle, Object::Kind::object_array);
    if (index < 0 || static_cast<std::size_t>(index) >= array->elements.size()) {
        raise("java/lang/ArrayIndexOutOfBoundsException", "GetObjectArrayElement");
        return nullptr;
    }
    const Object *element = array->elements[static_cast<std::size_t>(index)];
    if (element == nullptr) return nullptr;
    Object *ref = make(element->kind, true);
    *ref = *element;
    ref->local = true;
    return reinterpret_cast<jobject>(ref);
}

void JNICALL SetObjectArrayElement(JNIEnv *, jobjectArray handle, jsize index, jobject value) {
    enter("SetObjectArrayElement");
    Object *array = object_of("SetObjectArrayElement", handle, Object::Kind::object_array);
    if (index < 0 || static_cast<std::size_t>(index) >= array->elements.size()) {
        raise("java/lang/ArrayIndexOutOfBoundsException", "SetObjectArrayElement");
        return;
    }
    Object *kept = nullptr;
    if (value != nullptr) {
        Object *object = reinterpret_cast<Object *>(value);
        if (state().live.count(object) == 0) misuse("SetObjectArrayElement", "a value that is not live");
        if (object->kind != Object::Kind::string) misuse("SetObjectArrayElement", "stores a non-String");
        kept = make(object->kind, false);
        *kept = *object;
        kept->local = false;
    }
    array->elements[static_cast<std::size_t>(index)] = kept;
}

// ---- The JVM's charsets, as far as the library asks them -------------------------
//
// The file-name charset the library learns is the current locale's codeset
// (System.getProperty("sun.jnu.encoding")), with the JDK's canonical name
// (Charset.name()) for the C locale's.
//
// The fake JVM's charset of a codeset is glibc's table, so that the
// reference (written with iconv) can judge: Charset.forName, String.getBytes
// (a character it cannot write as '?', as the JDK writes it), new
// String(bytes, charset) (a byte it cannot read as U+FFFD) and equals.

int get_bytes_id, from_bytes_id, equals_id, for_name_id, name_id, get_property_id;

jobject JNICALL NewGlobalRef(JNIEnv *, jobject handle) {
    enter_allowed_pending("NewGlobalRef");
    Object *object = reinterpret_cast<Object *>(handle);
    if (object == nullptr) return nullptr;
    if (state().live.count(object) == 0) misuse("NewGlobalRef", "a reference that is not live");
    Object *global = make(object->kind, false);
    *global = *object;
    global->local = false;
    global->global = true;
    return reinterpret_cast<jobject>(global);
}

jmethodID method_id(const char *function, jclass clazz, const char *name, const char *signature, bool is_static) {
    enter(function);
    Object *klass = object_of(function, clazz, Object::Kind::class_ref);
    const std::string wanted = klass->name + "." + name + signature;
    int *id = nullptr;
    if (!is_static && wanted == "java/lang/String.getBytes(Ljava/nio/charset/Charset;)[B") id = &get_bytes_id;
    if (!is_static && wanted == "java/lang/String.<init>([BLjava/nio/charset/Charset;)V") id = &from_bytes_id;
    if (!is_static && wanted == "java/lang/String.equals(Ljava/lang/Object;)Z") id = &equals_id;
    if (is_static && wanted == "java/nio/charset/Charset.forName(Ljava/lang/String;)Ljava/nio/charset/Charset;") {
        id = &for_name_id;
    }
    if (!is_static && wanted == "java/nio/charset/Charset.name()Ljava/lang/String;") id = &name_id;
    if (is_static && wanted == "java/lang/System.getProperty(Ljava/lang/String;)Ljava/lang/String;") {
        id = &get_property_id;
    }
    if (id == nullptr) {
        raise("java/lang/NoSuchMethodError", wanted);
        return nullptr;
    }
    return reinterpret_cast<jmethodID>(id);
}

jmethodID JNICALL GetMethodID(JNIEnv *, jclass clazz, const char *name, const char *signature) {
    return method_id("GetMethodID", clazz, name, signature, false);
}

jmethodID JNICALL GetStaticMethodID(JNIEnv *, jclass clazz, const char *name, const char *signature) {
    return method_id("GetStaticMethodID", clazz, name, signature, true);
}

// The text of a character at a time in codeset, '?' for one it cannot write.
std::string encoded(const Utf16 &text, const std::string &codeset) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Utf16 character(1, text[i]);
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            character += text[++i];
        }
        std::string bytes;
        std::string back;
        // A lone half's 3-byte form is no UTF-8 for iconv: it cannot be written.
        const std::string utf8 = fallback_utf8(character);
        if (convert(utf8, "UTF-8", codeset.c_str(), bytes) && convert(bytes, codeset.c_str(), "UTF-8", back) &&
            back == utf8) {
            out += bytes;
        } else {
            out += '?';
        }
    }
    return out;
}

// bytes read in codeset, U+FFFD for each byte where no character begins.
Utf16 decoded(const std::string &bytes, const std::string &codeset) {
    Utf16 text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        bool read = false;
        for (std::size_t n = 1; n <= 4 && i + n <= bytes.size() && !read; ++n) {
            std::string utf8;
            Utf16 units;
            if (convert(bytes.substr(i, n), codeset.c_str(), "UTF-8", utf8) && decode_utf8(utf8, units) &&
                !units.empty()) {
                text += units;
                i += n;
                read = true;
            }
        }
        if (!read) {
            text += u'\uFFFD';
            ++i;
        }
    }
    return text;
}

jobject JNICALL CallStaticObjectMethodV(JNIEnv *, jclass clazz, jmethodID method, va_list args) {
    enter("CallStaticObjectMethodV");
    object_of("CallStaticObjectMethodV", clazz, Object::Kind::class_ref);
    if (method == reinterpret_cast<jmethodID>(&get_property_id)) {
        // sun.jnu.encoding as a JDK started in the current locale names it:
        // the locale's codeset (the fake knows no other property).
        const Object *key = object_of("System.getProperty", va_arg(args, jobject), Object::Kind::string);
        if (key->chars != u"sun.jnu.encoding") return nullptr;
        if (allocation_fails()) return nullptr;
        const char *codeset = nl_langinfo(CODESET);
        Object *value = make(Object::Kind::string, true);
        for (const char *c = codeset != nullptr ? codeset : ""; *c != '\0'; ++c) value->chars += static_cast<char16_t>(*c);
        return reinterpret_cast<jobject>(value);
    }
    if (method != reinterpret_cast<jmethodID>(&for_name_id)) misuse("CallStaticObjectMethodV", "an unknown method");
    const Object *name = object_of("Charset.forName", va_arg(args, jobject), Object::Kind::string);
    std::string codeset;
    for (char16_t unit : name->chars) codeset += static_cast<char>(unit);
    const iconv_t handle = iconv_open(codeset.c_str(), "UTF-8");
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        raise("java/nio/charset/UnsupportedCharsetException", codeset);
        return nullptr;
    }
    iconv_close(handle);
    Object *charset = make(Object::Kind::charset, true);
    charset->name = codeset;
    return reinterpret_cast<jobject>(charset);
}

jobject JNICALL CallObjectMethodV(JNIEnv *, jobject handle, jmethodID method, va_list args) {
    enter("CallObjectMethodV");
    if (method == reinterpret_cast<jmethodID>(&name_id)) {
        // Charset.name(): the JDK's canonical name of glibc's codeset name.
        const Object *charset = object_of("Charset.name", handle, Object::Kind::charset);
        if (allocation_fails()) return nullptr;
        const std::string canonical = charset->name == "ANSI_X3.4-1968" ? "US-ASCII" : charset->name;
        Object *name = make(Object::Kind::string, true);
        for (char c : canonical) name->chars += static_cast<char16_t>(c);
        return reinterpret_cast<jobject>(name);
    }
    const Object *string = object_of("CallObjectMethodV", handle, Object::Kind::string);
    if (method != reinterpret_cast<jmethodID>(&get_bytes_id)) misuse("CallObjectMethodV", "an unknown method");
    const Object *charset = object_of("String.getBytes", va_arg(args, jobject), Object::Kind::charset);
    if (allocation_fails()) return nullptr;
    Object *array = make(Object::Kind::byte_array, true);
    array->bytes = encoded(string->chars, charset->name);
    return reinterpret_cast<jobject>(array);
}

jobject JNICALL NewObjectV(JNIEnv *, jclass clazz, jmethodID method, va_list args) {
    enter("NewObjectV");
    object_of("NewObjectV", clazz, Object::Kind::class_ref);
    if (method != reinterpret_cast<jmethodID>(&from_bytes_id)) misuse("NewObjectV", "an unknown constructor");
    const Object *bytes = object_of("new String", va_arg(args, jobject), Object::Kind::byte_array);
    const Object *charset = object_of("new String", va_arg(args, jobject), Object::Kind::charset);
    if (allocation_fails()) return nullptr;
    Object *string = make(Object::Kind::string, true);
    string->chars = decoded(bytes->bytes, charset->name);
    return reinterpret_cast<jobject>(string);
}

jboolean JNICALL CallBooleanMethodV(JNIEnv *, jobject handle, jmethodID method, va_list args) {
    enter("CallBooleanMethodV");
    const Object *string = object_of("CallBooleanMethodV", handle, Object::Kind::string);
    if (method != reinterpret_cast<jmethodID>(&equals_id)) misuse("CallBooleanMethodV", "an unknown method");
    const Object *other = object_of("String.equals", va_arg(args, jobject), Object::Kind::string);
    return string->chars == other->chars ? JNI_TRUE : JNI_FALSE;
}

jbyteArray JNICALL NewByteArray(JNIEnv *, jsize length) {
    enter("NewByteArray");
    if (length < 0) misuse("NewByteArray", "a negative length");
    if (allocation_fails()) return nullptr;
    Object *array = make(Object::Kind::byte_array, true);
    array->bytes.assign(static_cast<std::size_t>(length), '\0');
    return reinterpret_cast<jbyteArray>(array);
}

void JNICALL SetByteArrayRegion(JNIEnv *, jbyteArray handle, jsize start, jsize length, const jbyte *in) {
    enter("SetByteArrayRegion");
    Object *array = object_of("SetByteArrayRegion", handle, Object::Kind::byte_array);
    if (start < 0 || length < 0 || static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > array->bytes.size()) {
        misuse("SetByteArrayRegion", "a region outside the array");
    }
    std::memcpy(&array->bytes[static_cast<std::size_t>(start)], in, static_cast<std::size_t>(length));
}

// ---- Every other slot ------------------------------------------------------------

template <std::size_t I>
void JNICALL unimplemented_slot() {
    std::fprintf(stderr, "fake JNIEnv: function table slot %zu is not implemented\n", I);
    std::abort();
}

template <std::size_t... I>
void fill_unimplemented(void **slots, std::index_sequence<I...>) {
    ((slots[I] = reinterpret_cast<void *>(&unimplemented_slot<I>)), ...);
}

constexpr std::size_t SLOT_COUNT = sizeof(JNINativeInterface_) / sizeof(void *);

}  // namespace

FakeJvm &FakeJvm::instance() {
    static FakeJvm jvm;
    return jvm;
}

FakeJvm::FakeJvm() : env_(), table_() {
    fill_unimplemented(reinterpret_cast<void **>(&table_), std::make_index_sequence<SLOT_COUNT>());
    table_.GetVersion = GetVersion;
    table_.FindClass = FindClass;
    table_.ThrowNew = ThrowNew;
    table_.ExceptionOccurred = ExceptionOccurred;
    table_.ExceptionDescribe = ExceptionDescribe;
    table_.ExceptionClear = ExceptionClear;
    table_.ExceptionCheck = ExceptionCheck;
    table_.DeleteLocalRef = DeleteLocalRef;
    table_.EnsureLocalCapacity = EnsureLocalCapacity;
    table_.NewLocalRef = NewLocalRef;
    table_.IsSameObject = IsSameObject;
    table_.NewString = NewString;
    table_.GetStringLength = GetStringLength;
    table_.GetStringChars = GetStringChars;
    table_.ReleaseStringChars = ReleaseStringChars;
    table_.NewStringUTF = NewStringUTF;
    table_.GetStringUTFLength = GetStringUTFLength;
    table_.GetStringUTFChars = GetStringUTFChars;
    table_.ReleaseStringUTFChars = ReleaseStringUTFChars;
    table_.GetStringRegion = GetStringRegion;
    table_.GetStringUTFRegion = GetStringUTFRegion;
    table_.GetStringCritical = GetStringCritical;
    table_.ReleaseStringCritical = ReleaseStringCritical;
    table_.GetArrayLength = GetArrayLength;
    table_.GetByteArrayElements = GetByteArrayElements;
    table_.ReleaseByteArrayElements = ReleaseByteArrayElements;
    table_.GetByteArrayRegion = GetByteArrayRegion;
    table_.GetPrimitiveArrayCritical = GetPrimitiveArrayCritical;
    table_.ReleasePrimitiveArrayCritical = ReleasePrimitiveArrayCritical;
    table_.NewObjectArray = NewObjectArray;
    table_.GetObjectArrayElement = GetObjectArrayElement;
    table_.SetObjectArrayElement = SetObjectArrayElement;
    table_.NewGlobalRef = NewGlobalRef;
    table_.GetMethodID = GetMethodID;
    table_.GetStaticMethodID = GetStaticMethodID;
    table_.CallStaticObjectMethodV = CallStaticObjectMethodV;
    table_.CallObjectMethodV = CallObjectMethodV;
    table_.NewObjectV = NewObjectV;
    table_.CallBooleanMethodV = CallBooleanMethodV;
    table_.NewByteArray = NewByteArray;
    table_.SetByteArrayRegion = SetByteArrayRegion;
    env_.functions = &table_;
}

JNIEnv *FakeJvm::env() { return &env_; }

void FakeJvm::reset() {
    State &s = state();
    // Global references outlive the call: the library keeps its classes and
    // charsets.
    std::vector<std::unique_ptr<Object>> kept;
    for (auto &object : s.arena) {
        if (object->global) kept.push_back(std::move(object));
    }
    s.arena = std::move(kept);
    s.live.clear();
    for (const auto &object : s.arena) s.live.insert(object.get());
    s.loans.clear();
    s.loan_storage.clear();
    s.pending = nullptr;
    s.thrown.clear();
    s.local_refs = 0;
    s.local_capacity = GUARANTEED_LOCAL_REFS;
    s.critical_depth = 0;
    s.allocations = 0;
    s.fail_at = 0;
    s.failed = false;
    s.hide_package_classes = false;
    s.hide_java_lang_exception = false;
    s.accept_any_throw_message = false;
}

void FakeJvm::check_released() const {
    const State &s = state();
    if (!s.loans.empty()) misuse("return", std::to_string(s.loans.size()) + " text(s) or array(s) never released");
    if (s.critical_depth != 0) misuse("return", "a critical region left open");
}

jstring FakeJvm::string(const Utf16 &text) {
    Object *string = make(Object::Kind::string, false);
    string->chars = text;
    return reinterpret_cast<jstring>(string);
}

jstring FakeJvm::string_from_latin1(const std::string &bytes) {
    Utf16 text;
    for (unsigned char byte : bytes) text += static_cast<char16_t>(byte);
    return string(text);
}

jbyteArray FakeJvm::byte_array(const std::string &bytes) {
    Object *array = make(Object::Kind::byte_array, false);
    array->bytes = bytes;
    return reinterpret_cast<jbyteArray>(array);
}

void FakeJvm::fail_allocation_at(int k) { state().fail_at = k; }
bool FakeJvm::allocation_failed() const { return state().failed; }

void FakeJvm::hide_classes(bool package_classes, bool java_lang_exception) {
    state().hide_package_classes = package_classes;
    state().hide_java_lang_exception = java_lang_exception;
}

void FakeJvm::accept_any_throw_message(bool accept) { state().accept_any_throw_message = accept; }

bool FakeJvm::exception_pending() const { return state().pending != nullptr; }
const std::vector<Thrown> &FakeJvm::thrown() const { return state().thrown; }

Utf16 FakeJvm::text_of(jobject string) const {
    return object_of("result", string, Object::Kind::string)->chars;
}

std::vector<Utf16> FakeJvm::texts_of(jobject array) const {
    std::vector<Utf16> texts;
    for (const Object *element : object_of("result", array, Object::Kind::object_array)->elements) {
        if (element == nullptr) finding("a String[] from the library holds no null", "");
        texts.push_back(element->chars);
    }
    return texts;
}

}  // namespace fuzz
