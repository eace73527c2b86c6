// The errno table's names of a value and the C library's text of one: the
// text is the C locale's whatever the process's locale, whole or cut to the
// room given and always NUL-ended, and the same on every thread at once.

#include "posix/errno_names.hpp"

#include <gtest/gtest.h>

#include <errno.h>
#include <locale.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string text_of(int value) {
    char text[256];
    ventrix::errno_text(value, text, sizeof text);
    return text;
}

TEST(ErrnoNames, AValueSharedByTwoNamesIsGivenTheFirst) {
    EXPECT_STREQ("ENOENT", ventrix::errno_name(ENOENT));
    EXPECT_STREQ("EAGAIN", ventrix::errno_name(EWOULDBLOCK));
    EXPECT_STREQ("EOPNOTSUPP", ventrix::errno_name(EOPNOTSUPP));
    EXPECT_EQ(nullptr, ventrix::errno_name(0));
    EXPECT_EQ(nullptr, ventrix::errno_name(100000));
    for (const ventrix::ErrnoName &known : ventrix::ERRNO_NAMES) {
        EXPECT_EQ(known.value, ventrix::errno_value(ventrix::errno_name(known.value))) << known.name;
    }
}

TEST(ErrnoNames, TheTextIsTheCLocalesUnderATranslatedLocale) {
    const std::string english = text_of(ENOENT);
    EXPECT_EQ("No such file or directory", english);
    // The C library has this text in Chinese; under that locale strerror
    // speaks it, errno_text does not.
    const std::string before = setlocale(LC_ALL, nullptr);
    if (setlocale(LC_ALL, "zh_CN.gb18030") == nullptr) GTEST_SKIP() << "no zh_CN.gb18030 locale";
    const std::string translated = strerror(ENOENT);
    const std::string ours = text_of(ENOENT);
    setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(english, ours);
    if (translated == english) GTEST_SKIP() << "the C library has no Chinese texts here";
}

TEST(ErrnoNames, ATextLongerThanTheRoomIsCutAndEnded) {
    char room[5];
    memset(room, 'x', sizeof room);
    ventrix::errno_text(ENOENT, room, sizeof room);
    EXPECT_STREQ("No s", room);
    char none[1] = {'x'};
    ventrix::errno_text(ENOENT, none, 0);
    EXPECT_EQ('x', none[0]) << "no room: nothing written";
    ventrix::errno_text(ENOENT, none, sizeof none);
    EXPECT_EQ('\0', none[0]);
}

TEST(ErrnoNames, ManyThreadsGetTheirOwnTexts) {
    // An unknown value's text is built per call (glibc writes its number
    // into it); each thread reads its own.
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            const int value = 100000 + t;
            const std::string expected = text_of(value);
            for (int i = 0; i < 2000; ++i) {
                if (text_of(value) != expected || text_of(ENOTDIR) != "Not a directory") ++wrong[t];
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(0, wrong[t]) << "thread " << t;
}

}  // namespace
