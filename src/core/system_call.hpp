// The last step of a native's system work: the call, and a failure raised
// from the method's own table with the errno the call left.
#pragma once

#include "frame.hpp"

#include <errno.h>

#include <cstddef>

namespace ventrix {

// Makes call once (a system call that returns -1 and sets errno when it
// fails) and returns its result.  On -1 the row of failures for errno is
// raised; errno is read at once, before a trace line or a JNI call could
// change it.
template <std::size_t N, typename Call>
auto call_once_or_raise(JNIEnv *env, const FailureRow (&failures)[N], Call call) -> decltype(call()) {
    const auto result = call();
    if (result == -1) raise_failure(env, errno, failures);
    return result;
}

// The same for a call that is repeated as long as it fails with EINTR.
// True when it succeeded.
template <std::size_t N, typename Call>
bool call_or_raise(JNIEnv *env, const FailureRow (&failures)[N], Call call) {
    return call_once_or_raise(env, failures, [&] { return retry_on_eintr(call); }) != -1;
}

}  // namespace ventrix
