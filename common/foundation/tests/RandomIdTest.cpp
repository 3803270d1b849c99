/*
 * Pins down that ids depend on the clock reading: with the clock fixed, separate generators give
 * equal sequences of at most six lower-case base-36 characters, and one advance of the clock
 * changes the sequence.
 */
#include <windows.h>

#include "common/foundation/RandomId.h"
#include "platform/testing/Clock.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(RandomIdTest, SameClockSameSequenceAndShortBase36) {
    SYSTEMTIME t = {2021, 4, 0, 1, 8, 0, 0, 0};
    platform::clock::fix(t);
    RandomId a, b;
    std::set<std::wstring> seen;
    for (int i = 0; i < 50; ++i) {
        std::wstring x = a.generate();
        EXPECT_EQ(x, b.generate());
        EXPECT_LE(x.size(), 6u);
        EXPECT_EQ(x.find_first_not_of(L"0123456789abcdefghijklmnopqrstuvwxyz"), std::wstring::npos);
        seen.insert(x);
    }
    // Up to four repeats among the 50 ids are tolerated.
    EXPECT_GT(seen.size(), 45u);  // random, not constant

    // Copies share the generator once it is made.
    RandomId c, e;
    std::wstring c1 = c.generate();
    // Copied after the first generate(), d draws from c's own sequence: d gets its second id, and
    // c then gets the third.
    RandomId d = c;
    std::wstring e1 = e.generate(), e2 = e.generate(), e3 = e.generate();
    EXPECT_EQ(c1, e1);
    EXPECT_EQ(d.generate(), e2);
    EXPECT_EQ(c.generate(), e3);

    // Another clock tick within the same second seeds another sequence.
    std::vector<std::wstring> one, other;
    RandomId f;
    for (int i = 0; i < 5; ++i)
        one.push_back(f.generate());
    platform::clock::advance(1);
    RandomId g;
    for (int i = 0; i < 5; ++i)
        other.push_back(g.generate());
    EXPECT_NE(one, other);
}

}  // namespace
