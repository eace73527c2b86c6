// Ownership's building blocks below the JNI layer: how a user or group text
// is read (an id or a name), and the reentrant database lookups into a
// caller's buffer.
#pragma once

#include <cstddef>

namespace ventrix {

// Every lookup first gets this much room for the strings of its record, on
// the caller's stack.
constexpr std::size_t LOOKUP_SCRATCH_SIZE = 16768;

// The most room a lookup is given, from the heap, when the first did not
// do.  A record that needs more is treated like a missing one.
constexpr std::size_t LOOKUP_BUFFER_LIMIT = 1024 * 1024;

// Room for the strings of one database record: LOOKUP_SCRATCH_SIZE bytes
// inside the object, then, each time the database answers that a record did
// not fit, twice as much from the heap, up to LOOKUP_BUFFER_LIMIT.  The
// room is not cleared: a lookup writes what it hands back and only its
// record pointer is read.  Clearing 16 KB on every call costs a tenth of a
// query.
class LookupBuffer {
public:
    LookupBuffer() {}
    ~LookupBuffer();
    LookupBuffer(const LookupBuffer &) = delete;
    LookupBuffer &operator=(const LookupBuffer &) = delete;

    char *data() { return heap_ != nullptr ? heap_ : scratch_; }
    std::size_t size() const { return size_; }

    // Replaces the room by one twice as large (at most LOOKUP_BUFFER_LIMIT).
    // False, with the room as it was, at the limit or when the heap has
    // nothing to give.
    bool grow();

private:
    char scratch_[LOOKUP_SCRATCH_SIZE];
    char *heap_ = nullptr;
    std::size_t size_ = LOOKUP_SCRATCH_SIZE;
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

// The name of a user or group id, pointing into buffer; nullptr when the
// database has no record for it or the record does not fit the largest room.
const char *user_name(unsigned uid, LookupBuffer &buffer);
const char *group_name(unsigned gid, LookupBuffer &buffer);

// The id of a user or group name; false when the database has no record for
// it or the record does not fit the largest room.
bool user_id(const char *name, LookupBuffer &buffer, unsigned &uid);
bool group_id(const char *name, LookupBuffer &buffer, unsigned &gid);

}  // namespace ventrix
