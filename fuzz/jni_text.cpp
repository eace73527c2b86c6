// The crossings between Java strings and native text, through the fake
// JNIEnv: Ventrix_GetNativeStringFromJString, Ventrix_GetNativeStringFromArray,
// and a whole round trip, a text made a link's target by createSymLink and
// read back by getSymLinkValue.
//
// Input: [locale] [mode and switches] [size: 2 bytes] [JVM failure] payload...
//
// Properties: the JVM's rules (fake_jni.hpp); the buffer is NUL-terminated
// and never written past its size; a text the locale's codeset can write,
// and whose bytes read back as the very text, arrives as exactly that native
// form, and comes back from the file system unchanged (the fake JVM's
// charsets are glibc's tables); a text that cannot be written, or whose native form does not
// fit 1023 bytes, is refused (errno EILSEQ, or the not-found row with
// ENAMETOOLONG) and nothing is created; the C locale's UTF-8 fallback,
// which cannot collide, is kept; a lone surrogate is refused or goes out as
// its own 3-byte form; any native bytes come back as a valid Java
// string, the very text wherever the bytes are one; a failure of the JVM
// ends the call with the JVM's exception and nothing else.

#include "harness/fake_jni.hpp"
#include "harness/known_faults.hpp"
#include "harness/library.hpp"
#include "harness/locales.hpp"
#include "harness/reference.hpp"
#include "harness/texts.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using fuzz::FakeJvm;
using fuzz::NativeForm;
using fuzz::Utf16;

constexpr std::size_t ARGUMENT_LIMIT = NATIVE_PATH_SIZE - 1;

std::string link_path;

std::string errno_prefix(int error_number) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "[ERRNO: %.3d] MSG: ", error_number);
    return prefix;
}

bool link_exists() {
    struct stat status;
    return lstat(link_path.c_str(), &status) == 0;
}

std::string link_text() {
    char bytes[PATH_MAX + 1];
    const ssize_t length = readlink(link_path.c_str(), bytes, sizeof bytes);
    return length < 0 ? std::string() : std::string(bytes, static_cast<std::size_t>(length));
}

// The call raised exactly one exception, with this errno, and made nothing.
void expect_refused(const FakeJvm &jvm, int error_number, const std::string &what) {
    fuzz::expect(jvm.thrown().size() == 1, "a refused text raises one exception", what);
    fuzz::expect(jvm.thrown()[0].message.rfind(errno_prefix(error_number), 0) == 0,
                 "a refused text carries the refusal's errno", what + ", message: " + jvm.thrown()[0].message);
    fuzz::expect(!link_exists(), "a refused text creates nothing", what);
}

// The length a text's native form would have with each U+0000 as JNI's two
// bytes: a text both unwritable and too long may be refused for either.
std::size_t length_beside_nul(const Utf16 &text) {
    Utf16 without;
    for (char16_t unit : text) {
        if (unit == 0) {
            without += u"xx";
        } else {
            without += unit;
        }
    }
    return fuzz::native_form(without).bytes.size();
}

// The state a failure of the JVM leaves: its own exception, nothing raised
// by the library after it, nothing made.
void expect_jvm_failure_kept(const FakeJvm &jvm) {
    fuzz::expect(jvm.exception_pending(), "a JVM failure leaves its exception pending");
    fuzz::expect(jvm.thrown().empty(), "nothing is raised after a JVM failure");
}

// Round trip: createSymLink(link, text), then getSymLinkValue(link).
void round_trip(FakeJvm &jvm, const Utf16 &text, int fail_at) {
    JNIEnv *env = jvm.env();
    jvm.reset();
    jvm.fail_allocation_at(fail_at);
    Java_com_kel_io_file_UnixVentrix_createSymLink(env, nullptr, jvm.string_from_latin1(link_path),
                                                   jvm.string(text));
    jvm.check_released();
    if (jvm.allocation_failed()) {
        expect_jvm_failure_kept(jvm);
        fuzz::expect(!link_exists(), "a JVM failure creates nothing");
        return;
    }

    const NativeForm form = fuzz::native_form(text);
    const std::string what = "text \"" + fuzz::escaped(text) + "\"";
    const std::string made = link_exists() ? link_text() : std::string();
    switch (form.kind) {
    case NativeForm::written:
    case NativeForm::fallback:
        if (text.empty()) {
            // symlink refuses an empty target itself.
            expect_refused(jvm, ENOENT, what);
            return;
        }
        if (form.bytes.size() > ARGUMENT_LIMIT) {
            expect_refused(jvm, ENAMETOOLONG, what + ", native form of " + std::to_string(form.bytes.size()) +
                                                  " bytes");
            return;
        }
        fuzz::expect(jvm.thrown().empty(), "a text that can be written raises nothing",
                     what + ", raised: " + (jvm.thrown().empty() ? "" : jvm.thrown()[0].message));
        fuzz::expect(made == form.bytes, "a text reaches the system as its native form",
                     what + ", native \"" + fuzz::escaped(form.bytes) + "\", link holds \"" +
                         fuzz::escaped(made) + "\"");
        break;
    case NativeForm::unwritable:
        expect_refused(jvm, length_beside_nul(text) > ARGUMENT_LIMIT && !jvm.thrown().empty() &&
                                    jvm.thrown()[0].message.rfind(errno_prefix(ENAMETOOLONG), 0) == 0
                                ? ENAMETOOLONG
                                : EILSEQ,
                       what);
        return;
    case NativeForm::ill_formed:
        // No codeset writes a lone surrogate: it is refused, or goes out in
        // the one form that names no other text, each unit on its own.
        fuzz::expect(!link_exists() || made == form.bytes, "a lone surrogate is refused or kept apart",
                     what + ", link holds \"" + fuzz::escaped(made) + "\"");
        return;
    }
    if (!link_exists()) return;

    jvm.reset();
    const jstring back = Java_com_kel_io_file_UnixVentrix_getSymLinkValue(env, nullptr,
                                                                          jvm.string_from_latin1(link_path));
    jvm.check_released();
    fuzz::expect(back != nullptr && jvm.thrown().empty(), "an existing link's text is read", what);
    if (form.kind == NativeForm::written || form.kind == NativeForm::fallback) {
        const Utf16 returned = jvm.text_of(back);
        fuzz::expect(returned == text, "a text comes back from the system unchanged",
                     what + ", came back \"" + fuzz::escaped(returned) + "\"");
    }
}

// The way back alone: a link holding any bytes, read by getSymLinkValue.
void way_back(FakeJvm &jvm, const std::string &bytes, int fail_at) {
    if (bytes.empty() || symlink(bytes.c_str(), link_path.c_str()) != 0) return;
    JNIEnv *env = jvm.env();
    jvm.reset();
    jvm.fail_allocation_at(fail_at);
    const jstring back = Java_com_kel_io_file_UnixVentrix_getSymLinkValue(env, nullptr,
                                                                          jvm.string_from_latin1(link_path));
    jvm.check_released();
    if (jvm.allocation_failed()) {
        expect_jvm_failure_kept(jvm);
        return;
    }
    const std::string what = "link holds \"" + fuzz::escaped(bytes) + "\"";
    fuzz::expect(back != nullptr && jvm.thrown().empty(), "an existing link's text is read", what);
    Utf16 text;
    if (!fuzz::text_of_native(bytes, text)) return;  // repaired, and valid: the fake checked that
    const Utf16 returned = jvm.text_of(back);
    fuzz::expect(returned == text, "a link's text comes back whole and unchanged",
                 what + ", came back \"" + fuzz::escaped(returned) + "\"");
}

// Ventrix_GetNativeStringFromJString into a buffer of any size.
void from_jstring(FakeJvm &jvm, const Utf16 &text, int size, int fail_at) {
    jvm.reset();
    jvm.fail_allocation_at(fail_at);
    char *buffer = static_cast<char *>(std::malloc(static_cast<std::size_t>(size)));
    std::memset(buffer, 0xAA, static_cast<std::size_t>(size));
    char *result = Ventrix_GetNativeStringFromJString(jvm.env(), buffer, jvm.string(text), size);
    jvm.check_released();
    fuzz::expect(result == buffer, "the helper answers its buffer");
    const std::string what = "text \"" + fuzz::escaped(text) + "\", size " + std::to_string(size);
    if (jvm.allocation_failed()) {
        expect_jvm_failure_kept(jvm);
        fuzz::expect(std::memchr(buffer, 0, static_cast<std::size_t>(size)) != nullptr,
                     "the buffer holds a text after a JVM failure", what);
    } else {
        fuzz::expect(!jvm.exception_pending(), "the helper raises nothing", what);
        fuzz::expect(buffer[size - 1] == '\0', "the buffer ends with NUL in its last byte", what);
        const NativeForm form = fuzz::native_form(text);
        if ((form.kind == NativeForm::written || form.kind == NativeForm::fallback) &&
            form.bytes.size() < static_cast<std::size_t>(size)) {
            fuzz::expect(std::string(buffer) == form.bytes, "a text that fits arrives as its native form",
                         what + ", got \"" + fuzz::escaped(std::string(buffer)) + "\"");
        }
    }
    std::free(buffer);
}

// Ventrix_GetNativeStringFromArray on any bytes, with or without a NUL.
void from_array(FakeJvm &jvm, const std::string &bytes, int size, int fail_at) {
    jvm.reset();
    jvm.fail_allocation_at(fail_at);
    char *buffer = static_cast<char *>(std::malloc(static_cast<std::size_t>(size)));
    std::memset(buffer, 0xAA, static_cast<std::size_t>(size));
    char *result = Ventrix_GetNativeStringFromArray(jvm.env(), buffer, jvm.byte_array(bytes), size);
    jvm.check_released();
    fuzz::expect(result == buffer, "the helper answers its buffer");
    const std::string utf8 = bytes.substr(0, bytes.find('\0'));
    const std::string what = "bytes \"" + fuzz::escaped(bytes) + "\", size " + std::to_string(size);
    if (jvm.allocation_failed()) {
        expect_jvm_failure_kept(jvm);
        fuzz::expect(std::memchr(buffer, 0, static_cast<std::size_t>(size)) != nullptr,
                     "the buffer holds a text after a JVM failure", what);
    } else {
        fuzz::expect(!jvm.exception_pending(), "the helper raises nothing", what);
        fuzz::expect(buffer[size - 1] == '\0', "the buffer ends with NUL in its last byte", what);
        Utf16 text;
        if (fuzz::is_pass_through(fuzz::codeset())) {
            fuzz::expect(std::string(buffer) == utf8.substr(0, static_cast<std::size_t>(size - 1)),
                         "a pass-through codeset copies the bytes", what);
        } else if (fuzz::decode_utf8(utf8, text)) {
            const NativeForm form = fuzz::native_form(text);
            if ((form.kind == NativeForm::written || form.kind == NativeForm::fallback) &&
                form.bytes.size() < static_cast<std::size_t>(size)) {
                fuzz::expect(std::string(buffer) == form.bytes, "a text that fits arrives as its native form",
                             what + ", got \"" + fuzz::escaped(std::string(buffer)) + "\"");
            }
        }
    }
    std::free(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::discard_standard_output();
    char directory[] = "/tmp/ventrix-fuzz-XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    link_path = std::string(directory) + "/link";
    static std::string kept;
    kept = directory;
    std::atexit([] {
        unlink(link_path.c_str());
        rmdir(kept.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 5) return 0;
    fuzz::select_locale(data[0]);
    const std::uint8_t mode = data[1];
    const int buffer_size = 1 + static_cast<int>((data[2] | (data[3] << 8)) % 2100);
    const int fail_at = (data[4] & 0x80) != 0 ? 1 + (data[4] & 0x07) : 0;
    const std::uint8_t *payload = data + 5;
    const std::size_t payload_size = size - 5;
    fuzz::set_trace((mode & 0x04) != 0, (mode & 0x08) != 0);

    FakeJvm &jvm = FakeJvm::instance();
    unlink(link_path.c_str());
    switch (mode & 0x03) {
    case 0:
        from_jstring(jvm, fuzz::java_text(payload, payload_size), buffer_size, fail_at);
        break;
    case 1:
        from_array(jvm, std::string(reinterpret_cast<const char *>(payload), payload_size), buffer_size, fail_at);
        break;
    case 2:
        round_trip(jvm, fuzz::java_text(payload, payload_size), fail_at);
        break;
    default:
        way_back(jvm, std::string(reinterpret_cast<const char *>(payload), payload_size).c_str(), fail_at);
        break;
    }
    unlink(link_path.c_str());
    fuzz::set_trace(false, false);
    return 0;
}
