// The user and group databases, read the way the C library reads them: the
// reentrant lookups, retried on EINTR, into a room on the caller's stack
// that grows on the heap, up to 64 MiB, only for a record larger than it (a
// group of thousands of members).  A database that cannot answer is a
// failed lookup with its error number; only an entry that is not there is
// an absent one.  No JNI: the natives of ownership and the command's
// lookups call these.

#include "posix/ownership.hpp"

#include "core/allocation.hpp"

#include <ctype.h>
#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>

namespace ventrix {
namespace {

// The getpw*_r and getgr*_r functions return their error number instead of
// setting errno: an interrupted lookup is repeated by that result.
template <typename F>
int retry_lookup_on_eintr(F lookup) {
    int result;
    do {
        result = lookup();
    } while (result == EINTR);
    return result;
}

// The answers of a reentrant lookup that mean "no such entry" where it
// found none: 0, and the ones the C libraries and name services give for
// it (POSIX lists ENOENT, ESRCH, EBADF and EPERM).
bool means_absent(int result) {
    return result == 0 || result == ENOENT || result == ESRCH || result == EBADF || result == EPERM;
}

// One reentrant lookup, given more room for as long as it answers ERANGE.
// The C library's file lookups answer ERANGE as soon as any line they read
// on the way, not only the wanted one, does not fit: one large group early
// in the file would otherwise make every group after it nameless.  A
// record larger than the largest room, a heap that has no more to give, or
// any other error of the database is a failure, never an absent entry.
template <typename Key, typename Record>
Lookup look_up(int (*lookup)(Key, Record *, char *, std::size_t, Record **), Key key, Record &record,
               LookupBuffer &buffer, Record *&found) {
    buffer.set_failure(0);
    for (;;) {
        found = nullptr;
        const int result =
            retry_lookup_on_eintr([&] { return lookup(key, &record, buffer.data(), buffer.size(), &found); });
        if (found != nullptr) return Lookup::found;
        if (result == ERANGE && buffer.grow()) continue;
        if (result == ERANGE) return Lookup::failed;  // grow() said why
        if (means_absent(result)) return Lookup::absent;
        buffer.set_failure(result);
        return Lookup::failed;
    }
}

}  // namespace

LookupBuffer::~LookupBuffer() { release(heap_); }

bool LookupBuffer::grow() {
    if (size_ >= limit_) {
        failure_ = ERANGE;
        return false;
    }
    const std::size_t larger = std::min(2 * size_, limit_);
    char *room = static_cast<char *>(allocate(larger));
    if (room == nullptr) {
        failure_ = ENOMEM;
        return false;
    }
    release(heap_);
    heap_ = room;
    size_ = larger;
    return true;
}

IdText classify_id_text(const char *text, unsigned &id) {
    for (const char *p = text; *p != '\0'; ++p) {
        if (!isdigit(static_cast<unsigned char>(*p))) return IdText::name;
    }
    // Cleared first so that ERANGE can only come from this conversion; the
    // limit is checked on the value too, for a long wider than 32 bits.
    errno = 0;
    const long value = strtol(text, nullptr, 10);
    if (errno == ERANGE || value > INT32_MAX) return IdText::out_of_range;
    id = static_cast<unsigned>(value);
    return IdText::id;
}

Lookup user_name(unsigned uid, LookupBuffer &buffer, const char *&name) {
    struct passwd record = {};
    struct passwd *found = nullptr;
    const Lookup outcome = look_up(getpwuid_r, static_cast<uid_t>(uid), record, buffer, found);
    if (outcome == Lookup::found) name = found->pw_name;
    return outcome;
}

Lookup group_name(unsigned gid, LookupBuffer &buffer, const char *&name) {
    struct group record = {};
    struct group *found = nullptr;
    const Lookup outcome = look_up(getgrgid_r, static_cast<gid_t>(gid), record, buffer, found);
    if (outcome == Lookup::found) name = found->gr_name;
    return outcome;
}

Lookup login_group(unsigned uid, LookupBuffer &buffer, unsigned &gid) {
    struct passwd record = {};
    struct passwd *found = nullptr;
    const Lookup outcome = look_up(getpwuid_r, static_cast<uid_t>(uid), record, buffer, found);
    if (outcome == Lookup::found) gid = found->pw_gid;
    return outcome;
}

Lookup user_id(const char *name, LookupBuffer &buffer, unsigned &uid) {
    struct passwd record = {};
    struct passwd *found = nullptr;
    const Lookup outcome = look_up(getpwnam_r, name, record, buffer, found);
    if (outcome == Lookup::found) uid = found->pw_uid;
    return outcome;
}

Lookup group_id(const char *name, LookupBuffer &buffer, unsigned &gid) {
    struct group record = {};
    struct group *found = nullptr;
    const Lookup outcome = look_up(getgrnam_r, name, record, buffer, found);
    if (outcome == Lookup::found) gid = found->gr_gid;
    return outcome;
}

}  // namespace ventrix
