// The user and group texts of setFileOwner and setFileGroup: how a text is
// read (a decimal id, a name, or digits out of range), on its own and through
// the natives on a real file, with the fake JNIEnv.
//
// Input: [switches] text...
//
// Properties: digits only (the empty text included) up to 2147483647 is that
// id, used without a lookup; more digits, or a larger value, is out of range
// and looked up as a name; any other byte makes a name.  Through the natives
// (as root, in C.UTF-8): the file gets exactly the id the text stands for,
// or the invalid user or group exception with the step's message is raised
// and the file keeps its ids; a digits-only text too long for the buffer
// raises the out-of-range message.

#include "harness/fake_jni.hpp"
#include "harness/known_faults.hpp"
#include "harness/library.hpp"
#include "harness/reference.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ARGUMENT_LIMIT = NATIVE_PATH_SIZE - 1;
const char *const UNKNOWN_USER = "The username passed down does not appear to exist on the system.  Cannot re-assign.";
const char *const INVALID_UID =
    "Problems retrieving UID information.  The string was an invalid UID, and it couldn't be mapped to a username "
    "either.";
const char *const INVALID_GID =
    "Problems retrieving GID information.  The string was an invalid GID, and it couldn't be mapped to a groupname, "
    "either.";

std::string file_path;
std::string directory;

bool digits_only(const std::string &text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The reading of a text, worked out from its digits.
fuzz::IdTextKind expected_kind(const std::string &text, unsigned &id) {
    if (!digits_only(text)) return fuzz::IdTextKind::name;
    const std::size_t first = text.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "" : text.substr(first);
    if (significant.size() > 10) return fuzz::IdTextKind::out_of_range;
    const unsigned long long value = significant.empty() ? 0 : std::stoull(significant);
    if (value > 2147483647ull) return fuzz::IdTextKind::out_of_range;
    id = static_cast<unsigned>(value);
    return fuzz::IdTextKind::id;
}

const char *kind_name(fuzz::IdTextKind kind) {
    switch (kind) {
    case fuzz::IdTextKind::id:
        return "id";
    case fuzz::IdTextKind::name:
        return "name";
    case fuzz::IdTextKind::out_of_range:
        return "out of range";
    }
    return "?";
}

// The database's id for a name, looked up with room for any record.
bool lookup(bool group, const std::string &name, unsigned &id) {
    static std::vector<char> scratch(1 << 20);
    if (group) {
        struct group record;
        struct group *found = nullptr;
        getgrnam_r(name.c_str(), &record, scratch.data(), scratch.size(), &found);
        if (found != nullptr) id = found->gr_gid;
        return found != nullptr;
    }
    struct passwd record;
    struct passwd *found = nullptr;
    getpwnam_r(name.c_str(), &record, scratch.data(), scratch.size(), &found);
    if (found != nullptr) id = found->pw_uid;
    return found != nullptr;
}

unsigned file_id(bool group) {
    struct stat status;
    if (lstat(file_path.c_str(), &status) != 0) fuzz::finding("the fixture file exists", file_path);
    return group ? status.st_gid : status.st_uid;
}

void classify_alone(const std::string &text) {
    unsigned expected_id = 0;
    const fuzz::IdTextKind expected = expected_kind(text, expected_id);
    unsigned id = 0;
    const fuzz::IdTextKind kind = fuzz::classify_id_text(text.c_str(), id);
    const std::string what = "text \"" + fuzz::escaped(text) + "\": " + kind_name(kind) + ", expected " +
                             kind_name(expected);
    fuzz::expect(kind == expected, "a text is read as an id, a name or out of range by its digits", what);
    if (kind == fuzz::IdTextKind::id) {
        fuzz::expect(id == expected_id, "a decimal id is read as its value",
                     what + ", read " + std::to_string(id));
    }
}

void through_native(bool group, const std::string &latin1) {
    // The native form in C.UTF-8 is the text's UTF-8.
    fuzz::Utf16 text;
    for (unsigned char byte : latin1) text += static_cast<char16_t>(byte);
    const std::string native = fuzz::fallback_utf8(text);

    // Start from ids no text below can name by accident.
    if (chown(file_path.c_str(), 12345, 12345) != 0) fuzz::finding("the fixture file can be given away", file_path);
    fuzz::FakeJvm &jvm = fuzz::FakeJvm::instance();
    jvm.reset();
    JNIEnv *env = jvm.env();
    const jstring path = jvm.string_from_latin1(file_path);
    const jstring name = jvm.string(text);
    if (group) {
        Java_com_kel_io_file_UnixVentrix_setFileGroup(env, nullptr, path, name);
    } else {
        Java_com_kel_io_file_UnixVentrix_setFileOwner(env, nullptr, path, name);
    }
    jvm.check_released();

    const char *const invalid_class = group ? "com/kel/io/file/exception/InvalidGroupException"
                                            : "com/kel/io/file/exception/InvalidUserException";
    const char *const unknown_message = group ? INVALID_GID : UNKNOWN_USER;
    const char *const range_message = group ? INVALID_GID : INVALID_UID;
    const std::string what = std::string(group ? "group" : "user") + " text \"" + fuzz::escaped(native) + "\"";

    // What the text should do.
    bool changes = false;
    unsigned expected_id = 0;
    const char *expected_message = nullptr;
    if (native.size() > ARGUMENT_LIMIT) {
        const bool digits = digits_only(native);
        expected_message = digits ? range_message : unknown_message;
    } else {
        switch (expected_kind(native, expected_id)) {
        case fuzz::IdTextKind::id:
            changes = true;
            break;
        case fuzz::IdTextKind::name:
            changes = lookup(group, native, expected_id);
            if (!changes) expected_message = unknown_message;
            break;
        case fuzz::IdTextKind::out_of_range:
            changes = lookup(group, native, expected_id);
            if (!changes) expected_message = range_message;
            break;
        }
    }

    if (changes) {
        fuzz::expect(jvm.thrown().empty(), "a text that stands for an id raises nothing",
                     what + ", raised " + (jvm.thrown().empty() ? "" : jvm.thrown()[0].message));
        fuzz::expect(file_id(group) == expected_id, "the file gets the id the text stands for",
                     what + ", expected " + std::to_string(expected_id) + ", has " + std::to_string(file_id(group)));
        fuzz::expect(file_id(!group) == 12345, "the other id stays", what);
        return;
    }
    fuzz::expect(jvm.thrown().size() == 1, "a text that stands for no id raises one exception", what);
    const fuzz::Thrown &thrown = jvm.thrown()[0];
    fuzz::expect(thrown.class_name == invalid_class, "the invalid user or group class is raised",
                 what + ", raised " + thrown.class_name);
    fuzz::expect(thrown.message == std::string("[ERRNO: 000] MSG: ") + expected_message +
                                       thrown.message.substr(thrown.message.find(" : ")),
                 "the step's message is raised", what + ", raised \"" + thrown.message + "\"");
    fuzz::expect(file_id(group) == 12345 && file_id(!group) == 12345, "the file keeps its ids", what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::discard_standard_output();
    std::setlocale(LC_ALL, "C.UTF-8");
    char name[] = "/tmp/ventrix-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    directory = name;
    file_path = directory + "/file";
    const int fd = open(file_path.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0) {
        std::perror(file_path.c_str());
        std::exit(1);
    }
    close(fd);
    std::atexit([] {
        unlink(file_path.c_str());
        rmdir(directory.c_str());
    });
    if (geteuid() != 0) std::fprintf(stderr, "ventrix-fuzz: not root; the natives are not run on the file\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t switches = data[0];
    fuzz::set_trace((switches & 0x02) != 0, (switches & 0x04) != 0);
    std::string text;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] != 0) text += static_cast<char>(data[i]);
    }
    classify_alone(text);
    if (geteuid() == 0) through_native((switches & 0x01) != 0, text);
    fuzz::set_trace(false, false);
    return 0;
}
