/*
 * Tests the checksum and the byte buffer that relies on it. Checksum::compute is held against
 * fixed values and against bitByBit, a slow reference that works one bit at a time. The buffer
 * tests append values, call finish to add a four-byte checksum, and pass the bytes to loadChecked
 * on a second buffer, which takes the payload only if the checksum fits. Reads then move a cursor
 * through the payload, and the tests follow where it stands after good reads, short reads and
 * growth.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/foundation/ByteBuffer.h"
#include "common/foundation/Checksum.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Appends the sum lowest byte first, the layout that finish writes: 0x0000FFFF becomes FF FF 00
// 00. The sum is taken as given, so a test can attach any value.
std::vector<uint8_t> withChecksum(std::vector<uint8_t> payload, uint32_t sum) {
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    return payload;
}

TEST(Checksum, KnownValues) {
    // Empty text feeds no bits in, so its checksum is the register's start value, 0x0000FFFF.
    struct Case {
        std::string text;
        uint32_t expected;
    } cases[] = {
        {"", 0x0000FFFFu},
        {"abc", 0xE56491DAu},
        {"123456789", 0x8044A04Du},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Checksum::compute(c.text.data(), c.text.size()), c.expected) << c.text;
    }
}

// The register fed bit by bit, as the checksum is defined: every length and start of a
// pattern longer than the eight bytes taken at a time must give the same value.
uint32_t bitByBit(const uint8_t* data, size_t length) {
    uint32_t r = 0x0000FFFFu;
    for (size_t i = 0; i < length; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            // The data bit, highest first, is compared with the bit about to leave the top of the
            // register; the polynomial goes in only when they differ. From 0x0000FFFF a first bit
            // of 1 gives 0x0001FFFE ^ 0x00001021 = 0x0001EFDF, while a first bit of 0 gives
            // 0x0001FFFE.
            const bool in = ((data[i] >> bit) & 1u) != ((r >> 31) & 1u);
            r = in ? (r << 1) ^ 0x00001021u : r << 1;
        }
    }
    return r;
}

TEST(Checksum, EveryLengthAndStartMatchesTheBitwiseDefinition) {
    // 4840 bytes are just enough for the last check, which reads 4604 bytes from offset 236.
    std::vector<uint8_t> pattern(4840);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 131 + (i >> 7) * 17 + 5);
    // Nine starts in a row meet every alignment to eight bytes, wherever the vector's storage
    // begins. Lengths up to 70 run from no whole block to eight of them, with every remainder from
    // 0 to 7.
    for (size_t start = 0; start < 9; ++start) {
        for (size_t length = 0; length <= 70; ++length)
            EXPECT_EQ(Checksum::compute(pattern.data() + start, length),
                      bitByBit(pattern.data() + start, length))
                << "start " << start << ", length " << length;
    }
    // The DEVMODE's private part.
    EXPECT_EQ(Checksum::compute(pattern.data() + 236, 4604), bitByBit(pattern.data() + 236, 4604));
}

// Long inputs are folded sixteen bytes at a time: every length around the point where folding
// starts and around each block, at every start, and blocks of all ones and all zeros.
TEST(Checksum, LongInputsMatchTheBitwiseDefinitionAtEveryLength) {
    std::vector<uint8_t> pattern(700);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 131 + (i >> 7) * 17 + 5);
    // Seventeen starts do the same for sixteen-byte blocks.
    for (size_t start = 0; start < 17; ++start) {
        for (size_t length = 56; length <= 300; ++length)
            EXPECT_EQ(Checksum::compute(pattern.data() + start, length),
                      bitByBit(pattern.data() + start, length))
                << "start " << start << ", length " << length;
    }
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
        // 4604 is 287 blocks of sixteen and 12 bytes over, so a long run of equal blocks is
        // followed by a tail.
        const std::vector<uint8_t> same(4604, fill);
        EXPECT_EQ(Checksum::compute(same.data(), same.size()), bitByBit(same.data(), same.size()))
            << "fill " << int(fill);
    }
}

TEST(Checksum, VerifyRejectsNullEmptyAndZero) {
    const std::string abc = "abc";
    EXPECT_TRUE(Checksum::verify(abc.data(), 3, 0xE56491DAu));
    EXPECT_FALSE(Checksum::verify(abc.data(), 3, 0xE56491DBu));
    // The sum is the right one for "abc", so only the null pointer can be the reason for refusal.
    // Likewise 0x0000FFFF below is the true checksum of no bytes, and is still refused.
    EXPECT_FALSE(Checksum::verify(nullptr, 3, 0xE56491DAu));
    EXPECT_FALSE(Checksum::verify(abc.data(), 0, 0x0000FFFFu));
    EXPECT_FALSE(Checksum::verify(abc.data(), 3, 0));
}

TEST(Checksum, PayloadWhoseChecksumIsZeroNeverVerifies) {
    // Appending the register big-endian shifts it out through table[0] == 0: checksum 0.
    std::vector<uint8_t> data = bytesOf("zero");
    // Each appended byte equals the register's top byte at that moment, so the two cancel and the
    // register only shifts left by eight. After four bytes nothing is left of it.
    uint32_t r = Checksum::compute(data.data(), data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<uint8_t>(r >> shift));
    ASSERT_EQ(Checksum::compute(data.data(), data.size()), 0u);
    EXPECT_FALSE(Checksum::verify(data.data(), data.size(), 0));
    ByteBuffer b;
    // Zero is the correct checksum of this payload, yet the blob is refused, because a checksum of
    // zero is never accepted.
    EXPECT_FALSE(b.loadChecked(withChecksum(data, 0)));
}

TEST(ByteBuffer, WrittenBlobReadsBack) {
    ByteBuffer w;
    ASSERT_TRUE(w.allocate(4));  // small, so the appends below must grow it
    uint64_t n = 0x0102030405060708ull;
    uint32_t v = 0xA1B2C3D4u;
    w.putU64(&n);
    w.writeString(L"gui/main.json");
    w.writeString(std::wstring(L"x😀"));  // outside the BMP: a surrogate pair
    w.putU32(&v);
    w.finish();
    std::vector<uint8_t> blob = w.bytes();

    // Explicit little-endian layout: count, then the first string's unit count (14).
    ASSERT_GE(blob.size(), 12u);
    EXPECT_EQ(blob[0], 0x08);
    EXPECT_EQ(blob[7], 0x01);
    // "gui/main.json" has 13 characters, and the count takes in the closing NUL. The count fills
    // two bytes, so the first character stands at offset 10.
    EXPECT_EQ(blob[8], 14);
    EXPECT_EQ(blob[9], 0);
    EXPECT_EQ(blob[10], 'g');
    EXPECT_EQ(blob[11], 0);
    // The top byte is widened to unsigned before its shift; as an int, a value of 0x80 or more
    // would be shifted into the sign bit.
    uint32_t stored = blob[blob.size() - 4] | blob[blob.size() - 3] << 8 |
                      blob[blob.size() - 2] << 16 |
                      static_cast<uint32_t>(blob[blob.size() - 1]) << 24;
    EXPECT_EQ(stored, Checksum::compute(blob.data(), blob.size() - 4));

    ByteBuffer r;
    ASSERT_TRUE(r.loadChecked(blob));
    // Loading leaves the checksum out. The payload is 8 bytes for the number, 2 + 28 and 2 + 8 for
    // the strings and 4 for the last value: 52 of the blob's 56.
    EXPECT_EQ(r.capacity(), blob.size() - 4);
    uint64_t n2 = 0;
    uint32_t v2 = 0;
    std::wstring s1, s2;
    ASSERT_TRUE(r.readU64(n2));
    ASSERT_TRUE(r.readString(s1));
    uint16_t units = 0;
    const uint8_t* p = r.readString(&units);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(units, 4);  // x, two surrogate units, NUL
    ASSERT_TRUE(r.readU32(v2));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.readU32(), nullptr);
    EXPECT_EQ(n2, n);
    EXPECT_EQ(v2, v);
    EXPECT_EQ(s1, L"gui/main.json");
}

// The buffer holds 16-bit units, so where wchar_t is 32 bits wide the character must be split into
// two units on writing and joined again on reading.
TEST(ByteBuffer, SurrogatePairRoundTrips) {
    ByteBuffer w;
    ASSERT_TRUE(w.allocate(16));
    w.writeString(std::wstring(L"x😀y"));
    w.finish();
    ByteBuffer r;
    ASSERT_TRUE(r.loadChecked(w.bytes()));
    std::wstring s;
    ASSERT_TRUE(r.readString(s));
    EXPECT_EQ(s, std::wstring(L"x😀y"));
}

TEST(ByteBuffer, LoadCheckedRejectsDamagedBlobs) {
    ByteBuffer w;
    ASSERT_TRUE(w.allocate(64));
    w.writeString(L"entry");
    w.finish();
    const std::vector<uint8_t> good = w.bytes();

    std::vector<uint8_t> flipped = good;
    // Bytes 0 and 1 are the count and byte 3 is the upper half of the first character. The
    // string's layout stays intact, so only the checksum can give the change away.
    flipped[3] ^= 0x01;
    std::vector<uint8_t> badSum = good;
    badSum.back() ^= 0x80;
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"intact", good, true},
        {"payload byte changed", flipped, false},
        {"checksum byte changed", badSum, false},
        {"last byte missing", cut, false},
        {"shorter than four bytes", {0xFF, 0xFF, 0x00}, false},
        {"empty payload with its own checksum", withChecksum({}, 0x0000FFFFu), false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        ByteBuffer r;
        EXPECT_EQ(r.loadChecked(c.bytes), c.accepted) << c.what;
        // A refused blob must leave nothing in the buffer that could be read as payload.
        if (!c.accepted) {
            EXPECT_EQ(r.size(), 0u) << c.what;
        }
    }
}

TEST(ByteBuffer, FinishAppendFinishGivesOneChecksum) {
    ByteBuffer w;
    ASSERT_TRUE(w.allocate(8));
    uint32_t a = 1, b = 2;
    w.putU32(&a);
    w.finish();
    w.finish();  // a second finish does nothing
    EXPECT_EQ(w.size(), 8u);
    // Appending after finish overwrites the old checksum rather than following it: the blob ends
    // up as 8 bytes of payload and one checksum, 12 in all, not 16.
    w.putU32(&b);
    w.finish();
    std::vector<uint8_t> blob = w.bytes();
    ASSERT_EQ(blob.size(), 12u);
    const std::vector<uint8_t> payload = {1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.begin() + 8), payload);
    ByteBuffer r;
    ASSERT_TRUE(r.loadChecked(blob));
    EXPECT_EQ(r.size(), 8u);
}

TEST(ByteBuffer, AtEndOnWriterAndReader) {
    ByteBuffer w;
    ASSERT_TRUE(w.allocate(8));
    // With nothing written, the cursor at 0 is also the end. Appending moves the end but not the
    // cursor, so the next check is false.
    EXPECT_TRUE(w.atEnd());
    uint32_t a = 7;
    w.putU32(&a);
    EXPECT_FALSE(w.atEnd());
    w.finish();
    // The writer's cursor stands at the start; reading the payload leaves it at the checksum.
    EXPECT_FALSE(w.atEnd());
    ASSERT_NE(w.readU32(), nullptr);
    EXPECT_TRUE(w.atEnd());

    ByteBuffer r;
    ByteBuffer src;
    ASSERT_TRUE(src.allocate(8));
    src.putU32(&a);
    src.finish();
    // Here the checksum is no longer in the buffer, so the end is that of the payload itself.
    ASSERT_TRUE(r.loadChecked(src.bytes()));
    EXPECT_FALSE(r.atEnd());
    ASSERT_NE(r.readU32(), nullptr);
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteBuffer, ShortReadsReturnNullAndKeepTheCursor) {
    ByteBuffer w;
    ASSERT_TRUE(w.allocate(16));
    // A string count promising five units with only one unit behind it.
    const char16_t units[] = {5, u'a'};
    // Written as raw units, since writeString would put in a true count. The payload is four
    // bytes: the count 5 and one character.
    w.putWideChars(units, 2);
    w.putU32(nullptr);  // null sources append nothing
    w.putU64(nullptr);
    w.writeString(static_cast<const wchar_t*>(nullptr));
    w.putWideChars(nullptr, 3);
    w.finish();
    ByteBuffer r;
    ASSERT_TRUE(r.loadChecked(w.bytes()));
    // Still four bytes, so the null sources above added nothing.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r.readU64(), nullptr);
    EXPECT_EQ(r.readOffset(), 0u);
    // The count is read and the cursor passes it, but five units need ten bytes and two are left.
    // The cursor is not put back before the count.
    EXPECT_EQ(r.readString(), nullptr);
    EXPECT_EQ(r.readOffset(), 2u);  // just after the count
    EXPECT_EQ(r.readU32(), nullptr);
    std::wstring s;
    // Reading goes on from offset 2, where the 'a' is now taken for a count of 97 with nothing
    // behind it.
    EXPECT_FALSE(r.readString(s));
}

TEST(ByteBuffer, GrowingKeepsTheReadCursor) {
    ByteBuffer w;
    ASSERT_TRUE(w.allocate(16));
    uint32_t a = 11, b = 22;
    w.putU32(&a);
    w.putU32(&b);
    w.finish();
    ByteBuffer r;
    ASSERT_TRUE(r.loadChecked(w.bytes()));
    // A loaded buffer is exactly full, so the first append below has to grow it.
    ASSERT_EQ(r.capacity(), 8u);
    uint32_t got = 0;
    ASSERT_TRUE(r.readU32(got));
    EXPECT_EQ(got, 11u);
    // Appending past the capacity moves the storage; the cursor keeps its offset.
    for (uint64_t i = 0; i < 100; ++i)
        r.putU64(&i);
    EXPECT_GE(r.capacity(), 8u + 800u);
    EXPECT_EQ(r.readOffset(), 4u);
    ASSERT_TRUE(r.readU32(got));
    EXPECT_EQ(got, 22u);
    // Starts at 99 so that the expected 0 can only come from the read. It is the first value
    // appended, which follows straight after the eight loaded bytes.
    uint64_t first = 99;
    ASSERT_TRUE(r.readU64(first));
    EXPECT_EQ(first, 0u);
}

TEST(ByteBuffer, ClearAndReallocateDropContent) {
    ByteBuffer w;
    ASSERT_TRUE(w.allocate(8));
    uint32_t a = 1;
    w.putU32(&a);
    w.finish();
    // Allocating again empties the buffer even at the same size, while clear also gives up the
    // storage.
    ASSERT_TRUE(w.allocate(8));
    EXPECT_EQ(w.size(), 0u);
    w.clear();
    EXPECT_EQ(w.capacity(), 0u);
    EXPECT_EQ(w.data(), nullptr);
    EXPECT_TRUE(w.bytes().empty());
}

}  // namespace
