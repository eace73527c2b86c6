// Ownership's building blocks below the JNI layer: how a user or group text
// is read (an id or a name), and the reentrant database lookups into a
// caller's fixed scratch buffer.
#pragma once

#include <cstddef>

namespace ventrix {

// Every lookup gets this much room for the strings of its record, on the
// caller's stack.  A record that needs more is treated like a missing one.
constexpr std::size_t LOOKUP_SCRATCH_SIZE = 16768;
using LookupScratch = char[LOOKUP_SCRATCH_SIZE];

// What a user or group text given for a change stands for.
enum class IdText {
    id,            // digits only (or empty), at most 2147483647: that id, no lookup
    name,          // any other byte in it: a name to look up
    out_of_range,  // digits only but above 2147483647: looked up as a name too
};

// Classifies text; for IdText::id, id receives the value.
IdText classify_id_text(const char *text, unsigned &id);

// The name of a user or group id, pointing into scratch; nullptr when the
// database has no record for it or the record does not fit.
const char *user_name(unsigned uid, LookupScratch &scratch);
const char *group_name(unsigned gid, LookupScratch &scratch);

// The id of a user or group name; false when the database has no record for
// it or the record does not fit.
bool user_id(const char *name, LookupScratch &scratch, unsigned &uid);
bool group_id(const char *name, LookupScratch &scratch, unsigned &gid);

}  // namespace ventrix
