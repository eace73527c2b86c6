// The exported mount list: the mount point of every record of the system's
// table, in its order, and its release.

#include "posix/mount_list.hpp"

namespace ventrix {
namespace {

// The mount point of every record of the system's table, in its order.  A
// table that could not be read, or read to its end, gives no list and no
// error; a failed allocation gives the list so far and EXC_OUT_OF_MEMORY.
char **read_mount_list(int *error_kind) {
    MountList list;
    switch (read_mount_table(list, MountFreshness::waited)) {
        case MountTableRead::complete:
            break;
        case MountTableRead::stopped:
        case MountTableRead::out_of_memory:
            if (error_kind != nullptr) *error_kind = EXC_OUT_OF_MEMORY;
            break;
        case MountTableRead::unreadable:
            return nullptr;
    }
    return list.release();
}

}  // namespace
}  // namespace ventrix

// ---- Exported Unix functions -------------------------------------------------

extern "C" char **UnixVentrix_getMountList(int *error_kind) {
    const ventrix::TraceScope trace("UnixVentrix_getMountList");
    if (error_kind != nullptr) *error_kind = 0;
    return ventrix::read_mount_list(error_kind);
}

// Every string in slot order, then the array.
extern "C" void UnixVentrix_freeMountList(char **list) {
    const ventrix::TraceScope trace("UnixVentrix_freeMountList");
    if (list == nullptr) return;
    for (char **entry = list; *entry != nullptr; ++entry) ventrix::release(*entry);
    ventrix::release(list);
}
