#include "codesets.hpp"

namespace ventrix {

bool ascii_stands_for_itself(const char *codeset) {
    // The codesets of the usual locales whose lower half is ASCII, most
    // likely first.
    static const char *const CODESETS[] = {
        "ANSI_X3.4-1968", "UTF-8",       "ISO-8859-1",  "ISO-8859-15", "ISO-8859-2",  "ISO-8859-3",
        "ISO-8859-4",     "ISO-8859-5",  "ISO-8859-6",  "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9",
        "ISO-8859-10",    "ISO-8859-13", "ISO-8859-14", "ISO-8859-16", "KOI8-R",      "KOI8-U",
        "CP1251",         "CP1255",      "EUC-JP",      "EUC-KR",      "EUC-TW",      "GB2312",
        "GBK",            "GB18030",     "BIG5",        "BIG5-HKSCS",  "TIS-620",     "US-ASCII",
    };
    for (const char *name : CODESETS) {
        if (same_text(codeset, name)) return true;
    }
    return false;
}

bool utf8_cannot_collide(const char *codeset) {
    // The pass-through codesets, and the C locale's as glibc and the BSDs
    // spell it: UTF-8 names on disk keep working under it.
    return is_pass_through(codeset) || same_text(codeset, "ANSI_X3.4-1968") || same_text(codeset, "US-ASCII");
}

}  // namespace ventrix
