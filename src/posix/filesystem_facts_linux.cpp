// File-system facts on Linux: statfs for the figures and the kernel's own
// flags, the mount table's reader (posix/mount_table.hpp: /proc/self/mountinfo,
// each mount with its ID, device, root and both option fields), statx for the mount
// ID and mount-root attribute of a path (Linux 5.8 and later; before that the
// table alone tells), /proc/self/status for the umask (Linux 4.7 and later).
//
// statx is called through syscall(): the libraries are built for C
// libraries older than its wrappers.

#include "posix/filesystem_facts.hpp"
#include "posix/mount_escapes_linux.hpp"
#include "posix/mount_table.hpp"
#include "posix/proc_fd_mode_linux.hpp"
#include "posix/statx_linux.hpp"
#include "posix/status.hpp"

#include "core/allocation.hpp"
#include "core/byte_block.hpp"
#include "core/descriptor.hpp"
#include "core/frame.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ventrix {
namespace {

// statfs's f_flags bits (ST_* of statvfs.h; ST_VALID says the kernel filled
// them, from Linux 2.6.36 on), and the library's flag for each.
constexpr long ST_VALID_FLAGS = 0x0020;
constexpr struct {
    long kernel_bit;
    std::int64_t flag;
} KERNEL_FLAGS[] = {
    {0x0001, MOUNT_READ_ONLY},        {0x0002, MOUNT_NO_SET_ID},
    {0x0004, MOUNT_NO_DEVICES},       {0x0008, MOUNT_NO_EXEC},
    {0x0010, MOUNT_SYNCHRONOUS},      {0x0040, MOUNT_MANDATORY_LOCKS},
    {0x0400, MOUNT_NO_ACCESS_TIME},   {0x0800, MOUNT_NO_DIRECTORY_ACCESS_TIME},
    {0x1000, MOUNT_RELATIVE_ACCESS_TIME}, {0x2000, MOUNT_NO_SYMBOLIC_LINK_FOLLOW},
};

// ---- statx: a path's mount ID and whether it is a mount's root ---------------------

constexpr unsigned STATX_MOUNT_ID = 0x1000;
constexpr unsigned STATX_MOUNT_ID_UNIQUE = 0x4000;  // Linux 6.8: the ID statmount takes
constexpr std::uint64_t STATX_ATTRIBUTE_MOUNT_ROOT = 0x2000;

// 0 with record filled, -1 with errno (ENOSYS where the kernel lacks statx).
int mount_statx(const char *path, unsigned request, KernelStatx &record) {
    std::memset(&record, 0, sizeof record);
    return statx_call(path, 0, request, record);
}

// ---- statmount: one mount by its unique ID (Linux 6.8; every text from 6.11) ------------

#if defined(SYS_statmount)
#define VENTRIX_SYS_STATMOUNT SYS_statmount
#elif defined(__linux__)
#define VENTRIX_SYS_STATMOUNT 457  // the same number on every architecture
#endif

// The kernel's struct mnt_id_req (include/uapi/linux/mount.h), its first form.
struct MountIdRequest {
    std::uint32_t size;
    std::uint32_t spare;
    std::uint64_t mount_id;
    std::uint64_t request;
};

// The kernel's struct statmount: figures, then offsets into the texts that
// follow the record.
struct StatMount {
    std::uint32_t size;
    std::uint32_t mount_options;  // [text] the file system's own options, escaped as mountinfo's
    std::uint64_t mask;
    std::uint32_t device_major;
    std::uint32_t device_minor;
    std::uint64_t magic;
    std::uint32_t super_flags;  // SB_RDONLY, SB_SYNCHRONOUS, SB_MANDLOCK, SB_DIRSYNC, SB_LAZYTIME
    std::uint32_t type;         // [text]
    std::uint64_t mount_id;
    std::uint64_t parent_id;
    std::uint32_t old_mount_id;  // the ID of /proc/self/mountinfo
    std::uint32_t old_parent_id;
    std::uint64_t attributes;  // MOUNT_ATTR_*
    std::uint64_t propagation[3];  // propagation, peer group, master
    std::uint64_t propagate_from;
    std::uint32_t root;         // [text]
    std::uint32_t mount_point;  // [text]
    std::uint64_t namespace_id;
    std::uint32_t subtype;  // [text]
    std::uint32_t source;   // [text]
    std::uint64_t rest[48];
};
static_assert(sizeof(StatMount) == 512, "struct statmount is 512 bytes before its texts");

constexpr std::uint64_t STATMOUNT_SUPER_BASIC = 0x1;
constexpr std::uint64_t STATMOUNT_MOUNT_BASIC = 0x2;
constexpr std::uint64_t STATMOUNT_MOUNT_POINT = 0x10;
constexpr std::uint64_t STATMOUNT_TYPE = 0x20;
constexpr std::uint64_t STATMOUNT_OPTIONS = 0x80;
constexpr std::uint64_t STATMOUNT_SUBTYPE = 0x100;
constexpr std::uint64_t STATMOUNT_SOURCE = 0x200;
constexpr std::uint64_t STATMOUNT_TEXTS = STATMOUNT_MOUNT_POINT | STATMOUNT_TYPE | STATMOUNT_OPTIONS | STATMOUNT_SOURCE;

// A mount's attributes (MOUNT_ATTR_*) and its file system's flags (SB_*),
// and the words mountinfo writes for them, in its order.
constexpr std::uint64_t MOUNT_ATTR_READ_ONLY = 0x1;
constexpr std::uint64_t MOUNT_ATTR_ATIME = 0x70;  // relatime (0), noatime or strictatime
constexpr std::uint64_t MOUNT_ATTR_NOATIME = 0x10;
constexpr std::uint64_t MOUNT_ATTR_RELATIME = 0x00;
constexpr std::uint32_t SB_READ_ONLY = 0x1;
constexpr struct {
    bool (*applies)(std::uint64_t attributes);
    const char *word;
} MOUNT_WORDS[] = {
    {[](std::uint64_t a) { return (a & 0x2) != 0; }, ",nosuid"},
    {[](std::uint64_t a) { return (a & 0x4) != 0; }, ",nodev"},
    {[](std::uint64_t a) { return (a & 0x8) != 0; }, ",noexec"},
    {[](std::uint64_t a) { return (a & MOUNT_ATTR_ATIME) == MOUNT_ATTR_NOATIME; }, ",noatime"},
    {[](std::uint64_t a) { return (a & 0x80) != 0; }, ",nodiratime"},
    {[](std::uint64_t a) { return (a & MOUNT_ATTR_ATIME) == MOUNT_ATTR_RELATIME; }, ",relatime"},
    {[](std::uint64_t a) { return (a & 0x200000) != 0; }, ",nosymfollow"},
    {[](std::uint64_t a) { return (a & 0x100000) != 0; }, ",idmapped"},
};
constexpr struct {
    std::uint32_t bit;
    const char *word;
} SUPER_WORDS[] = {{16, ",sync"}, {128, ",dirsync"}, {64, ",mand"}, {1u << 25, ",lazytime"}};

// A statmount record and its texts, on the stack unless they need more.
class MountRecord {
public:
    MountRecord() = default;
    ~MountRecord() {
        if (record_ != reinterpret_cast<StatMount *>(local_)) std::free(record_);
    }
    MountRecord(const MountRecord &) = delete;
    MountRecord &operator=(const MountRecord &) = delete;

    // 0, or -1 with errno (ENOSYS before Linux 6.8).
    int read(std::uint64_t unique_id) {
#if defined(VENTRIX_SYS_STATMOUNT)
        const MountIdRequest request = {sizeof(MountIdRequest), 0, unique_id,
                                        STATMOUNT_SUPER_BASIC | STATMOUNT_MOUNT_BASIC | STATMOUNT_TEXTS |
                                            STATMOUNT_SUBTYPE};
        for (;;) {
            if (syscall(VENTRIX_SYS_STATMOUNT, &request, record_, size_, 0) == 0) return 0;
            if (errno != EOVERFLOW || size_ >= (std::size_t{1} << 20)) return -1;
            auto *larger = static_cast<StatMount *>(allocate(2 * size_));
            if (larger == nullptr) {
                errno = ENOMEM;
                return -1;
            }
            if (record_ != reinterpret_cast<StatMount *>(local_)) std::free(record_);
            record_ = larger;
            size_ *= 2;
        }
#else
        (void)unique_id;
        errno = ENOSYS;
        return -1;
#endif
    }

    const StatMount &record() const { return *record_; }
    char *text(std::uint32_t offset) { return reinterpret_cast<char *>(record_ + 1) + offset; }

private:
    alignas(StatMount) unsigned char local_[8192];
    StatMount *record_ = reinterpret_cast<StatMount *>(local_);
    std::size_t size_ = sizeof local_;
};

// ---- /proc/self/mountinfo ------------------------------------------------------

// A /proc file read whole, NUL-terminated.
class WholeFile {
public:
    // 0, or -1 with errno.
    int read(const char *path) { return read_whole_file(path, text_); }
    char *text() { return text_.data(); }

private:
    ByteBlock text_{64 * 1024};
};

// Decodes the kernel's escapes of one NUL-terminated field in place, once: a
// name decoded once is the name, whatever it then looks like.
void decode_field(char *field) { field[decode_escapes(field, std::strlen(field))] = '\0'; }

// The text after the first word of a comma-separated list ("" for none).
const char *after_first_word(const char *list) {
    const char *comma = std::strchr(list, ',');
    return comma != nullptr ? comma + 1 : list + std::strlen(list);
}

bool first_word_is(const char *list, const char *word) {
    const std::size_t length = std::strlen(word);
    return std::strncmp(list, word, length) == 0 && (list[length] == ',' || list[length] == '\0');
}

bool is_super_flag_word(const char *word, std::size_t length) {
    for (const auto &row : SUPER_WORDS) {
        if (std::strlen(row.word + 1) == length && std::strncmp(word, row.word + 1, length) == 0) return true;
    }
    return false;
}

// The options as /proc/self/mounts writes them, from mountinfo's two option
// fields: the stricter of their leading rw or ro, the file system's flag
// words (sync, dirsync, mand, lazytime), the mount's own words, then the
// file system's other options.  out has room for both fields.
void join_options(const char *mount_options, const char *super_options, char *out) {
    const bool read_only = first_word_is(mount_options, "ro") || first_word_is(super_options, "ro");
    std::strcpy(out, read_only ? "ro" : "rw");
    const char *super_rest = after_first_word(super_options);
    while (*super_rest != '\0') {
        const std::size_t length = std::strcspn(super_rest, ",");
        if (!is_super_flag_word(super_rest, length)) break;
        std::strcat(out, ",");
        std::strncat(out, super_rest, length);
        super_rest += length + (super_rest[length] == ',' ? 1 : 0);
    }
    for (const char *rest : {after_first_word(mount_options), super_rest}) {
        if (*rest == '\0') continue;
        std::strcat(out, ",");
        std::strcat(out, rest);
    }
}

// One mount of mountinfo, the options joined as /proc/self/mounts writes them.
struct MountInfoLine {
    unsigned long long id;
    unsigned major;
    unsigned minor;
    MountEntry entry;
};

// The entry of a statmount record, its texts as /proc/self/mounts writes
// them (decoded); false where the kernel gave not every text (before Linux
// 6.11) or they do not fit.  options has room of room bytes.
bool entry_of(MountRecord &mount, char *options, std::size_t room, char *type, MountEntry &entry) {
    const StatMount &record = mount.record();
    if ((record.mask & STATMOUNT_TEXTS) != STATMOUNT_TEXTS) return false;
    const bool read_only = (record.attributes & MOUNT_ATTR_READ_ONLY) != 0 || (record.super_flags & SB_READ_ONLY) != 0;
    int length = std::snprintf(options, room, "%s", read_only ? "ro" : "rw");
    auto add = [&](const char *word) {
        if (length >= 0 && static_cast<std::size_t>(length) < room) {
            length += std::snprintf(options + length, room - static_cast<std::size_t>(length), "%s", word);
        }
    };
    for (const auto &row : SUPER_WORDS) {
        if ((record.super_flags & row.bit) != 0) add(row.word);
    }
    for (const auto &row : MOUNT_WORDS) {
        if (row.applies(record.attributes)) add(row.word);
    }
    char *file_system_options = mount.text(record.mount_options);
    decode_field(file_system_options);
    if (*file_system_options != '\0') {
        add(",");
        add(file_system_options);
    }
    if (length < 0 || static_cast<std::size_t>(length) >= room) return false;
    // A type with a subtype is written type.subtype, as mountinfo does.
    const char *subtype = (record.mask & STATMOUNT_SUBTYPE) != 0 ? mount.text(record.subtype) : "";
    std::snprintf(type, 256, "%s%s%s", mount.text(record.type), *subtype != '\0' ? "." : "", subtype);
    const char *source = mount.text(record.source);
    entry = {mount.text(record.mount_point), *source != '\0' ? source : "none", type, options, "", true,
             record.device_major, record.device_minor};
    return true;
}

// Hands each mount of the table to on_line, its options joined, until
// on_line answers false.
template <typename OnLine>
class MountInfoSink final : public MountSink {
public:
    explicit MountInfoSink(OnLine &on_line) : on_line_(on_line) {}

    bool add(const TableMount &mount) override {
        if (!mount.whole) {
            errno = EIO;  // a line that is not the kernel's
            return false;
        }
        // No joined options text is longer than both fields and a comma.
        if (!options_.reserve(std::strlen(mount.mount_options) + std::strlen(mount.super_options) + 4)) return false;
        join_options(mount.mount_options, mount.super_options, options_.data());
        MountInfoLine line = {mount.id, mount.device_major, mount.device_minor,
                              {mount.mount_point, mount.source, mount.type, options_.data(), mount.root, true,
                               mount.device_major, mount.device_minor}};
        return on_line_(line);
    }

private:
    OnLine &on_line_;
    ByteBlock options_{4096};
};

// Reads mountinfo once and hands each mount to on_line until it answers
// false.  -1 with errno when the table cannot be read or a line cannot be
// understood, or where on_line stopped the reading with errno set.
template <typename OnLine>
int read_mount_info(OnLine on_line) {
    MountInfoSink<OnLine> sink(on_line);
    return read_mount_table(sink, MountFreshness::cached) == MountTableRead::complete ? 0 : -1;
}

// Whether mount_point is path or a directory above it.
bool holds(const char *mount_point, const char *path) {
    const std::size_t length = std::strlen(mount_point);
    if (std::strcmp(mount_point, "/") == 0) return path[0] == '/';
    return std::strncmp(mount_point, path, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

// A mount entry copied out of the table's buffer, which is gone once the
// reading ends: its five texts one after another in one allocation.
class CopiedEntry {
public:
    CopiedEntry() = default;
    ~CopiedEntry() { std::free(texts_); }
    CopiedEntry(const CopiedEntry &) = delete;
    CopiedEntry &operator=(const CopiedEntry &) = delete;

    bool copy(const MountEntry &entry) {
        const char *parts[] = {entry.mount_point, entry.source, entry.type, entry.options, entry.root};
        std::size_t size = 0;
        for (const char *part : parts) size += std::strlen(part) + 1;
        char *texts = static_cast<char *>(allocate(size));
        if (texts == nullptr) return false;
        std::free(texts_);
        texts_ = texts;
        entry_ = entry;
        const char **slots[] = {&entry_.mount_point, &entry_.source, &entry_.type, &entry_.options, &entry_.root};
        for (std::size_t i = 0; i < 5; ++i) {
            std::strcpy(texts, parts[i]);
            *slots[i] = texts;
            texts += std::strlen(parts[i]) + 1;
        }
        return true;
    }

    bool empty() const { return texts_ == nullptr; }
    const MountEntry &entry() const { return entry_; }

private:
    char *texts_ = nullptr;
    MountEntry entry_ = {};
};

std::atomic<test_hooks::MountLookup> mount_lookup{test_hooks::MountLookup::statmount};

}  // namespace

test_hooks::MountLookup test_hooks::set_mount_lookup(MountLookup best) { return mount_lookup.exchange(best); }

int read_file_system_figures(const char *path, FileSystemFigures &figures) {
    struct statfs record;
    std::memset(&record, 0, sizeof record);
    if (statfs(path, &record) != 0) return -1;
    figures.flags = 0;
    if ((record.f_flags & ST_VALID_FLAGS) != 0) {
        for (const auto &row : KERNEL_FLAGS) {
            if ((record.f_flags & row.kernel_bit) != 0) figures.flags |= row.flag;
        }
    }
    // Linux counts blocks in f_frsize; f_bsize is the preferred I/O size.
    figures.block_size = static_cast<std::uint64_t>(record.f_bsize);
    put_counts(record, figures_counted_in_fragments(record), figures);
    figures.max_name_length = static_cast<std::uint64_t>(record.f_namelen);
    unsigned words[2];
    static_assert(sizeof words == sizeof record.f_fsid, "f_fsid is two ints");
    std::memcpy(words, &record.f_fsid, sizeof words);
    figures.id = (static_cast<std::uint64_t>(words[0]) << 32) | words[1];
    figures.type_number = static_cast<std::uint64_t>(static_cast<unsigned long>(record.f_type));
    return 0;
}

// mountinfo, the options joined as /proc/self/mounts writes them.
int visit_mounts(MountVisitor visit, void *context) {
    return read_mount_info([&](const MountInfoLine &line) { return visit(line.entry, context); });
}

int visit_mount_of(const char *path, MountVisitor visit, void *context) {
    KernelStatx record;
    unsigned major_number = 0;
    unsigned minor_number = 0;
    const test_hooks::MountLookup best = mount_lookup.load(std::memory_order_relaxed);
    const unsigned request = best == test_hooks::MountLookup::statmount ? STATX_MOUNT_ID | STATX_MOUNT_ID_UNIQUE
                             : best == test_hooks::MountLookup::mount_id ? STATX_MOUNT_ID
                                                                           : 0;
    bool by_id = false;
    if (mount_statx(path, request, record) == 0) {
        major_number = record.device_major;
        minor_number = record.device_minor;
        // Only the IDs asked for count: the kernel marks a mount ID in its
        // answer whether it was asked for or not, and a lookup told to use
        // the table alone must not be led to a line by one.
        record.mask &= ~(STATX_MOUNT_ID | STATX_MOUNT_ID_UNIQUE) | request;
        by_id = (record.mask & (STATX_MOUNT_ID | STATX_MOUNT_ID_UNIQUE)) != 0;
    } else if (errno == ENOSYS) {
        std::int64_t status[STATUS_SLOTS];
        if (read_file_status(path, true, status) != 0) return -1;
        major_number = static_cast<unsigned>(status[SLOT_DEVICE_MAJOR]);
        minor_number = static_cast<unsigned>(status[SLOT_DEVICE_MINOR]);
    } else {
        return -1;
    }

    // Linux 6.8 and later: the mount itself, whatever the size of the table.
    std::uint64_t table_id = record.mount_id;
    if (by_id && (record.mask & STATX_MOUNT_ID_UNIQUE) != 0) {
        MountRecord mount;
        char type[256];
        char options[4096 + 512];
        MountEntry entry;
        if (mount.read(record.mount_id) != 0) {
            by_id = false;
        } else if (entry_of(mount, options, sizeof options, type, entry)) {
            return visit(entry, context) ? 0 : -1;
        } else {
            // Before Linux 6.11 not every text: mountinfo's line of the mount.
            table_id = mount.record().old_mount_id;
            by_id = (mount.record().mask & STATMOUNT_MOUNT_BASIC) != 0;
        }
    }

    bool found = false;
    bool stopped = false;
    if (by_id) {
        const int read = read_mount_info([&](const MountInfoLine &line) {
            if (line.id != table_id) return true;
            found = true;
            stopped = !visit(line.entry, context);
            return false;
        });
        if (found) return stopped ? -1 : 0;
        if (read != 0) return -1;
        // The mount went between the two calls: the table alone decides.
    }

    // The last mount on path's device whose mount point holds path's real
    // name: the one on top.
    char *real_path = realpath(path, nullptr);
    if (real_path == nullptr) return -1;
    CopiedEntry top;
    int result = read_mount_info([&](const MountInfoLine &line) {
        if (line.major != major_number || line.minor != minor_number || !holds(line.entry.mount_point, real_path)) {
            return true;
        }
        if (top.copy(line.entry)) return true;
        errno = ENOMEM;
        return false;
    });
    const int error_number = errno;
    std::free(real_path);
    if (result != 0) {
        errno = error_number;
        return -1;
    }
    if (top.empty()) {
        errno = ENOENT;
        return -1;
    }
    return visit(top.entry(), context) ? 0 : -1;
}

int is_mount_root(const char *path) {
    KernelStatx record;
    if (mount_statx(path, 0, record) == 0) {
        if ((record.attributes_mask & STATX_ATTRIBUTE_MOUNT_ROOT) != 0) {
            return (record.attributes & STATX_ATTRIBUTE_MOUNT_ROOT) != 0 ? 1 : 0;
        }
    } else if (errno != ENOSYS) {
        return -1;
    }
    // Before Linux 5.8: the root of the mount path is on, compared by name.
    char *real_path = realpath(path, nullptr);
    if (real_path == nullptr) return -1;
    struct Compare {
        const char *real_path;
        bool root;
    } compare = {real_path, false};
    const int result = visit_mount_of(
        path,
        [](const MountEntry &mount, void *context) {
            auto *c = static_cast<Compare *>(context);
            c->root = std::strcmp(mount.mount_point, c->real_path) == 0;
            return true;
        },
        &compare);
    const int error_number = errno;
    std::free(real_path);
    errno = error_number;
    if (result != 0) return -1;
    return compare.root ? 1 : 0;
}

int make_fifo(const char *path, mode_t mode) {
    // Made with no permission bits at all, which no umask can change, then
    // given its mode through a descriptor of the very file made: the name may
    // meanwhile stand for another file, and that file must keep its mode.
    // mkfifo rather than mknod: C libraries before glibc 2.33 export no mknod.
    if (retry_on_eintr(mkfifo, path, 0) != 0) return -1;
    const Descriptor fifo(retry_on_eintr([&] { return open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!fifo.is_open()) return -1;
    struct stat status;
    if (fstat(fifo.number(), &status) != 0) return -1;
    if (!S_ISFIFO(status.st_mode) || (status.st_mode & 07777) != 0 || status.st_uid != geteuid() ||
        status.st_nlink != 1) {
        // Not the FIFO just made: another file took the name.
        errno = EEXIST;
        return -1;
    }
    return change_mode_through_proc(fifo.number(), mode);
}

int read_umask(mode_t &mask) {
    WholeFile status;
    if (status.read("/proc/self/status") == 0) {
        const char *line = std::strstr(status.text(), "\nUmask:");
        if (line != nullptr) {
            mask = static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8)) & 0777;
            return 0;
        }
    }
    // Without /proc, or before Linux 4.7.
    mask = umask_set_and_restored();
    return 0;
}

}  // namespace ventrix
