/*
 * Checks a memo that keeps the answers of reads by key while a scope is open. The tests count how
 * often a reader really runs and change its answer between recalls, so the returned text tells a
 * kept answer from a fresh one. The memo is reached without an object, so the tests share it and
 * rely on their scopes closing at the end of a block.
 */
#include "common/foundation/CallMemo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A read that counts how often it was asked and answers its current text.
struct CountedRead {
    std::wstring answer;
    int reads = 0;
    std::wstring operator()() {
        ++reads;
        return answer;
    }
};

// The read is captured by reference, so its count rises only when the memo runs it.
std::wstring recall(CountedRead& read, const std::wstring& key = L"k") {
    return CallMemo::text(key, [&] { return read(); });
}

TEST(CallMemo, OutsideAScopeEveryReadAsks) {
    CountedRead read{L"a"};
    EXPECT_EQ(recall(read), L"a");
    read.answer = L"b";
    EXPECT_EQ(recall(read), L"b");
    EXPECT_EQ(read.reads, 2);
    EXPECT_FALSE(CallMemo::inScope());
}

TEST(CallMemo, AScopeKeepsTheFirstAnswerPerKeyUntilTheOutermostEnds) {
    CountedRead read{L"a"}, other{L"x"};
    {
        CallMemo::Scope call;
        EXPECT_EQ(recall(read), L"a");
        read.answer = L"b";
        {
            CallMemo::Scope nested;
            EXPECT_EQ(recall(read), L"a");
            EXPECT_EQ(recall(other, L"other"), L"x");
        }
        EXPECT_TRUE(CallMemo::inScope());
        EXPECT_EQ(recall(read), L"a");  // the nested scope's end forgot nothing
        EXPECT_EQ(read.reads, 1);
    }
    EXPECT_EQ(recall(read), L"b");
    EXPECT_EQ(read.reads, 2);
    // The recall just before ran outside a scope and was not kept, so the count goes from 2 to 3
    // here.
    CallMemo::Scope next;
    EXPECT_EQ(recall(read), L"b");  // a new call asks afresh
    EXPECT_EQ(read.reads, 3);
}

TEST(CallMemo, ForgetMakesTheCallAskAgain) {
    CallMemo::Scope call;
    CountedRead read{L"a"};
    CallMemo::Names list{L"n"};
    int listReads = 0;
    auto names = [&] {
        // This is the key that recall() uses for its text: texts and name lists must not answer
        // for each other.
        return CallMemo::names(L"k", [&] {
            ++listReads;
            return list;
        });
    };
    EXPECT_EQ(recall(read), L"a");
    EXPECT_EQ(names(), list);
    read.answer = L"b";
    list = {L"m", L"o"};
    EXPECT_EQ(recall(read), L"a");
    EXPECT_EQ(names(), CallMemo::Names{L"n"});
    CallMemo::forget();
    EXPECT_EQ(recall(read), L"b");
    EXPECT_EQ(names(), list);
    EXPECT_EQ(read.reads, 2);
    EXPECT_EQ(listReads, 2);
}

TEST(CallMemo, AFailedReadKeepsNothing) {
    CallMemo::Scope call;
    CountedRead read{L"a"};
    EXPECT_THROW(CallMemo::text(L"k", []() -> std::wstring { throw 1; }), int);
    EXPECT_EQ(recall(read), L"a");
    EXPECT_EQ(read.reads, 1);
}

}  // namespace
