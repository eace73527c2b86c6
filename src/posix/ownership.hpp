// Ownership below the JNI layer: the owner change of a name, how a user or
// group text is read (an id or a name), and the reentrant database lookups
// into a caller's buffer.
#pragma once

#include "core/frame.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

namespace ventrix {

// Gives name in directory (AT_FDCWD: name is a path) to uid and gid
// ((uid_t) -1 keeps one), a link itself unless follow: fchownat, retried on
// EINTR; 0, or -1 with errno.
inline int change_entry_owner(int directory, const char *name, uid_t uid, gid_t gid, bool follow) {
    return retry_on_eintr(fchownat, directory, name, uid, gid, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

// Gives path to uid and gid ((uid_t) -1 keeps one) with chown, which follows
// a symbolic link: its target changes.  Retried on EINTR; 0, or -1 with errno.
inline int change_owner_following(const char *path, uid_t uid, gid_t gid) {
    return retry_on_eintr(chown, path, uid, gid);
}

// Every lookup first gets this much room for the strings of its record, on
// the caller's stack.
constexpr std::size_t LOOKUP_SCRATCH_SIZE = 16768;

// The most room a lookup is given, from the heap, when the first did not
// do: 64 MiB, some fifty times the largest group record seen in use (a
// group of 100,000 members is 1.1 MB).  A record that needs more is a
// failed lookup (ERANGE), never a missing one.
constexpr std::size_t LOOKUP_BUFFER_LIMIT = 64 * 1024 * 1024;

// Room for the strings of one database record: LOOKUP_SCRATCH_SIZE bytes
// inside the object, then, each time the database answers that a record did
// not fit, twice as much from the heap, up to the limit.  The room is not
// cleared, and need not be: a lookup writes what it hands back and only its
// record pointer is read, so no byte the database did not write is read.
class LookupBuffer {
public:
    // limit: LOOKUP_BUFFER_LIMIT, or less for a test of what lies beyond.
    explicit LookupBuffer(std::size_t limit = LOOKUP_BUFFER_LIMIT) : limit_(limit) {}
    ~LookupBuffer();
    LookupBuffer(const LookupBuffer &) = delete;
    LookupBuffer &operator=(const LookupBuffer &) = delete;

    char *data() { return heap_ != nullptr ? heap_ : scratch_; }
    std::size_t size() const { return size_; }

    // Replaces the room by one twice as large (at most the limit).  False,
    // with the room as it was, at the limit (ERANGE) or when the heap has
    // nothing to give (ENOMEM), in failure().
    bool grow();

    // Why the last lookup into this room failed: ERANGE, ENOMEM or the
    // database's own error; 0 when none did.
    int failure() const { return failure_; }
    void set_failure(int error_number) { failure_ = error_number; }

private:
    char scratch_[LOOKUP_SCRATCH_SIZE];
    char *heap_ = nullptr;
    std::size_t size_ = LOOKUP_SCRATCH_SIZE;
    std::size_t limit_;
    int failure_ = 0;
};

// What a lookup found.
enum class Lookup {
    found,   // the record, in the room
    absent,  // the database has no such entry
    failed,  // the database could not answer: LookupBuffer::failure() says why
};

// What a user or group text given for a change stands for.
enum class IdText {
    id,            // digits only (or empty), at most 2147483647: that id, no lookup
    name,          // any other byte in it: a name to look up
    out_of_range,  // digits only but above 2147483647: looked up as a name too
};

// Classifies the NUL-terminated text; for IdText::id, id receives the value.
// A plain function of the text alone: no lookup, no JNI.
IdText classify_id_text(const char *text, unsigned &id);

// The name of a user or group id, pointing into buffer, in name.
Lookup user_name(unsigned uid, LookupBuffer &buffer, const char *&name);
Lookup group_name(unsigned gid, LookupBuffer &buffer, const char *&name);

// The id of a user or group name, in uid or gid.
// The login group of uid: the group of its record in the user database.
Lookup login_group(unsigned uid, LookupBuffer &buffer, unsigned &gid);
Lookup user_id(const char *name, LookupBuffer &buffer, unsigned &uid);
Lookup group_id(const char *name, LookupBuffer &buffer, unsigned &gid);

}  // namespace ventrix
