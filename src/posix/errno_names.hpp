// The error numbers the library names, with this platform's values: the one
// table of errno names, for the Path API's failures and the command's alike,
// and the C library's text for each.
#pragma once

#include <errno.h>

#include <cstddef>
#include <cstring>

namespace ventrix {

// The error numbers the Java side names, by the system's own values.
struct ErrnoName {
    int value;
    const char *name;
};

// Where two names share a value (EAGAIN and EWOULDBLOCK, for example) the
// first one listed is the name given.
constexpr ErrnoName ERRNO_NAMES[] = {
    {EPERM, "EPERM"}, {ENOENT, "ENOENT"}, {ESRCH, "ESRCH"}, {EINTR, "EINTR"}, {EIO, "EIO"},
    {ENXIO, "ENXIO"}, {E2BIG, "E2BIG"}, {ENOEXEC, "ENOEXEC"}, {EBADF, "EBADF"}, {ECHILD, "ECHILD"},
    {EAGAIN, "EAGAIN"}, {ENOMEM, "ENOMEM"}, {EACCES, "EACCES"}, {EFAULT, "EFAULT"}, {ENOTBLK, "ENOTBLK"},
    {EBUSY, "EBUSY"}, {EEXIST, "EEXIST"}, {EXDEV, "EXDEV"}, {ENODEV, "ENODEV"}, {ENOTDIR, "ENOTDIR"},
    {EISDIR, "EISDIR"}, {EINVAL, "EINVAL"}, {ENFILE, "ENFILE"}, {EMFILE, "EMFILE"}, {ENOTTY, "ENOTTY"},
    {ETXTBSY, "ETXTBSY"}, {EFBIG, "EFBIG"}, {ENOSPC, "ENOSPC"}, {ESPIPE, "ESPIPE"}, {EROFS, "EROFS"},
    {EMLINK, "EMLINK"}, {EPIPE, "EPIPE"}, {EDOM, "EDOM"}, {ERANGE, "ERANGE"}, {EDEADLK, "EDEADLK"},
    {ENAMETOOLONG, "ENAMETOOLONG"}, {ENOLCK, "ENOLCK"}, {ENOSYS, "ENOSYS"}, {ENOTEMPTY, "ENOTEMPTY"},
    {ELOOP, "ELOOP"}, {ENOMSG, "ENOMSG"}, {EIDRM, "EIDRM"}, {ENOSTR, "ENOSTR"}, {ENODATA, "ENODATA"},
    {ETIME, "ETIME"}, {ENOSR, "ENOSR"}, {EREMOTE, "EREMOTE"}, {ENOLINK, "ENOLINK"}, {EPROTO, "EPROTO"},
    {EMULTIHOP, "EMULTIHOP"}, {EBADMSG, "EBADMSG"}, {EOVERFLOW, "EOVERFLOW"}, {EILSEQ, "EILSEQ"},
    {EUSERS, "EUSERS"}, {ENOTSOCK, "ENOTSOCK"}, {EDESTADDRREQ, "EDESTADDRREQ"}, {EMSGSIZE, "EMSGSIZE"},
    {EPROTOTYPE, "EPROTOTYPE"}, {ENOPROTOOPT, "ENOPROTOOPT"}, {EPROTONOSUPPORT, "EPROTONOSUPPORT"},
    {ESOCKTNOSUPPORT, "ESOCKTNOSUPPORT"}, {EOPNOTSUPP, "EOPNOTSUPP"}, {ENOTSUP, "ENOTSUP"},
    {EPFNOSUPPORT, "EPFNOSUPPORT"}, {EAFNOSUPPORT, "EAFNOSUPPORT"}, {EADDRINUSE, "EADDRINUSE"},
    {EADDRNOTAVAIL, "EADDRNOTAVAIL"}, {ENETDOWN, "ENETDOWN"}, {ENETUNREACH, "ENETUNREACH"},
    {ENETRESET, "ENETRESET"}, {ECONNABORTED, "ECONNABORTED"}, {ECONNRESET, "ECONNRESET"},
    {ENOBUFS, "ENOBUFS"}, {EISCONN, "EISCONN"}, {ENOTCONN, "ENOTCONN"}, {ESHUTDOWN, "ESHUTDOWN"},
    {ETOOMANYREFS, "ETOOMANYREFS"}, {ETIMEDOUT, "ETIMEDOUT"}, {ECONNREFUSED, "ECONNREFUSED"},
    {EHOSTDOWN, "EHOSTDOWN"}, {EHOSTUNREACH, "EHOSTUNREACH"}, {EALREADY, "EALREADY"},
    {EINPROGRESS, "EINPROGRESS"}, {ESTALE, "ESTALE"}, {EDQUOT, "EDQUOT"}, {ECANCELED, "ECANCELED"},
    {EOWNERDEAD, "EOWNERDEAD"}, {ENOTRECOVERABLE, "ENOTRECOVERABLE"},
};

// The value of a name of the table; 0 for a name it does not hold.
inline int errno_value(const char *name) {
    for (const ErrnoName &known : ERRNO_NAMES) {
        if (std::strcmp(known.name, name) == 0) return known.value;
    }
    return 0;
}

// The first name the table gives value; nullptr for a value it does not hold.
inline const char *errno_name(int value) {
    for (const ErrnoName &known : ERRNO_NAMES) {
        if (known.value == value) return known.name;
    }
    return nullptr;
}

// The C library's own text for value in the C locale, whatever locale the
// process runs under, into buffer (size bytes, NUL-ended, cut if longer):
// "No such file or directory" for ENOENT, the library's unknown-error text
// for a value it has no text for.  Safe on any thread: the text is copied
// out of the library's record before anything else can replace it.
// (errno_names_linux.cpp: strerror_l with a C locale object;
// errno_names_macos.cpp: strerror_r, which the C library never translates.)
void errno_text(int value, char *buffer, std::size_t size);

}  // namespace ventrix
