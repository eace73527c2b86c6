// How user and group texts are read, and the lookups into a fixed scratch
// buffer, below the JNI layer.
#include "unix/ownership.hpp"

#include <gtest/gtest.h>

#include <errno.h>
#include <grp.h>
#include <pwd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using ventrix::IdText;

// One text and its expected reading; id is compared only when expected is IdText::id, so the 0 in
// the other rows is filler.
struct TextCase {
    const char *text;
    IdText expected;
    unsigned id;
};

TEST(ClassifyIdText, DigitsOnlyUpTo2147483647AreIds) {
    const TextCase cases[] = {
        {"0", IdText::id, 0},
        {"007", IdText::id, 7},
        {"", IdText::id, 0},  // empty: numeric, id 0
        {"501", IdText::id, 501},
        {"2147483647", IdText::id, 2147483647u},
        {"00000000000000000000002147483647", IdText::id, 2147483647u},
        {"2147483648", IdText::out_of_range, 0},
        {"4294967294", IdText::out_of_range, 0},
        {"99999999999999999999999999", IdText::out_of_range, 0},  // beyond any long
        {"-2", IdText::name, 0},
        {"+5", IdText::name, 0},
        {" 5", IdText::name, 0},
        {"5 ", IdText::name, 0},
        {"0x10", IdText::name, 0},
        {"root", IdText::name, 0},
        {"\xd9\xa3", IdText::name, 0},  // ARABIC-INDIC DIGIT THREE in UTF-8
        {"\xb2", IdText::name, 0},      // SUPERSCRIPT TWO in ISO-8859-1
        {"1\xff", IdText::name, 0},
    };
    for (const TextCase &c : cases) {
        // No row expects 12345, so a classification that answers id without writing the value
        // fails, even for "" and "0".
        unsigned id = 12345;
        EXPECT_EQ(c.expected, ventrix::classify_id_text(c.text, id)) << "[" << c.text << "]";
        if (c.expected == IdText::id) {
            EXPECT_EQ(c.id, id) << "[" << c.text << "]";
        }
    }
}

TEST(ClassifyIdText, IgnoresAnErrnoLeftOverFromEarlierCalls) {
    unsigned id = 0;
    // A number parser that detects overflow through errno would take this stale ERANGE for its own
    // and call "5" out of range.
    errno = ERANGE;
    EXPECT_EQ(IdText::id, ventrix::classify_id_text("5", id));
    EXPECT_EQ(5u, id);
}

TEST(Lookups, FindRootBothWays) {
    // One scratch serves all four lookups, so each name is compared before the next lookup can
    // overwrite its text.
    ventrix::LookupScratch scratch = {};
    const char *name = ventrix::user_name(0, scratch);
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("root", name);
    name = ventrix::group_name(0, scratch);
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("root", name);

    // Starting from 99 shows that the 0 expected for root was really written by the lookup.
    unsigned id = 99;
    ASSERT_TRUE(ventrix::user_id("root", scratch, id));
    EXPECT_EQ(0u, id);
    id = 99;
    ASSERT_TRUE(ventrix::group_id("root", scratch, id));
    EXPECT_EQ(0u, id);
}

TEST(Lookups, UnknownIdsAndNamesGiveNothing) {
    ventrix::LookupScratch scratch = {};
    // A system may have an entry for this id, so nothing is expected only where getpwuid finds
    // none either.
    if (getpwuid(4294967294u) == nullptr) {
        EXPECT_EQ(nullptr, ventrix::user_name(4294967294u, scratch));
    }
    if (getgrgid(4294967294u) == nullptr) {
        EXPECT_EQ(nullptr, ventrix::group_name(4294967294u, scratch));
    }
    unsigned id = 99;
    EXPECT_FALSE(ventrix::user_id("no-such-user-here", scratch, id));
    EXPECT_FALSE(ventrix::group_id("no-such-group-here", scratch, id));
    EXPECT_FALSE(ventrix::user_id("", scratch, id));
    // None of the three failed lookups may touch the caller's id.
    EXPECT_EQ(99u, id);
}

// The names every uid and gid from 0 to 1000 has, looked up over and over by
// many threads at once, each with its own scratch buffer.
TEST(Lookups, ManyThreadsAtOnceGetTheirOwnAnswers) {
    // Filled here by one thread and only read once the others run, so the expected answers need no
    // lock.
    std::vector<std::string> users(1001), groups(1001);
    std::vector<bool> has_user(1001), has_group(1001);
    for (unsigned i = 0; i <= 1000; ++i) {
        ventrix::LookupScratch scratch = {};
        // The assignment copies the name into the string, which must outlive this round's scratch;
        // the flag records that an entry exists.
        if (const char *n = ventrix::user_name(i, scratch)) users[i] = n, has_user[i] = true;
        if (const char *n = ventrix::group_name(i, scratch)) groups[i] = n, has_group[i] = true;
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // Starts 0 to 6 with a step of 7 cover every id up to 1000 between them. Starts 7
                // to 15 walk the same ids again, as threads 0, 7 and 14 do with 14, 21 and so on,
                // so several threads ask for one entry.
                for (unsigned i = static_cast<unsigned>(t); i <= 1000; i += 7) {
                    ventrix::LookupScratch scratch = {};
                    const char *user = ventrix::user_name(i, scratch);
                    // Counts an entry that appears or vanishes against the first pass, then a
                    // differing text; the null test keeps the string comparison from reading a
                    // null pointer.
                    if ((user != nullptr) != has_user[i] || (user != nullptr && users[i] != user)) ++wrong;
                    const char *group = ventrix::group_name(i, scratch);
                    if ((group != nullptr) != has_group[i] || (group != nullptr && groups[i] != group)) ++wrong;
                    unsigned id = 0;
                    // The name passed is the saved copy, not user, whose text lies in the scratch
                    // that this lookup fills again.
                    if (has_user[i] && (!ventrix::user_id(users[i].c_str(), scratch, id) || id != i)) ++wrong;
                }
            }
        });
    }
    // Every thread must have ended before wrong is read, and before the vectors they refer to go
    // away.
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
