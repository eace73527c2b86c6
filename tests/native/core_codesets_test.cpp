// What the library assumes of codesets by name: the JDK charsets it writes
// character by character, and the exported converters' pass-through names.
#include "core/codesets.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {

// text converted from one codeset to another by iconv; false when the
// conversion cannot be opened (the codeset is not installed) or fails.
bool convert(const char *from, const char *to, const std::string &text, std::string &out) {
    const iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buffer(4 * text.size() + 16);
    char *in = const_cast<char *>(text.data());
    size_t in_left = text.size();
    char *cursor = buffer.data();
    size_t out_left = buffer.size();
    const bool done = iconv(handle, &in, &in_left, &cursor, &out_left) != static_cast<size_t>(-1);
    iconv_close(handle);
    out.assign(buffer.data(), static_cast<size_t>(cursor - buffer.data()));
    return done;
}

// The JDK charsets the crossing writes character by character are named as
// the JDK names them; composing or shifting ones, and names in another
// spelling, are not among them.  (What the JVM writes for them is held to
// that in jni_strings_test.)
TEST(Codesets, ComposingAndShiftingCharsetsAreNotListed) {
    for (const char *name : {"GB18030", "GBK", "x-euc-jp-linux", "EUC-KR", "Big5", "TIS-620", "windows-1251"}) {
        EXPECT_TRUE(ventrix::jdk_writes_each_character(name)) << name;
    }
    for (const char *name : {"Big5-HKSCS", "ISO-2022-JP", "x-IBM930", "UTF-16", "UTF-8", "ISO-8859-1", "US-ASCII",
                             "windows-1255", "gb18030", "BIG5", ""}) {
        EXPECT_FALSE(ventrix::jdk_writes_each_character(name)) << name;
    }
}

// glibc composes in BIG5-HKSCS (E with circumflex and a macron after it are
// one character there): its table holds composed pairs.
TEST(Codesets, Big5HkscsComposes) {
    std::string both, mark;
    EXPECT_TRUE(convert("UTF-8", "BIG5-HKSCS", "\xC3\x8A\xCC\x84", both));
    EXPECT_FALSE(convert("UTF-8", "BIG5-HKSCS", "\xCC\x84", mark)) << "the macron alone has no form";
    EXPECT_EQ("\x88\x62", both);
}

TEST(Codesets, PassThroughNamesAreMatchedExactly) {
    for (const char *codeset : {"C", "POSIX", "UTF-8", "ASCII"}) EXPECT_TRUE(ventrix::is_pass_through(codeset));
    for (const char *codeset : {"utf8", "UTF8", "utf-8", "c", "CC", "POSIX.1", "ASCII-7", "ANSI_X3.4-1968", ""}) {
        EXPECT_FALSE(ventrix::is_pass_through(codeset)) << codeset;
    }
}

}  // namespace
