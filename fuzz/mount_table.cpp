// The mount list on crafted mount tables, with the library's allocations
// failing at the k-th call or the JVM's, through UnixVentrix_getMountList and
// through getMountedFileSystems with the fake JNIEnv.
//
// Input: [switches] [k] table...
//
// Properties: the list holds the mount point of every record of the
// kernel's format (/proc/self/mountinfo: a non-empty line; the fifth of its
// blank-separated fields; four escapes decoded once), in order; when the k-th allocation fails it
// is exactly the entries built before (none, or an array of them), with
// EXC_OUT_OF_MEMORY in the kind slot, and nothing leaks; the native raises
// the IO error then, or returns null for an empty table, or a String[] whose
// elements read as the mount points do in the locale, whole; a JVM failure
// ends it with the JVM's exception and the list released.

#include "harness/fake_jni.hpp"
#include "harness/known_faults.hpp"
#include "harness/library.hpp"
#include "harness/locales.hpp"
#include "harness/reference.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char *const QUERY_FAILED =
    "There was a problem with querying the OS for mount entries.  A list could not be determined.  IO error.";

std::string directory;
std::string table_path;

int allocations = 0;
int fail_at = 0;

void *failing_allocator(std::size_t size) {
    ++allocations;
    if (fail_at != 0 && allocations == fail_at) return nullptr;
    return std::malloc(size);
}

// The mount points as the kernel's format gives them: a record per
// non-empty line, fields separated by single blanks, the mount point the
// fifth field ("" for a line of fewer), and only \040, \011, \012 and
// \134 decoded; each entry up to its first NUL.
std::vector<std::string> reference_entries(const std::string &content) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        std::size_t field_start = 0;
        for (int blanks = 0; blanks < 4 && field_start != std::string::npos; ++blanks) {
            const std::size_t blank = line.find(' ', field_start);
            field_start = blank == std::string::npos ? std::string::npos : blank + 1;
        }
        std::string field;
        if (field_start != std::string::npos) {
            const std::size_t blank = line.find(' ', field_start);
            field = line.substr(field_start, blank == std::string::npos ? std::string::npos : blank - field_start);
        }
        std::string decoded;
        for (std::size_t i = 0; i < field.size(); ++i) {
            const std::string escape = field.substr(i, 4);
            const char byte = escape == "\\040" ? ' ' : escape == "\\011" ? '\t' : escape == "\\012" ? '\n'
                            : escape == "\\134" ? '\\' : '\0';
            if (byte != '\0') {
                decoded += byte;
                i += 3;
            } else {
                decoded += field[i];
            }
        }
        // A C string ends at its first NUL (which the kernel never writes).
        entries.push_back(decoded.substr(0, decoded.find('\0')));
    }
    return entries;
}

// The longest line of content: one beyond the reader's first room takes an
// allocation of its own, which the counting below leaves out.
std::size_t longest_line(const std::string &content) {
    std::size_t longest = 0;
    std::size_t start = 0;
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

std::vector<std::string> entries_of(char **list) {
    std::vector<std::string> entries;
    for (char **entry = list; entry != nullptr && *entry != nullptr; ++entry) entries.push_back(*entry);
    return entries;
}

std::string listed(const std::vector<std::string> &entries) {
    std::string text;
    for (const std::string &entry : entries) text += "[" + fuzz::escaped(entry) + "]";
    return text;
}

// The list when the k-th allocation (from 1) fails: the array of 32 slots
// before entry 0, then each entry's string, and an array twice as large
// before each entry that does not fit the last.
void expect_cut_list(char **list, int kind, std::size_t count, int k, const std::string &what) {
    int allocation = 0;
    std::size_t capacity = 0;
    for (std::size_t entry = 0; entry < count; ++entry) {
        const bool grows = entry + 2 > capacity;
        if (grows) {
            capacity = capacity == 0 ? 32 : 2 * capacity;
            ++allocation;
        }
        const bool array_failed = grows && allocation == k;
        if (array_failed || ++allocation == k) {
            fuzz::expect(kind == EXC_OUT_OF_MEMORY, "a failed allocation reports EXC_OUT_OF_MEMORY", what);
            if (array_failed && entry == 0) {
                fuzz::expect(list == nullptr, "a failed first array gives no list", what);
            } else {
                fuzz::expect(list != nullptr, "a failed allocation keeps the list built so far", what);
            }
            fuzz::expect(entries_of(list).size() == entry, "the list holds the entries built before the failure",
                         what + ", holds " + std::to_string(entries_of(list).size()));
            return;
        }
    }
    fuzz::expect(kind == 0, "enough memory builds the whole list", what);
}

void exported(bool kind_slot, int k, bool exact_failure, const std::vector<std::string> &expected) {
    int kind = -1;
    allocations = 0;
    fail_at = k;
    char **list = UnixVentrix_getMountList(kind_slot ? &kind : nullptr);
    fail_at = 0;
    const std::string what = "expected " + listed(expected) + ", got " + listed(entries_of(list)) +
                             ", failing allocation " + std::to_string(k);
    if (kind_slot) fuzz::expect(kind == 0 || kind == EXC_OUT_OF_MEMORY, "the kind slot holds 0 or 7", what);
    const std::vector<std::string> got = entries_of(list);
    for (std::size_t i = 0; i < got.size(); ++i) {
        fuzz::expect(i < expected.size() && got[i] == expected[i], "each entry is its record's mount point", what);
    }
    if (k == 0 || (exact_failure && kind_slot)) {
        if (k == 0) {
            fuzz::expect(got.size() == expected.size(), "the list holds every record", what);
            fuzz::expect((list == nullptr) == expected.empty(), "an empty table gives no list", what);
            if (kind_slot) fuzz::expect(kind == 0, "a list built reports 0", what);
        } else {
            expect_cut_list(list, kind, expected.size(), k, what);
        }
    }
    UnixVentrix_freeMountList(list);
}

void native(int k, bool jvm_fails, bool exact_failure, const std::vector<std::string> &expected) {
    fuzz::FakeJvm &jvm = fuzz::FakeJvm::instance();
    jvm.reset();
    allocations = 0;
    fail_at = jvm_fails ? 0 : k;
    if (jvm_fails) jvm.fail_allocation_at(k);
    const jobjectArray array = Java_com_kel_io_file_UnixVentrix_getMountedFileSystems(jvm.env(), nullptr);
    // With a trace on, the failed allocation may have been a trace line's,
    // which the trace survives: the exception then tells.
    const bool allocation_refused = fail_at != 0 && allocations >= fail_at;
    const bool library_failed =
        allocation_refused && (exact_failure || (jvm.thrown().size() == 1 && array == nullptr));
    fail_at = 0;
    jvm.check_released();
    const std::string what = "expected " + listed(expected) + ", failing allocation " + std::to_string(k);
    if (jvm.allocation_failed()) {
        fuzz::expect(array == nullptr && jvm.exception_pending() && jvm.thrown().empty(),
                     "a JVM failure ends the call with the JVM's exception", what);
        return;
    }
    if (library_failed) {
        fuzz::expect(array == nullptr && jvm.thrown().size() == 1, "a failed allocation raises one exception", what);
        fuzz::expect(jvm.thrown()[0].class_name == "com/kel/io/file/exception/ExtendedIOException" &&
                         jvm.thrown()[0].message.find(QUERY_FAILED) != std::string::npos,
                     "a failed allocation raises the IO error", what + ", raised " + jvm.thrown()[0].message);
        return;
    }
    fuzz::expect(jvm.thrown().empty(), "a table that is read raises nothing", what);
    if (expected.empty()) {
        fuzz::expect(array == nullptr, "an empty table gives null", what);
        return;
    }
    fuzz::expect(array != nullptr, "a table with records gives an array", what);
    const std::vector<fuzz::Utf16> texts = jvm.texts_of(array);
    fuzz::expect(texts.size() == expected.size(), "the array holds every record", what);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        fuzz::Utf16 text;
        if (!fuzz::text_of_native(expected[i], text)) continue;  // repaired; valid, as the fake checked
        fuzz::expect(texts[i] == text, "a mount point reaches Java as it reads, whole",
                     what + ", element " + std::to_string(i) + " is \"" + fuzz::escaped(texts[i]) + "\"");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::discard_standard_output();
    char name[] = "/tmp/ventrix-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    directory = name;
    table_path = directory + "/mountinfo";
    fuzz::set_mount_table(table_path.c_str());
    fuzz::set_allocator(failing_allocator);
    std::atexit([] {
        unlink(table_path.c_str());
        rmdir(directory.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t switches = data[0];
    const int k = data[1];
    FILE *table = std::fopen(table_path.c_str(), "wb");
    if (table == nullptr) fuzz::finding("the table file can be written", table_path);
    std::fwrite(data + 2, 1, size - 2, table);
    std::fclose(table);

    const bool general = (switches & 0x04) != 0;
    const bool entry_exit = (switches & 0x08) != 0;
    fuzz::set_trace(general, entry_exit);
    fuzz::select_locale((switches >> 4) & 0x03);
    const std::string content(reinterpret_cast<const char *>(data + 2), size - 2);
    const std::vector<std::string> expected = reference_entries(content);
    // With a trace on, each line's thread-id text is an allocation too: the
    // list's own allocations are then not counted exactly.
    const bool exact_failure = !general && !entry_exit && longest_line(content) < 16 * 1024;
    if ((switches & 0x02) == 0) {
        exported((switches & 0x01) != 0, k, exact_failure, expected);
    } else {
        native(k, (switches & 0x40) != 0, exact_failure, expected);
    }
    fuzz::set_trace(false, false);
    return 0;
}
