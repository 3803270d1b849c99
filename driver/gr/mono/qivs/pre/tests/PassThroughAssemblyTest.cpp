// Stream items sent in pieces in pass-through mode: what reaches the stream, what is dropped,
// and lengths an application gets wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/PassThroughAssembly.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes item(BYTE type, DWORD length, BYTE fill = 0x55) {
    Bytes b = {
        type, 0, 0, 0, BYTE(length), BYTE(length >> 8), BYTE(length >> 16), BYTE(length >> 24)};
    b.insert(b.end(), length, fill);
    return b;
}

class PassThroughAssemblyTest : public ::testing::Test {
  protected:
    // Feeds the stream in pieces of the sizes given (the rest in one last piece).
    bool feed(const Bytes& stream, const std::vector<size_t>& pieces = {}) {
        size_t at = 0;
        for (size_t n : pieces) {
            if (!assembly_.feed(stream.data() + at, n, sink_))
                return false;
            at += n;
        }
        return assembly_.feed(stream.data() + at, stream.size() - at, sink_);
    }

    PassThroughAssembly assembly_;
    std::vector<Bytes> written_;  // header and body of each item sent on
    bool sinkAnswer_ = true;
    PassThroughAssembly::Sink sink_ = [this](const BYTE* header, const BYTE* body, DWORD length) {
        Bytes b(header, header + 8);
        EXPECT_EQ(body == nullptr, length == 0);
        if (body)
            b.insert(b.end(), body, body + length);
        written_.push_back(b);
        return sinkAnswer_;
    };
};

TEST_F(PassThroughAssemblyTest, PageItemsGoOnWholeAfterTheirLastPiece) {
    const Bytes pageStart = item(0xF0, 0);
    ASSERT_TRUE(feed(pageStart));
    EXPECT_EQ(written_, std::vector<Bytes>{pageStart});

    // 28 bytes of a drawing-data item in pieces of 5, 10 and 15 bytes: the last two bytes
    // start the page-end item.
    written_.clear();
    const Bytes drawing = item(0xF5, 20, 0x61);
    Bytes stream = drawing;
    const Bytes pageEnd = item(0xF1, 0);
    stream.insert(stream.end(), pageEnd.begin(), pageEnd.end());
    ASSERT_TRUE(assembly_.feed(stream.data(), 5, sink_));
    ASSERT_TRUE(assembly_.feed(stream.data() + 5, 10, sink_));
    EXPECT_TRUE(written_.empty());
    ASSERT_TRUE(assembly_.feed(stream.data() + 15, 15, sink_));
    EXPECT_EQ(written_, std::vector<Bytes>{drawing});
    EXPECT_FALSE(assembly_.idle());
    ASSERT_TRUE(assembly_.feed(stream.data() + 30, stream.size() - 30, sink_));
    EXPECT_EQ(written_, (std::vector<Bytes>{drawing, pageEnd}));
    EXPECT_TRUE(assembly_.idle());
}

TEST_F(PassThroughAssemblyTest, OnlyPageItemsAreSentOn) {
    struct Case {
        BYTE type;
        bool sent;
    } cases[] = {{0xF0, true}, {0xF1, true}, {0xF2, false}, {0xF3, false},
                 {0xF4, true}, {0xF5, true}, {0xF7, false}, {0x00, false}};
    for (const Case& c : cases) {
        written_.clear();
        ASSERT_TRUE(feed(item(c.type, 3), {1, 8})) << int(c.type);
        EXPECT_EQ(written_.size(), c.sent ? 1u : 0u) << int(c.type);
        EXPECT_TRUE(assembly_.idle()) << int(c.type);
    }
}

TEST_F(PassThroughAssemblyTest, OversizedBodyAndSinkFailure) {
    Bytes huge = item(0xF5, 0);
    const DWORD tooLong = PassThroughAssembly::kMaxBodyLength + 1;
    huge[4] = BYTE(tooLong), huge[5] = BYTE(tooLong >> 8), huge[6] = BYTE(tooLong >> 16),
    huge[7] = BYTE(tooLong >> 24);
    EXPECT_FALSE(feed(huge));
    EXPECT_TRUE(assembly_.idle());
    const Bytes all = {0xF5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(feed(all));
    EXPECT_TRUE(written_.empty());
    // The next item starts afresh.
    sinkAnswer_ = false;
    EXPECT_FALSE(feed(item(0xF4, 2)));
    EXPECT_TRUE(assembly_.idle());
    sinkAnswer_ = true;
    EXPECT_TRUE(feed(item(0xF1, 0)));
    EXPECT_EQ(written_.size(), 2u);
}

}  // namespace
