#include "codesets.hpp"

namespace ventrix {

bool jdk_writes_each_character(const char *name) {
    // The JDK's single-byte tables and its stateless multi-byte codesets of
    // the usual locales.  Not Big5-HKSCS, whose table has composed pairs,
    // nor any ISO-2022 or EBCDIC charset, which shift.
    static const char *const NAMES[] = {
        "GB18030",     "GBK",        "GB2312",     "EUC-KR",     "x-EUC-TW",   "x-euc-jp-linux", "EUC-JP",
        "Big5",        "TIS-620",    "KOI8-R",     "KOI8-U",     "windows-1251", "ISO-8859-2", "ISO-8859-3",
        "ISO-8859-4",  "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-9",  "ISO-8859-13",
        "ISO-8859-15", "ISO-8859-16",
    };
    for (const char *candidate : NAMES) {
        if (same_text(name, candidate)) return true;
    }
    return false;
}

}  // namespace ventrix
