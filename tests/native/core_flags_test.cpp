// Ventrix_isFlagSet: every bit of the flag must be set in the low 16 bits.
#include "ventrix.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct FlagCase {
    mode_t mode;
    int flag;
    int expected;
};

TEST(IsFlagSet, AnswersWhetherEveryBitOfTheFlagIsSet) {
    const FlagCase cases[] = {
        {0644, S_IRUSR, 1},
        {0644, S_IXUSR, 0},
        {0644, S_IRUSR | S_IWUSR, 1},
        {0400, S_IRUSR | S_IWUSR, 0},   // only some of the bits
        {0, 0, 1},                      // a flag of 0 is always set
        {0777, 0, 1},
        {S_IFLNK | 0777, S_IFLNK, 1},
        {S_IFREG | 0644, S_IFLNK, 0},   // S_IFLNK shares a bit with S_IFREG
        {S_IFSOCK, S_IFLNK, 0},
        {04755, S_ISUID, 1},
        {0xFFFF, 0x10000, 0},           // bits above the low 16
        {0xFFFF, 0x10001, 0},
        {0xFFFF, -1, 0},
        {0x1FFFF, 0x8000, 1},
        {0x10000, 0x10000, 0},          // the mode counts only its low 16 bits
    };
    for (const FlagCase &c : cases) {
        EXPECT_EQ(c.expected, Ventrix_isFlagSet(c.mode, c.flag)) << std::oct << "mode 0" << c.mode << " flag 0"
                                                                 << c.flag;
    }
}

}  // namespace
