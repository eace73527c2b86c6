#include "codesets.hpp"

namespace ventrix {

bool iconv_writes_each_character(const char *codeset) {
    // Single-byte tables, and the multi-byte codesets of the usual locales
    // without shift states.  Not BIG5-HKSCS, CP1255 or CP1258: glibc
    // composes a base letter with the combining mark after it there.
    static const char *const CODESETS[] = {
        "ISO-8859-15", "ISO-8859-2", "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6", "ISO-8859-7",
        "ISO-8859-8",  "ISO-8859-9", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-16", "KOI8-R",
        "KOI8-U",      "CP1251",     "EUC-JP",      "EUC-KR",      "EUC-TW",      "GB2312",      "GBK",
        "GB18030",     "BIG5",       "TIS-620",
    };
    for (const char *name : CODESETS) {
        if (same_text(codeset, name)) return true;
    }
    return false;
}

}  // namespace ventrix
