// File-system facts on macOS: statfs for a path (its record names the mount
// too: mount point, source, type and flags), the mount table's reader for
// every mount (posix/mount_table.hpp: getmntinfo_r_np with the figures the
// system has, a table of its own per call, so no lock is taken), and the
// umask set and restored, since macOS has no way to read it alone.
//
// macOS has no options text: the library writes one from the flags, in the
// words of mount(8) ("ro", "nosuid", "noexec", ...).

#include "posix/filesystem_facts.hpp"
#include "posix/mount_table.hpp"

#include "core/descriptor.hpp"
#include "core/frame.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/param.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ventrix {
namespace {

// statfs's f_flags, the library's flag for each (0 for none), and the word
// of the options text.
constexpr struct {
    std::uint32_t bit;
    std::int64_t flag;
    const char *word;
} FLAGS[] = {
    {MNT_SYNCHRONOUS, MOUNT_SYNCHRONOUS, "sync"}, {MNT_NOEXEC, MOUNT_NO_EXEC, "noexec"},
    {MNT_NOSUID, MOUNT_NO_SET_ID, "nosuid"},      {MNT_NODEV, MOUNT_NO_DEVICES, "nodev"},
    {MNT_NOATIME, MOUNT_NO_ACCESS_TIME, "noatime"}, {MNT_UNION, 0, "union"},
    {MNT_ASYNC, 0, "async"},                      {MNT_LOCAL, 0, "local"},
    {MNT_QUOTA, 0, "quota"},                      {MNT_JOURNALED, 0, "journaled"},
    {MNT_DONTBROWSE, 0, "nobrowse"},              {MNT_AUTOMOUNTED, 0, "automounted"},
};

std::int64_t flags_of(std::uint32_t bits) {
    std::int64_t flags = (bits & MNT_RDONLY) != 0 ? MOUNT_READ_ONLY : 0;
    for (const auto &row : FLAGS) {
        if ((bits & row.bit) != 0) flags |= row.flag;
    }
    return flags;
}

// "ro" or "rw", then the word of every flag set.
struct OptionsText {
    char text[256];

    explicit OptionsText(std::uint32_t bits) {
        std::strcpy(text, (bits & MNT_RDONLY) != 0 ? "ro" : "rw");
        for (const auto &row : FLAGS) {
            if ((bits & row.bit) == 0) continue;
            std::strcat(text, ",");
            std::strcat(text, row.word);
        }
    }
};

bool visit_texts(const char *mount_point, const char *source, const char *type, std::uint32_t flags,
                 MountVisitor visit, void *context) {
    const OptionsText options(flags);
    const MountEntry entry = {mount_point, source, type, options.text, "", false, 0, 0};
    return visit(entry, context);
}

// Every record of the table to a visitor.
class VisitingSink final : public MountSink {
public:
    VisitingSink(MountVisitor visit, void *context) : visit_(visit), context_(context) {}
    bool add(const TableMount &mount) override {
        return visit_texts(mount.mount_point, mount.source, mount.type, mount.flags, visit_, context_);
    }

private:
    MountVisitor visit_;
    void *context_;
};

}  // namespace

int read_file_system_figures(const char *path, FileSystemFigures &figures) {
    struct statfs record;
    std::memset(&record, 0, sizeof record);
    if (statfs(path, &record) != 0) return -1;
    figures.flags = flags_of(record.f_flags);
    // macOS counts blocks in f_bsize; f_iosize is the preferred I/O size.
    figures.block_size = static_cast<std::uint64_t>(record.f_iosize);
    put_counts(record, figures_counted_in_blocks(record), figures);
    const long name_max = pathconf(path, _PC_NAME_MAX);
    figures.max_name_length = name_max > 0 ? static_cast<std::uint64_t>(name_max) : 0;
    figures.id = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(record.f_fsid.val[0])) << 32) |
                 static_cast<std::uint32_t>(record.f_fsid.val[1]);
    figures.type_number = record.f_type;
    return 0;
}

int visit_mounts(MountVisitor visit, void *context) {
    VisitingSink sink(visit, context);
    return read_mount_table(sink, MountFreshness::cached) == MountTableRead::complete ? 0 : -1;
}

int visit_mount_of(const char *path, MountVisitor visit, void *context) {
    struct statfs record;
    if (statfs(path, &record) != 0) return -1;
    return visit_texts(record.f_mntonname, record.f_mntfromname, record.f_fstypename, record.f_flags, visit, context)
               ? 0
               : -1;
}

// statfs names the mount itself: there is no other way to choose.
test_hooks::MountLookup test_hooks::set_mount_lookup(MountLookup) { return MountLookup::statmount; }

int is_mount_root(const char *path) {
    struct statfs record;
    if (statfs(path, &record) != 0) return -1;
    char real_path[PATH_MAX];
    if (realpath(path, real_path) == nullptr) return -1;
    return std::strcmp(record.f_mntonname, real_path) == 0 ? 1 : 0;
}

int make_fifo(const char *path, mode_t mode) {
    // Made readable by its owner alone, opened without waiting for a writer,
    // and given its mode through that descriptor: the name may meanwhile
    // stand for another file, and that file must keep its mode.  Under a
    // umask that takes the owner's read bit, a user other than root cannot
    // open it, and the call fails with EACCES.
    if (retry_on_eintr(mkfifo, path, S_IRUSR) != 0) return -1;
    const Descriptor fifo(
        retry_on_eintr([&] { return open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); }));
    if (!fifo.is_open()) return -1;
    struct stat status;
    if (fstat(fifo.number(), &status) != 0) return -1;
    if (!S_ISFIFO(status.st_mode) || status.st_uid != geteuid() || status.st_nlink != 1) {
        errno = EEXIST;  // not the FIFO just made: another file took the name
        return -1;
    }
    return retry_on_eintr(fchmod, fifo.number(), mode);
}

// macOS has no way to read the umask alone.
int read_umask(mode_t &mask) {
    mask = umask_set_and_restored();
    return 0;
}

}  // namespace ventrix
