/*
 * Checks blocks that hold a four-byte length, lowest byte first, followed by a zlib stream. Blocks
 * are compared with what zlib's own compress() gives, inflated again, and damaged in their length,
 * stream or checksum. The later tests repeat calls on purpose, because uncompressBlock may answer
 * from an inflation it kept, and that answer has to match a fresh one.
 */
#include "common/foundation/CompressedBlock.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

std::vector<BYTE> bytesOf(const std::string& s) {
    return std::vector<BYTE>(s.begin(), s.end());
}

std::vector<BYTE> blockOf(const std::string& s) {
    std::vector<BYTE> block;
    EXPECT_TRUE(compressBlock(s.data(), static_cast<DWORD>(s.size()), &block));
    return block;
}

// Pseudo-random bytes, which do not compress.
std::string noiseOf(size_t size, uint32_t seed) {
    std::string noise(size, '\0');
    for (char& c : noise) {
        // The multiplication wraps modulo 2^32, so a seed gives the same bytes on each run. The
        // top byte is taken because the low bits of such a generator repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return noise;
}

// What zlib's compress() makes of the data at the default level.
std::vector<BYTE> zlibStreamOf(const std::string& data) {
    std::vector<BYTE> stream(compressBound(static_cast<uLong>(data.size())));
    // Goes in as the room available and comes back as the bytes written, so the resize below cuts
    // off the unused part of the worst-case size.
    uLongf n = stream.size();
    EXPECT_EQ(compress(stream.data(), &n, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size())),
              Z_OK);
    stream.resize(n);
    return stream;
}

// Overwrites only the length in front, leaving the stream as it is. A length of 300 (0x12C) is
// stored as 2C 01 00 00. The block must already hold four bytes.
void setStatedLength(std::vector<BYTE>& block, DWORD length) {
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<BYTE>((length >> (8 * i)) & 0xFF);
    }
}

}  // namespace

TEST(CompressedBlock, EmptyDocumentBlockStartsWithItsLengthAndIsAZlibStream) {
    std::vector<BYTE> block = blockOf("{}");
    // Four bytes of length and the two-byte zlib header make 6, so a block with any compressed
    // data is longer.
    ASSERT_GT(block.size(), 6u);
    EXPECT_EQ(block[0], 0x02);
    EXPECT_EQ(block[1], 0x00);
    EXPECT_EQ(block[2], 0x00);
    EXPECT_EQ(block[3], 0x00);
    // Same bytes as zlib's compress() at the default level.
    EXPECT_EQ(std::vector<BYTE>(block.begin() + 4, block.end()), zlibStreamOf("{}"));

    std::vector<BYTE> out;
    ASSERT_TRUE(uncompressBlock(block.data(), block.size(), &out));
    EXPECT_EQ(out, bytesOf("{}"));
}

// Blocks made one after another, of data that fills the window, repeats, or is tiny, are each
// the bytes zlib's compress() makes of that data alone: nothing carries over between them.
TEST(CompressedBlock, EachBlockIsWhatCompressMakesOfItsDataAlone) {
    // 70000 bytes are more than deflate's 32 KB window, so the window has to slide while this is
    // compressed.
    const std::string noise = noiseOf(70000, 99);
    const std::string text = "{\"PageSize\":\"A4\",\"Copies\":\"1\"}";
    // The short text comes twice with different data before it, so both of its blocks must be
    // equal whatever was compressed earlier.
    for (const std::string& data :
         {noise, text, std::string(300000, 'a'), std::string("x"), text, noise.substr(1)}) {
        std::vector<BYTE> block = blockOf(data);
        ASSERT_GE(block.size(), 4u);
        EXPECT_EQ(std::vector<BYTE>(block.begin() + 4, block.end()), zlibStreamOf(data))
            << data.size();
    }
}

TEST(CompressedBlock, RoundTripsIncompressibleAndLargeData) {
    // Pseudo-random bytes do not compress: the block must still fit.
    const std::string noise = noiseOf(70000, 12345);
    std::string repeated(300000, 'a');
    for (const std::string& data : {noise, repeated, std::string("x")}) {
        std::vector<BYTE> block = blockOf(data);
        std::vector<BYTE> out;
        ASSERT_TRUE(uncompressBlock(block.data(), block.size(), &out));
        EXPECT_EQ(out, bytesOf(data));
    }
}

TEST(CompressedBlock, RefusesMissingInputOrOutput) {
    std::vector<BYTE> out;
    EXPECT_FALSE(compressBlock(nullptr, 4, &out));
    // A length of zero is refused even though the pointer is valid, so there is no block of empty
    // data.
    EXPECT_FALSE(compressBlock("abcd", 0, &out));
    EXPECT_FALSE(compressBlock("abcd", 4, nullptr));
    std::vector<BYTE> block = blockOf("abcd");
    EXPECT_FALSE(uncompressBlock(block.data(), block.size(), nullptr));
}

TEST(CompressedBlock, CorruptBlocksAreRefused) {
    const std::vector<BYTE> good = blockOf("{\"key\":\"value\",\"other\":\"text\"}");
    // Must equal the length of the text above: the shortened case then states 29 bytes for a
    // stream that inflates to 30.
    const size_t dataSize = 30;

    struct Case {
        const char* what;
        std::vector<BYTE> block;
    };
    std::vector<Case> cases;
    cases.push_back({"length only", std::vector<BYTE>(good.begin(), good.begin() + 4)});
    cases.push_back({"three bytes", std::vector<BYTE>(good.begin(), good.begin() + 3)});
    // Five bytes take away the four-byte Adler-32 and the last byte of the deflate data.
    cases.push_back({"truncated stream", std::vector<BYTE>(good.begin(), good.end() - 5)});
    {
        std::vector<BYTE> b = good;
        setStatedLength(b, dataSize - 1);
        cases.push_back({"stated length too small", b});
    }
    {
        std::vector<BYTE> b = good;
        b[b.size() - 1] ^= 0xFF;  // Adler-32 no longer matches
        cases.push_back({"bad checksum", b});
    }
    {
        std::vector<BYTE> b = good;
        setStatedLength(b, 0xFFFFFFFFu);
        cases.push_back({"huge stated length", b});
    }
    {
        std::vector<BYTE> b = good;
        // Deflate expands by at most about 1032 to 1, so a stream of under fifty bytes can give
        // some 50 KB, not 64 MB.
        setStatedLength(b, 64u * 1024u * 1024u);  // far more than the stream could hold
        cases.push_back({"implausible stated length", b});
    }
    // States 16 bytes, but the stream's first byte is 1, whose low four bits would have to be 8
    // for a zlib header.
    cases.push_back({"garbage", std::vector<BYTE>{0x10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}});

    for (const Case& c : cases) {
        std::vector<BYTE> out;
        EXPECT_FALSE(uncompressBlock(c.block.data(), c.block.size(), &out)) << c.what;
        // A refused block must not leave the output grown to the length it states, which would be
        // almost 4 GB in the worst case here.
        EXPECT_LE(out.size(), 64u * 1024u) << c.what;
    }
}

TEST(CompressedBlock, LargerStatedLengthLeavesZeroTail) {
    std::vector<BYTE> block = blockOf("abc");
    // States 8 for a text of 3 bytes. Unlike a length that is too small, this is accepted, and the
    // 5 bytes the stream does not fill are zero.
    setStatedLength(block, 8);
    std::vector<BYTE> out;
    ASSERT_TRUE(uncompressBlock(block.data(), block.size(), &out));
    EXPECT_EQ(out, (std::vector<BYTE>{'a', 'b', 'c', 0, 0, 0, 0, 0}));
}

// Inflations are kept by the exact block they were made of: a repeated block answers as zlib
// would, and a block changed in the caller's buffer since is never answered from the old one.
TEST(CompressedBlock, RepeatedBlocksGetZlibsAnswerEvenAfterTheirBufferChanged) {
    std::string data = "{\"copies\":\"1\",\"duplex\":\"off\",\"papersize\":\"a4\"}";
    std::vector<BYTE> buffer;
    // The reserve keeps assign() from reallocating, so successive blocks lie at the same address.
    // Kept inflations found by address and size alone would answer with the text of an earlier
    // block.
    buffer.reserve(256);  // one buffer, rewritten in place for each block
    const BYTE* const place = buffer.data();
    for (char last : {'a', 'b', 'c'}) {
        // The third character from the end is the 4 of "a4", so the value becomes aa, ab and ac
        // while the data keeps its length.
        data[data.size() - 3] = last;
        const std::vector<BYTE> block = blockOf(data);
        // With 2 extra, the stream is the same and only the stated length differs. The answer must
        // then have two more zero bytes, so the length has to count as part of what identifies a
        // block.
        for (DWORD extra : {0u, 2u}) {
            buffer.assign(block.begin(), block.end());
            setStatedLength(buffer, static_cast<DWORD>(data.size() + extra));
            ASSERT_EQ(buffer.data(), place);
            std::vector<BYTE> expected = bytesOf(data);
            expected.resize(data.size() + extra, 0);
            // The second pass repeats the block unchanged, so it can be answered from what the
            // first one kept.
            for (int time = 0; time < 2; ++time) {
                std::vector<BYTE> out;
                ASSERT_TRUE(uncompressBlock(buffer.data(), buffer.size(), &out)) << data;
                EXPECT_EQ(out, expected) << data << ", " << extra << " more, time " << time;
                ASSERT_TRUE(uncompressBlockUnkept(buffer.data(), buffer.size(), &out)) << data;
                EXPECT_EQ(out, expected) << data << ", unkept, time " << time;
            }
        }
    }
}

TEST(CompressedBlock, AFailedInflationIsNotAnsweredLater) {
    std::vector<BYTE> block = blockOf("{\"key\":\"value\"}");
    std::vector<BYTE> out;
    // The intact block is inflated first, so its answer may already be kept when the broken one,
    // which differs only in its last byte, is asked for.
    ASSERT_TRUE(uncompressBlock(block.data(), block.size(), &out));
    std::vector<BYTE> broken = block;
    broken[broken.size() - 1] ^= 0xFF;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(uncompressBlock(broken.data(), broken.size(), &out)) << "attempt " << i;
        ASSERT_TRUE(uncompressBlock(block.data(), block.size(), &out)) << "attempt " << i;
        EXPECT_EQ(out, bytesOf("{\"key\":\"value\"}")) << "attempt " << i;
    }
}
