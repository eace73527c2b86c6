// Ventrix_ThrowException with any kind, any errno and any message bytes,
// through the fake JNIEnv, with the package's classes (and
// java/lang/Exception) present or missing.
//
// Input: [kind: 4 bytes] [errno: 4 bytes] [switches] message...
//
// Properties: the class is the kind's (java/lang/Exception when the
// package's is missing; nothing thrown, the lookup's error pending, when
// that is missing too); the message is "[ERRNO: %.3d] MSG: ", the caller's
// message, " : " and the kind's standard message, cut to 1023 bytes; it is
// modified UTF-8, as ThrowNew requires; JNI's rules (fake_jni.hpp).

#include "harness/fake_jni.hpp"
#include "harness/known_faults.hpp"
#include "harness/library.hpp"
#include "harness/reference.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Kind {
    const char *class_name;
    const char *standard_message;
};

// By ExceptionKind; the first row for every value outside 1 to 7.
const Kind KINDS[] = {
    {"com/kel/io/file/exception/ExtendedIOException",
     "An unknown or unexpected file I/O error has occurred.  Please consult the ERRNO value for your operating-system."},
    {"com/kel/io/file/exception/AccessDeniedException",
     "The current user does not have sufficient authority to perform the requested operation."},
    {"com/kel/io/file/exception/FileNotFoundException",
     "The file referenced by this object does not appear to reside on disk."},
    {"com/kel/io/file/exception/ExtendedIOException",
     "An unknown File IO error has occurred.  Please consult up the ERRNO value for your OS."},
    {"com/kel/io/file/exception/InvalidUserException", "A file was attempted to be assigned to an invalid user."},
    {"com/kel/io/file/exception/InvalidGroupException", "A file was attempted to be assigned to an invalid group."},
    {"com/kel/io/file/exception/NotSupportedException",
     "The filesystem operation attempted is not supported by the underlying operating-system file-system."},
    {"java/lang/OutOfMemoryError",
     "The operating system refused to allocate any more memory to the current process.  Please free up or add "
     "memory to the system."},
};

const Kind &kind_of(std::int32_t kind) { return kind >= 1 && kind <= 7 ? KINDS[kind] : KINDS[0]; }

std::int32_t int32_at(const std::uint8_t *p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

// What ThrowNew must be handed for composed bytes: their UTF-8 reading as
// modified UTF-8.  A valid sequence stays (one above U+FFFF as its surrogate
// pair), every other byte is U+FFFD, and a sequence cut by the 1023-byte
// bound is dropped.
std::string modified_utf8_reading(const std::string &bytes) {
    std::string out;
    const auto put3 = [&out](std::uint32_t unit) {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    };
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned b = p[i];
        std::size_t len = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                                                                     : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
        std::uint32_t code = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = len != 0 && i + len <= n;
        for (std::size_t k = 1; valid && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (valid && len == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (valid && len == 4 && (code < 0x10000 || code > 0x10FFFF)) valid = false;
        if (!valid && len > 1 && n == NATIVE_PATH_SIZE - 1 && i + len > n) {
            // Cut by the bound: dropped if what there is of it could begin it.
            bool prefix = true;
            for (std::size_t k = i + 1; k < n; ++k) prefix = prefix && (p[k] & 0xC0) == 0x80;
            if (prefix) break;
        }
        if (!valid) {
            put3(0xFFFD);
            ++i;
            continue;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            put3(code);
        } else {
            put3(0xD800 + ((code - 0x10000) >> 10));
            put3(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        i += len;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::discard_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 9) return 0;
    const std::int32_t kind = int32_at(data);
    const std::int32_t error_number = int32_at(data + 4);
    const std::uint8_t switches = data[8];
    const bool null_message = (switches & 0x01) != 0;
    const int missing = (switches >> 1) & 0x03;  // 0 none, 1 the package's classes, 2 and java/lang/Exception
    fuzz::set_trace((switches & 0x08) != 0, (switches & 0x10) != 0);
    const std::string bytes(reinterpret_cast<const char *>(data + 9), size - 9);
    const std::string message = bytes.c_str();

    fuzz::FakeJvm &jvm = fuzz::FakeJvm::instance();
    jvm.reset();
    jvm.hide_classes(missing >= 1, missing >= 2);
    Ventrix_ThrowException(jvm.env(), kind, null_message ? nullptr : message.c_str(), error_number);
    jvm.check_released();
    fuzz::set_trace(false, false);

    const Kind &expected_kind = kind_of(kind);
    const bool package_class = std::strncmp(expected_kind.class_name, "com/", 4) == 0;
    std::string expected_class = expected_kind.class_name;
    if (package_class && missing >= 1) expected_class = "java/lang/Exception";
    const std::string what = "kind " + std::to_string(kind) + ", errno " + std::to_string(error_number) +
                             ", message \"" + fuzz::escaped(message) + "\"";

    fuzz::expect(jvm.exception_pending(), "an exception is pending afterwards", what);
    if (package_class && missing >= 2) {
        fuzz::expect(jvm.thrown().empty(), "without any class to raise, nothing is thrown", what);
        return 0;
    }
    fuzz::expect(jvm.thrown().size() == 1, "one exception is thrown", what);
    const fuzz::Thrown &thrown = jvm.thrown()[0];
    fuzz::expect(thrown.class_name == expected_class, "the kind's class is thrown",
                 what + ", thrown " + thrown.class_name);

    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "[ERRNO: %.3d] MSG: ", error_number);
    const std::string whole =
        std::string(prefix) + (null_message ? "" : message) + " : " + expected_kind.standard_message;
    const std::string expected_message = modified_utf8_reading(whole.substr(0, NATIVE_PATH_SIZE - 1));
    fuzz::expect(thrown.message == expected_message,
                 "the message is prefix, text, separator and standard text, cut to 1023 bytes, as modified UTF-8",
                 what + ", thrown \"" + fuzz::escaped(thrown.message) + "\"");
    return 0;
}
