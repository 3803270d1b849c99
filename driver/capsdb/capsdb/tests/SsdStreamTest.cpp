#include "driver/capsdb/capsdb/SsdStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/foundation/Utf16.h"

namespace {

using Bytes = std::vector<BYTE>;

SsdStream readable(Bytes bytes) {
    SsdStream s;
    s.assign(std::move(bytes));
    return s;
}

// count units of the letter, the one at index `at` replaced by `unit`.
Bytes units(size_t count, char letter, size_t at = SIZE_MAX, unsigned unit = 0) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) {
        const unsigned u = i == at ? unit : static_cast<unsigned>(letter + i % 3);
        bytes.push_back(static_cast<BYTE>(u & 0xFF));
        bytes.push_back(static_cast<BYTE>(u >> 8));
    }
    return bytes;
}

}  // namespace

TEST(SsdStream, CreateReservesAndStartsEmpty) {
    auto s = SsdStream::create();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->empty());
    EXPECT_GE(s->bytes().capacity(), SsdStream::kInitialReserve);
    EXPECT_EQ(s->position(), 0u);
    EXPECT_EQ(s->readSize(), 0u);
}

TEST(SsdStream, PrimitiveEncodingsAreExact) {
    struct Case {
        const char* what;
        void (*write)(SsdStream&);
        Bytes expected;
    };
    const Case cases[] = {
        {"empty text", [](SsdStream& s) { s.writeString(L""); }, {0x02, 0, 0, 0, 0, 0}},
        {"text", [](SsdStream& s) { s.writeString(L"Ab"); }, {0x06, 0, 0, 0, 'A', 0, 'b', 0, 0, 0}},
        {"text outside the BMP becomes a surrogate pair",
         [](SsdStream& s) { s.writeString(std::wstring(1, static_cast<wchar_t>(0x1F600))); },
         {0x06, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
        {"number", [](SsdStream& s) { s.writeInt(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
        {"negative number", [](SsdStream& s) { s.writeInt(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"flags",
         [](SsdStream& s) {
             s.writeFlag(true);
             s.writeFlag(false);
         },
         {0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SsdStream s;
        c.write(s);
        EXPECT_EQ(s.bytes(), c.expected) << c.what;
    }
}

TEST(SsdStream, WriteReadWriteGivesIdenticalBytes) {
    const std::wstring texts[] = {L"", L"pickone", L"\u00e9t\u00e9 \u65e5\u672c",
                                  std::wstring(1, static_cast<wchar_t>(0x1F600))};
    SsdStream first;
    for (const auto& t : texts) {
        first.writeString(t);
        first.writeInt(-7);
        first.writeFlag(true);
    }
    SsdStream reader = readable(first.bytes());
    SsdStream second;
    for (const auto& expected : texts) {
        std::wstring t;
        int32_t n = 0;
        bool f = false;
        ASSERT_TRUE(reader.readString(t));
        ASSERT_TRUE(reader.readInt(n));
        ASSERT_TRUE(reader.readFlag(f));
        EXPECT_EQ(t, expected);
        second.writeString(t);
        second.writeInt(n);
        second.writeFlag(f);
    }
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(second.bytes(), first.bytes());
}

// Plain text is decoded straight into the caller's string; whatever the stored units, the
// text read is the UTF-16 conversion's, and nothing of the string's old text is left.
TEST(SsdStream, TextReadsAsTheUtf16ConversionGivesIt) {
    const Bytes payloads[] = {
        {},
        {'A', 0},
        {'A', 0, 'b'},                         // an odd byte after the last whole unit
        {'A', 0, 0, 0, 'b', 0},                // ends at the NUL
        {0xE9, 0x00, 0xE5, 0x65},              // Latin and CJK units
        {0x3D, 0xD8, 0x00, 0xDE},              // a surrogate pair
        {'x', 0, 0x00, 0xDC, 'y', 0},          // a lone low surrogate
        {0x3D, 0xD8},                          // a lone high surrogate at the end
        {0xFF, 0xD7, 0x00, 0xE0, 0xFF, 0xFF},  // just outside the surrogate range
        units(16, 'n', 3, 0xD800),             // a surrogate inside the first block of eight
        units(16, 'n', 8, 0),                  // a NUL opening the second block
        units(17, 'n', 15, 0xDFFF),            // a surrogate closing the second block
        units(24, 'n'),                        // whole blocks only
        units(128, 'n'),                       // the longest text decoded on the stack
        units(129, 'n'),                       // one unit more: decoded in the string
        units(129, 'n', 128, 0),               // the NUL as the last unit
        units(200, 'n', 150, 0),               // a NUL far into a long text
        units(200, 'n', 140, 0xDC00),          // a surrogate far into a long text
        units(100, 'n', 99, 0xD83D),           // a surrogate as the last short unit
    };
    for (const Bytes& payload : payloads) {
        const size_t size = payload.size();
        Bytes stored = {static_cast<BYTE>(size), static_cast<BYTE>(size >> 8), 0, 0};
        stored.insert(stored.end(), payload.begin(), payload.end());
        SsdStream s = readable(stored);
        std::wstring t = L"an older and longer text";
        ASSERT_TRUE(s.readString(t)) << payload.size();
        EXPECT_EQ(t, Utf16::fromLeZ(payload.data(), payload.size()))
            << "payload of " << payload.size() << " bytes, first "
            << (payload.empty() ? 0 : payload[0]);
        EXPECT_TRUE(s.atEnd());
    }
}

TEST(SsdStream, TextReadingRules) {
    // Stored length 0 reads as the empty text.
    {
        SsdStream s = readable({0, 0, 0, 0, 7, 0, 0, 0});
        std::wstring t = L"old";
        ASSERT_TRUE(s.readString(t));
        EXPECT_EQ(t, L"");
        int32_t n = 0;
        ASSERT_TRUE(s.readInt(n));
        EXPECT_EQ(n, 7);
    }
    // An embedded NUL ends the text; the stored length still skips the whole of it.
    {
        SsdStream w;
        w.writeString(std::wstring(L"ab\0cd", 5));
        w.writeInt(42);
        SsdStream s = readable(w.bytes());
        std::wstring t;
        ASSERT_TRUE(s.readString(t));
        EXPECT_EQ(t, L"ab");
        int32_t n = 0;
        ASSERT_TRUE(s.readInt(n));
        EXPECT_EQ(n, 42);
    }
    // A length beyond the remaining bytes: false, length field consumed, text unchanged.
    {
        SsdStream s = readable({0x10, 0, 0, 0, 'a', 0, 0, 0});
        std::wstring t = L"keep";
        EXPECT_FALSE(s.readString(t));
        EXPECT_EQ(t, L"keep");
        EXPECT_EQ(s.position(), 4u);
    }
    // A huge length never makes the reader allocate or move past the data.
    {
        SsdStream s = readable({0xFF, 0xFF, 0xFF, 0xFF, 'a', 0});
        std::wstring t;
        EXPECT_FALSE(s.readString(t));
        EXPECT_TRUE(t.empty());
        EXPECT_LE(s.position(), s.readSize());
    }
    // A length field that does not fit is not read at all.
    {
        SsdStream s = readable({0x02, 0, 0});
        std::wstring t;
        EXPECT_FALSE(s.readString(t));
        EXPECT_EQ(s.position(), 0u);
    }
}

TEST(SsdStream, FieldsThatDoNotFitAreNotRead) {
    SsdStream s = readable({1, 2, 3});
    int32_t n = 99;
    EXPECT_FALSE(s.readInt(n));
    EXPECT_EQ(n, 99);
    EXPECT_EQ(s.position(), 0u);
    bool f = false;
    ASSERT_TRUE(s.readFlag(f));
    EXPECT_TRUE(f);
    // The last number at exactly the end of the data is read.
    SsdStream exact = readable({5, 0, 0, 0});
    ASSERT_TRUE(exact.readInt(n));
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(exact.atEnd());
    EXPECT_FALSE(exact.readFlag(f));
}

TEST(SsdStream, CountsTheDataCannotHoldAreNotRead) {
    struct Case {
        const char* what;
        Bytes bytes;
        size_t elementBytes;
        bool ok;
        uint32_t count;
    };
    const Case cases[] = {
        {"zero", {0, 0, 0, 0}, 4, true, 0},
        {"fits exactly", {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 4, true, 2},
        {"one element short", {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 4, false, 0},
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, 1, false, 0},
        {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, 1, false, 0},
        {"no count", {1, 0}, 1, false, 0},
        {"elements of no stated size still need a byte each", {3, 0, 0, 0, 1, 2}, 0, false, 0},
        {"elements of no stated size", {2, 0, 0, 0, 1, 2}, 0, true, 2},
    };
    for (const Case& c : cases) {
        SsdStream s = readable(c.bytes);
        uint32_t count = 77;
        EXPECT_EQ(s.readCount(count, c.elementBytes), c.ok) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(s.position(), c.ok ? 4u : 0u) << c.what;
    }
}

TEST(SsdStream, WrittenStreamIsNotReadableUntilRewound) {
    SsdStream s;
    s.writeInt(3);
    int32_t n = 0;
    EXPECT_FALSE(s.readInt(n));
    s.rewind();
    ASSERT_TRUE(s.readInt(n));
    EXPECT_EQ(n, 3);
}

TEST(SsdStream, CompressedBlockRoundTrip) {
    SsdStream w;
    w.writeFlag(false);
    w.writeString(L"storage");
    w.writeInt(-1);
    const Bytes block = w.compressToVector();
    ASSERT_GT(block.size(), 4u);
    EXPECT_EQ(block[0], static_cast<BYTE>(w.bytes().size()));

    SsdStream r;
    ASSERT_TRUE(r.uncompressFromVector(block));
    EXPECT_EQ(r.bytes(), w.bytes());
    EXPECT_EQ(r.readSize(), w.bytes().size());
    EXPECT_EQ(r.position(), 0u);

    EXPECT_TRUE(SsdStream().compressToVector().empty());
}

TEST(SsdStream, CorruptBlocksGiveAnEmptyStream) {
    SsdStream w;
    w.writeString(L"pickone");
    Bytes good = w.compressToVector();
    const Bytes cases[] = {
        {},
        {7, 0, 0, 0},
        Bytes(good.begin(), good.end() - 3),
        {0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x9C, 0x03, 0x00},
    };
    for (const Bytes& block : cases) {
        SsdStream r;
        r.assign({1, 2, 3});
        EXPECT_FALSE(r.uncompressFromVector(block));
        EXPECT_TRUE(r.empty());
        EXPECT_EQ(r.readSize(), 0u);
    }
}

// Blocks are inflated again and again by the objects of a job: each answer must be the
// block's own bytes, however alike the blocks and in whatever order they come.
TEST(SsdStream, EveryBlockInflatesToItsOwnBytesWhenReadAgain) {
    std::vector<Bytes> plain, blocks;
    for (const wchar_t* text :
         {L"pickone-a", L"pickone-b", L"range-c", L"string-d", L"table-e", L"pickone-a"}) {
        SsdStream w;
        w.writeString(text);
        plain.push_back(w.bytes());
        blocks.push_back(w.compressToVector());
    }
    ASSERT_EQ(blocks[0].size(), blocks[1].size());  // alike blocks of one size
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            SsdStream r;
            ASSERT_TRUE(r.uncompressFromVector(blocks[i])) << "block " << i << " round " << round;
            EXPECT_EQ(r.bytes(), plain[i]) << "block " << i << " round " << round;
        }
    }
    // A good block inflated before does not make a cut copy of it readable.
    SsdStream r;
    EXPECT_FALSE(r.uncompressFromVector(Bytes(blocks[0].begin(), blocks[0].end() - 3)));
    EXPECT_TRUE(r.empty());
}
