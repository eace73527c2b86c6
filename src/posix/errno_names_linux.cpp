// The C library's text of an error number on Linux: strerror_l with a C
// locale object, which glibc and musl both have, so the text is the
// library's untranslated one under any locale, and thread-safe, unlike
// strerror.

#include "posix/errno_names.hpp"

#include <locale.h>
#include <string.h>

#include <cstdio>

namespace ventrix {

void errno_text(int value, char *buffer, std::size_t size) {
    if (size == 0) return;
    // The C locale object costs nothing to make on glibc and musl (both hand
    // back their static C locale), so none is kept between calls.
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c_locale == static_cast<locale_t>(0)) {
        std::snprintf(buffer, size, "Unknown error %d", value);
        return;
    }
    std::snprintf(buffer, size, "%s", strerror_l(value, c_locale));
    freelocale(c_locale);
}

}  // namespace ventrix
