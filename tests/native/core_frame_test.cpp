// Failure tables: the first matching row wins; the row without errno values
// catches the rest.
#include "core/frame.hpp"

#include <gtest/gtest.h>

namespace {

// Rows are tried from the top, so the one with the empty errno list must stay last or it would
// hide those below it.
constexpr ventrix::FailureRow TABLE[] = {
    {EXC_ACCESS_DENIED, "denied", {EACCES, EPERM}},
    {EXC_FILE_NOT_FOUND, "missing", {ENOENT, ENOTDIR, ENAMETOOLONG}},
    {0, nullptr, {EEXIST}},
    {EXC_EXTENDED_IO, "other", {}},
};

TEST(FailureTable, ClassifiesByTheFirstMatchingRow) {
    const std::pair<int, const char *> cases[] = {
        {EACCES, "denied"}, {EPERM, "denied"},  {ENOENT, "missing"}, {ENOTDIR, "missing"},
        {ENAMETOOLONG, "missing"}, {EEXIST, "(no exception)"}, {ELOOP, "other"}, {0, "other"}, {-1, "other"},
    };
    for (const auto &c : cases) {
        const ventrix::FailureRow &row = ventrix::classify(c.first, TABLE);
        // The EEXIST row has a null message, so a placeholder stands for it in the string
        // comparison.
        EXPECT_STREQ(c.second, row.message != nullptr ? row.message : "(no exception)") << c.first;
    }
}

TEST(Retry, RepeatsOnlyWhileTheCallFailsWithEintr) {
    int calls = 0;
    const int result = ventrix::retry_on_eintr([&] {
        ++calls;
        // Calls one and two fail with EINTR and the third with ENOENT, which ends the loop with
        // calls at 3 and ENOENT still in errno.
        errno = calls < 3 ? EINTR : ENOENT;
        return -1;
    });
    EXPECT_EQ(-1, result);
    EXPECT_EQ(3, calls);
    EXPECT_EQ(ENOENT, errno);
}

}  // namespace
