// The delta-row compressor: exact command bytes of small rows, the count and offset limits, the
// capacity, and random images decoded back by a decoder written from the format.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_deltarow.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/BareEditModule.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/DeltaRowDecoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each byte becomes two digits and a space, which with the terminator fills the four characters of
// the buffer.
std::string hex(const Bytes& bytes) {
    std::string text;
    char two[4];
    for (uint8_t b : bytes) {
        snprintf(two, sizeof two, "%02X ", b);
        text += two;
    }
    return text;
}

// Compresses a single row without its length prefix and cuts the buffer to the bytes written. A
// null seed stands for the first row, which is compared with zeros.
Bytes encodeRow(const Bytes& row, const Bytes* seed = nullptr) {
    Bytes out(2 * row.size() + 4, 0xEE);
    const DWORD n = encodeDeltaRow(row.data(), seed != nullptr ? seed->data() : nullptr,
                                   static_cast<DWORD>(row.size()), out.data());
    out.resize(n);
    return out;
}

// Joins a command prefix and its literal bytes, so that a case need not repeat the row's data.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

struct RowCase {
    const char* name;
    Bytes row;
    Bytes seed;  // empty: the first row
    Bytes expected;
};

TEST(DeltaRow, CommandBytesOfSmallRows) {
    // These lengths sit on both sides of the count limits. A run of 32 still fits the five bits as
    // 30 (0x9E); a run of 33 fills them and needs an extension byte (0x9F 0x00). Literals change
    // over in the same way between 7 and 8.
    const Bytes run33(33, 0x55), run32(32, 0x55);
    Bytes lit8{1, 2, 3, 4, 5, 6, 7, 8}, lit7{1, 2, 3, 4, 5, 6, 7};
    Bytes off15(16, 0);
    off15[15] = 9;
    Bytes runOff3(5, 0);
    runOff3[3] = runOff3[4] = 6;
    Bytes off270(271, 0);
    off270[270] = 4;
    // In the case with two spans against a seed, 0x08 skips one byte and replaces one with 5,
    // which leaves the position at 2. 0x10 then skips two more and replaces the last byte with 6.
    // The run of 288 is 33 + 255 + 0, hence the bytes 0xFF and 0x00.
    const std::vector<RowCase> cases = {
        {"all-zero first row", Bytes(8, 0), {}, {}},
        {"row equal to its seed", {1, 2, 3}, {1, 2, 3}, {}},
        {"pair is a run", {7, 7}, {}, {0x80, 7}},
        {"single byte", {0, 0, 5}, {}, {0x10, 5}},
        {"run of 33", run33, {}, concat({{0x9F, 0x00, 0x55}})},
        {"run of 32", run32, {}, {0x9E, 0x55}},
        {"literal of 8", lit8, {}, concat({{0x07, 0x00}, lit8})},
        {"literal of 7", lit7, {}, concat({{0x06}, lit7})},
        {"literal offset 15", off15, {}, {0x78, 0x00, 9}},
        {"run offset 3", runOff3, {}, {0xE0, 0x00, 6}},
        {"literal offset 270", off270, {}, {0x78, 0xFF, 0x00, 4}},
        {"run then one byte left", {3, 3, 3, 4}, {}, {0x81, 3, 0x00, 4}},
        {"literal stops in front of a pair", {1, 2, 9, 9}, {}, {0x01, 1, 2, 0x80, 9}},
        {"two spans against a seed", {1, 5, 1, 1, 6}, {1, 1, 1, 1, 1}, {0x08, 5, 0x10, 6}},
        {"a zero byte splits the first row's spans", {1, 0, 2}, {}, {0x00, 1, 0x08, 2}},
        {"run of 288 extends its count", Bytes(288, 1), {}, {0x9F, 0xFF, 0x00, 1}},
    };
    for (const RowCase& c : cases) {
        const Bytes got = encodeRow(c.row, c.seed.empty() ? nullptr : &c.seed);
        // Comparing hex text rather than vectors makes a failure show the command bytes as the
        // cases write them.
        EXPECT_EQ(hex(got), hex(c.expected)) << c.name;
    }
}

TEST(DeltaRow, BodyHoldsEachRowBehindItsLength) {
    BareEditModule bare(nullptr);
    const Bytes rows = {0, 0, 7, 7, /* second row equals the first */ 0, 0, 7, 7, 1, 0, 7, 7};
    Bytes out(64, 0xEE);
    const int32_t n = compressDeltaRows(&bare.em, rows.data(), out.data(), 4, 3, 64, nullptr);
    // Row one takes a run at offset 2 behind a length of 2. Row two is unchanged and is a bare
    // length of 0. Row three differs from row two in its first byte and takes one literal. That
    // makes 6 + 4 + 6 = 16 bytes.
    const Bytes expected = {2, 0, 0, 0, 0xC0, 7, 0, 0, 0, 0, 2, 0, 0, 0, 0x00, 1};
    // This must stop the test on a mismatch, because a negative error code would otherwise reach
    // resize as a huge size.
    ASSERT_EQ(n, static_cast<int32_t>(expected.size()));
    out.resize(n);
    EXPECT_EQ(hex(out), hex(expected));
}

TEST(DeltaRow, CapacityAndRowSize) {
    BareEditModule bare(nullptr);
    // No byte repeats its neighbour or the byte above, so each row is one literal: a command byte
    // and four data bytes.
    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes out(64);
    // Two rows of 4 + 5 bytes each: 18 bytes in all.
    EXPECT_EQ(compressDeltaRows(&bare.em, rows.data(), out.data(), 4, 2, 18, nullptr), 18);
    // One byte short of the need gives the error code rather than a shortened body.
    EXPECT_EQ(compressDeltaRows(&bare.em, rows.data(), out.data(), 4, 2, 17, nullptr),
              DELTAROW_NO_ROOM);
    EXPECT_EQ(compressDeltaRows(&bare.em, rows.data(), out.data(), 0, 2, 64, nullptr),
              DELTAROW_BAD_ARGUMENT);
    EXPECT_EQ(compressDeltaRows(&bare.em, rows.data(), out.data(), -4, 2, 64, nullptr),
              DELTAROW_BAD_ARGUMENT);
    // A work buffer passed by the caller has to give the same size as the null used in the other
    // calls.
    Bytes work(deltaRowWorkSize(4));
    EXPECT_EQ(compressDeltaRows(&bare.em, rows.data(), out.data(), 4, 2, 64, work.data()), 18);
}

TEST(DeltaRow, RandomImagesDecodeBack) {
    BareEditModule bare(nullptr);
    // The fixed seed gives the same images in every run, so a failure can be repeated.
    std::mt19937 random(47);
    for (size_t rowBytes : {1u, 2u, 3u, 4u, 17u, 64u, 300u, 1001u}) {
        for (int kind = 0; kind < 3; ++kind) {
            const size_t rows = 9;
            Bytes image(rowBytes * rows);
            for (size_t i = 0; i < image.size(); ++i) {
                // Noise, sparse changes to the row above, and long flat runs.
                const uint32_t v = random();
                // The sparse kind copies the byte above in seven of eight cases and otherwise
                // takes a value from 0 to 3. The first row has nothing above it, so the index test
                // keeps it from reading before the image.
                if (kind == 0)
                    image[i] = static_cast<uint8_t>(v);
                else if (kind == 1)
                    image[i] = i >= rowBytes && v % 8 ? image[i - rowBytes] : v >> 8 & 3;
                else
                    image[i] = static_cast<uint8_t>(i / 97);
            }
            // The room allowed is the work size of a row plus its four length bytes, for each row,
            // so that noise which does not compress still fits.
            Bytes out(rows * (deltaRowWorkSize(rowBytes) + 4));
            const int32_t n =
                compressDeltaRows(&bare.em, image.data(), out.data(), static_cast<LONG>(rowBytes),
                                  rows, static_cast<DWORD>(out.size()), nullptr);
            // Even a row without changes writes its four length bytes, so a valid result is above
            // zero and an error code stops the test here.
            ASSERT_GT(n, 0) << rowBytes << " kind " << kind;
            out.resize(n);
            Bytes back;
            std::string why;
            ASSERT_TRUE(decodeDeltaRows(out, rowBytes, rows, back, why))
                << why << ", row bytes " << rowBytes << " kind " << kind;
            EXPECT_EQ(back, image) << rowBytes << " kind " << kind;
        }
    }
}
