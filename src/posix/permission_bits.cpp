// The exported permission edits: one class's read, write and execute bits
// of a mode, set or cleared after a triplet, in memory; no file is touched.

#include "posix/permission_bits.hpp"

#include "core/frame.hpp"

#include <sys/stat.h>

#include <cstdint>

namespace ventrix {
namespace {

// The work of the exported UnixVentrix_set*Permissions wrappers: the class's
// read, write and execute bits of *mode set or cleared after the triplet's
// bits 4, 2 and 1.  A class value is cleared only when all its bits are set,
// and only the low 16 bits of *mode take part: a mode_t is 32 bits wide here,
// and the bits above the low 16 are left as they are.  A NULL mode is traced
// and left alone.
void UnixVentrix_setPermissions(mode_t *mode, int triplet, int read, int write, int execute) {
    const TraceScope trace("UnixVentrix_setPermissions");
    if (mode == nullptr) {
        Ventrix_log("Pointer for mode_t data was NULL, therefore not setting values.");
        return;
    }
    const struct {
        int triplet_bit;
        int class_bits;
    } steps[] = {{4, read}, {2, write}, {1, execute}};
    uint16_t low = static_cast<uint16_t>(*mode);
    for (const auto &step : steps) {
        const uint16_t bits = static_cast<uint16_t>(step.class_bits);
        if ((triplet & step.triplet_bit) != 0) {
            low = static_cast<uint16_t>(low | bits);
        } else if (Ventrix_isFlagSet(low, step.class_bits)) {
            low = static_cast<uint16_t>(low ^ bits);
        }
    }
    *mode = (*mode & ~static_cast<mode_t>(0xFFFF)) | low;
}

}  // namespace

void test_hooks::set_permissions(mode_t *mode, int triplet, int read, int write, int execute) {
    UnixVentrix_setPermissions(mode, triplet, read, write, execute);
}

}  // namespace ventrix

extern "C" {

void UnixVentrix_setUserPermissions(mode_t *mode, int triplet) {
    ventrix::UnixVentrix_setPermissions(mode, triplet, S_IRUSR, S_IWUSR, S_IXUSR);
}

void UnixVentrix_setGroupPermissions(mode_t *mode, int triplet) {
    ventrix::UnixVentrix_setPermissions(mode, triplet, S_IRGRP, S_IWGRP, S_IXGRP);
}

void UnixVentrix_setWorldPermissions(mode_t *mode, int triplet) {
    ventrix::UnixVentrix_setPermissions(mode, triplet, S_IROTH, S_IWOTH, S_IXOTH);
}

}  // extern "C"
