// The steps every native method shares: the NULL test and conversion of its
// string arguments (NativePath), system calls retried on EINTR
// (retry_on_eintr), the classification of a failure by the method's own
// table (FailureRow, raise_failure), and the call and its raise together
// (call_or_raise, call_once_or_raise).
#pragma once

#include "text.hpp"
#include "trace.hpp"

#include <errno.h>

#include <cstddef>
#include <initializer_list>

namespace ventrix {

// Calls call(args...) until it does not fail with EINTR; for system calls
// that return -1 and set errno.  Returns the last result, errno intact.
// The system call itself is handed over (retry_on_eintr(lstat, path, &st)),
// so that the path to it passes this one function; a lambda without
// arguments serves for anything else (an overloaded or variadic call such as
// open, or more than one call).  The arguments are taken by reference, so a
// call that fills a record or an array it is handed fills the caller's.
// errno is looked at only after a failure: written as a do-while loop, the
// compiler fetches errno's address before every call.
template <typename Call, typename... Args>
auto retry_on_eintr(Call call, Args &&...args) -> decltype(call(args...)) {
    decltype(call(args...)) result = call(args...);
    while (result == -1 && errno == EINTR) result = call(args...);
    return result;
}

// One row of a method's failure table: the errno values it matches, the
// exception kind it raises (0 for a failure that is no error) and its message.
// A row with no errno values matches every value: it is the table's last row.
// Unused slots hold 0, which is never an errno.
struct FailureRow {
    int kind;
    const char *message;
    int errnos[4];

    constexpr bool matches(int error_number) const {
        if (errnos[0] == 0) return true;
        for (int candidate : errnos) {
            if (candidate != 0 && candidate == error_number) return true;
        }
        return false;
    }
};

// The first row of the table that matches error_number.
template <std::size_t N>
constexpr const FailureRow &classify(int error_number, const FailureRow (&table)[N]) {
    static_assert(N > 0, "a failure table needs at least its catch-all row");
    for (const FailureRow &row : table) {
        if (row.matches(error_number)) return row;
    }
    return table[N - 1];
}

// Raises the exception of the table's row for error_number, if that row
// raises one.  Returns true when an exception is now pending.
template <std::size_t N>
bool raise_failure(JNIEnv *env, int error_number, const FailureRow (&table)[N]) {
    const FailureRow &row = classify(error_number, table);
    if (row.kind == 0) return false;
    Ventrix_ThrowException(env, row.kind, row.message, error_number);
    return true;
}

// The message every single-path method raises for a NULL path.
constexpr const char *NULL_FILENAME_MESSAGE = "filename passed in was NULL.";

// Raises EXC_EXTENDED_IO for a NULL argument, errno 0.
inline void raise_null_argument(JNIEnv *env, const char *message) {
    Ventrix_ThrowException(env, EXC_EXTENDED_IO, message, 0);
}

// A Java string argument as native text for a system call.
//
//     NativePath path(env, jpath);
//     if (!path.ready(env, NULL_FILENAME_MESSAGE, STATUS_FAILURES)) return 0;
//
// A text that cannot be handed to the system as it is is refused rather
// than altered: its first 1023 bytes, or its UTF-8 bytes where the charset
// cannot write it, would name another file.  The crossing is decided once
// per call: a second argument, and the texts the call hands back, take the
// first argument's.
class NativePath {
public:
    NativePath(JNIEnv *env, jstring string, const Crossing &crossing = Crossing::of_locale())
        : crossing_(crossing), is_null_(string == nullptr) {
        native_[0] = '\0';
        if (!is_null_) status_ = to_native(env, string, crossing_, java_text_, native_, &text_);
    }
    NativePath(const NativePath &) = delete;
    NativePath &operator=(const NativePath &) = delete;

    const Crossing &crossing() const { return crossing_; }

    bool is_null() const { return is_null_; }
    // The JVM could not supply the text and left its exception pending.
    bool unavailable() const { return status_ == TextStatus::unavailable; }
    // The native form needs more than NATIVE_PATH_SIZE - 1 bytes.
    bool too_long() const { return status_ == TextStatus::too_long; }
    // The file-name charset cannot write the text, or it holds U+0000.
    bool unwritable() const { return status_ == TextStatus::unwritable; }

    // True when the text can be handed to the system.  Otherwise an exception
    // is pending and the native returns at once: the NULL exception, the
    // JVM's own, or the failure table's row for ENAMETOOLONG or EILSEQ.
    template <std::size_t N>
    bool ready(JNIEnv *env, const char *null_message, const FailureRow (&failures)[N]) const {
        if (status_ == TextStatus::complete && !is_null_) return true;
        if (is_null_) {
            raise_null_argument(env, null_message);
        } else if (too_long()) {
            raise_failure(env, ENAMETOOLONG, failures);
        } else if (unwritable()) {
            raise_failure(env, EILSEQ, failures);
        }
        return false;
    }

    // The native text; for a text that is not complete, whatever part of it
    // the conversion left, for the trace only.
    const char *c_str() const { return text_; }

private:
    Crossing crossing_;
    bool is_null_;
    TextStatus status_ = TextStatus::complete;
    const char *text_ = native_;
    char native_[NATIVE_PATH_SIZE];
    char java_text_[JAVA_TEXT_SIZE];
};

// Makes call(args...) once (a system call that returns -1 and sets errno
// when it fails) and returns its result.  On -1 the row of failures for
// errno is raised; errno is read at once, before a trace line or a JNI call
// could change it.
template <std::size_t N, typename Call, typename... Args>
auto call_once_or_raise(JNIEnv *env, const FailureRow (&failures)[N], Call call, Args... args)
    -> decltype(call(args...)) {
    const auto result = call(args...);
    if (result == -1) raise_failure(env, errno, failures);
    return result;
}

// The same for a call that is repeated as long as it fails with EINTR.
// True when it succeeded.
template <std::size_t N, typename Call, typename... Args>
bool call_or_raise(JNIEnv *env, const FailureRow (&failures)[N], Call call, Args... args) {
    if (retry_on_eintr(call, args...) != -1) return true;
    raise_failure(env, errno, failures);
    return false;
}

}  // namespace ventrix
