// The MMR glyph coder: the code of small bitmaps bit for bit, the output bound swept, failures,
// and agreement with libtiff's Group 4 coder over glyphs, text lines and the text bench page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/glyphpages/GlyphPages.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<uint8_t>;
using GlyphPages::Bitmap;

// Runs bitmap_comp_ex over bitmaps and compares its bytes with codes written out here or with
// libtiff's Group 4 output. One code() overload passes a chosen capacity and watches the bytes
// behind it; the other gives ample room and expects success, and the libtiff comparisons take
// their input from it. The end-of-block code is removed from libtiff's output first, as the glyph
// coder writes none. The failure tests rely on the fixture's log to tell one refusal from another.
std::string hexOf(const Bytes& b) {
    std::string s;
    char part[4];
    for (uint8_t v : b) {
        std::snprintf(part, sizeof part, "%02X ", v);
        s += part;
    }
    return s;
}

class MmrEncoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\mmr.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        dev_.heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev_.heap, nullptr);
    }
    void TearDown() override {
        platform::faults::disarmAll();
        HeapDestroy(dev_.heap);
        POSTLOG_SetFlags(0xFFFF);
    }

    // The code of rows of width pixels, or {-1} when the coder refuses.
    int32_t code(const Bytes& rows, WORD width, WORD height, DWORD capacity, Bytes* out) {
        // Sixteen bytes more than the coder is told of, filled with 0xEE, so that a write past the
        // capacity shows.
        out->assign(capacity + 16, 0xEE);
        const int32_t n = bitmap_comp_ex(&dev_, rows.data(), width, height, capacity, out->data());
        for (size_t i = capacity; i < out->size(); ++i) {
            EXPECT_EQ((*out)[i], 0xEE) << "written past the capacity at " << i;
        }
        // Only the coded bytes are kept; after a refusal out is empty.
        out->resize(n < 0 ? 0 : static_cast<size_t>(n));
        return n;
    }
    Bytes code(const Bitmap& b) {
        Bytes out;
        // Three times the bitmap plus 1024 bytes, since the code of a noisy bitmap can be longer
        // than the bitmap itself.
        const auto capacity = static_cast<DWORD>(b.bits.size() * 3 + 1024);
        EXPECT_GE(
            code(b.bits, static_cast<WORD>(b.width), static_cast<WORD>(b.height), capacity, &out),
            0);
        return out;
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\mmr.log"));
    }

    platform::testing::TempRoot root_;
    DEVSTATE dev_{};
};

bool bitAt(const Bytes& b, size_t i) {
    // Bit 0 is the highest bit of the first byte, the order in which the codes are packed.
    return (b[i / 8] >> (7 - i % 8)) & 1;
}

// Checks that our code is libtiff's without its end-of-block code (two EOL codes, 000000000001
// twice), which libtiff adds and the glyph coder leaves out.
void expectLibtiffAgrees(const Bytes& ours, const Bitmap& bitmap, const std::string& what) {
    const Bytes ref = GlyphPages::tiffGroup4(bitmap);
    size_t last = ref.size() * 8;
    // Drops the zero bits that fill the last byte. The end-of-block code ends in a 1, so the last
    // 1 found is its final bit.
    while (last > 0 && !bitAt(ref, last - 1)) {
        --last;
    }
    ASSERT_GE(last, 24u) << what << ": libtiff gave no end-of-block code";
    const size_t bits = last - 24;
    for (size_t i = 0; i < 24; ++i) {
        // Each EOL is eleven zeros and a 1, so of the 24 bits only 11 and 23 are set.
        ASSERT_EQ(bitAt(ref, bits + i), i == 11 || i == 23) << what << ": not libtiff's EOFB";
    }
    ASSERT_EQ(ours.size(), (bits + 7) / 8) << what;
    for (size_t i = 0; i < ours.size() * 8; ++i) {
        // Past the end of the code the expected bits are 0, which also checks the fill of our last
        // byte.
        const bool expected = i < bits && bitAt(ref, i);
        ASSERT_EQ(bitAt(ours, i), expected)
            << what << ": first differing bit " << i << " of " << bits;
    }
}

// Clear bits are coded as black and set bits as white. A clear row of 32 is horizontal mode 001,
// white 0 as 00110101 and black 32 as 000001101010: 23 bits, filled with one 0 to 26 A0 D4. The
// row 8 pixels wide is coded as 32, the 24 added ones as black. Rows of set bits match the white
// line assumed above the first row, so each costs the single bit of V0, and eight of them make FF.
TEST_F(MmrEncoderTest, CodesSmallBitmapsBitForBit) {
    struct Case {
        const char* what;
        WORD width;
        WORD rows;
        Bytes bits;
        Bytes code;
    } cases[] = {
        {"32 x 1 without ink: white 0, black 32", 32, 1, {0, 0, 0, 0}, {0x26, 0xA0, 0xD4}},
        {"8 x 1 of ink: white 8, black 24", 8, 1, {0xFF}, {0x33, 0x02, 0xE0}},
        {"32 x 8 of ink: eight V0", 32, 8, Bytes(32, 0xFF), {0xFF}},
        {"one pixel without ink, then V0", 32, 1, {0x7F, 0xFF, 0xFF, 0xFF}, {0x26, 0xAA}},
        {"no rows", 32, 0, {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        Bytes out;
        const int32_t n = code(c.bits, c.width, c.rows, 64, &out);
        EXPECT_EQ(n, static_cast<int32_t>(c.code.size())) << c.what;
        EXPECT_EQ(out, c.code) << c.what << ": " << hexOf(out);
    }
}

TEST_F(MmrEncoderTest, CapacityIsExactAndEveryShortfallRefused) {
    const Bitmap g = GlyphPages::glyph('g', 60);
    const Bytes full = code(g);
    ASSERT_GT(full.size(), 8u);
    const WORD w = static_cast<WORD>(g.width), h = static_cast<WORD>(g.height);
    Bytes out;
    EXPECT_EQ(code(g.bits, w, h, static_cast<DWORD>(full.size()), &out),
              static_cast<int32_t>(full.size()));
    EXPECT_EQ(out, full);
    // Each smaller capacity has to be refused, wherever in the code the room runs out.
    for (size_t capacity = 0; capacity < full.size(); ++capacity) {
        EXPECT_EQ(code(g.bits, w, h, static_cast<DWORD>(capacity), &out), -1)
            << "capacity " << capacity << " of " << full.size();
    }
    EXPECT_NE(log().find("FALSE EXCEPTION"), std::string::npos) << log();

    const Bytes vector = {0, 0, 0, 0};
    // The code is 23 bits long, so the third byte is only partly used and still has to fit.
    EXPECT_EQ(code(vector, 32, 1, 3, &out), 3);
    EXPECT_EQ(code(vector, 32, 1, 2, &out), -1) << "the last byte needs room too";
}

TEST_F(MmrEncoderTest, MissingBitmapAndMemoryFail) {
    Bytes out(16);
    EXPECT_EQ(bitmap_comp_ex(&dev_, nullptr, 32, 1, 16, out.data()), -1);
    EXPECT_NE(log().find("NULL EXCEPTION"), std::string::npos) << log();

    const Bytes rows(4, 0);
    struct Case {
        // The number of HeapAlloc calls let through before one fails: 0 fails the first, 1 the
        // second, and the two are logged with different reasons.
        unsigned skip;
        const char* reason;
    } cases[] = {{0, "NULL EXCEPTION"}, {1, "FALSE EXCEPTION"}};
    for (const Case& c : cases) {
        // Emptied for each case, so that a reason found below was logged by this call.
        platform::testing::writeFile(platform::hostPath(L"C:\\mmr.log"), "");
        platform::faults::Fault f;
        f.skip = c.skip;
        platform::faults::arm("HeapAlloc", f);
        EXPECT_EQ(bitmap_comp_ex(&dev_, rows.data(), 32, 1, 16, out.data()), -1)
            << "allocation " << c.skip << " failed";
        EXPECT_NE(log().find(c.reason), std::string::npos) << log();
        platform::faults::disarmAll();
    }
    // With the faults gone the same call succeeds on the same device state.
    EXPECT_EQ(bitmap_comp_ex(&dev_, rows.data(), 32, 1, 16, out.data()), 3);
}

TEST_F(MmrEncoderTest, AgreesWithLibtiffOnGlyphs) {
    const std::string chars = "AgWx@%&1iQ";
    for (unsigned pixels : {9u, 24u, 50u, 92u, 200u}) {
        for (bool bold : {false, true}) {
            for (char c : chars) {
                const Bitmap g = GlyphPages::glyph(c, pixels, bold);
                expectLibtiffAgrees(code(g), g,
                                    std::string("'") + c + "' at " + std::to_string(pixels) +
                                        (bold ? " px bold" : " px"));
            }
        }
    }
}

TEST_F(MmrEncoderTest, AgreesWithLibtiffOnTextLinesAndNoise) {
    const Bitmap line = GlyphPages::textLine(
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.",
        92);
    expectLibtiffAgrees(code(line), line, "a text line at 11 pt, 600 dpi");
    const Bitmap heading = GlyphPages::textLine("Quarterly report", 133, true);
    expectLibtiffAgrees(code(heading), heading, "the bold heading");

    // Noise of every density reaches every mode, runs of every length and the long make-ups.
    uint32_t seed = 12345;
    for (uint32_t density : {1u, 8u, 64u, 128u, 250u}) {
        Bitmap noise(3000 + density, 40);
        for (uint32_t y = 0; y < noise.height; ++y) {
            for (uint32_t x = 0; x < noise.width; ++x) {
                // The seed runs on from one density to the next, so no two bitmaps share a
                // pattern. The test takes bits from 16 up, as the low bits of such a generator
                // repeat after short periods.
                seed = seed * 1103515245u + 12345u;
                // About density pixels in 256 are set: one in 256 at 1, half at 128, nearly all at
                // 250.
                if ((seed >> 16) % 256 < density) {
                    noise.set(x, y);
                }
            }
        }
        expectLibtiffAgrees(code(noise), noise, "noise of density " + std::to_string(density));
    }
}

TEST_F(MmrEncoderTest, AgreesWithLibtiffOnTheTextBenchPage) {
    const Bitmap page = GlyphPages::textPage();
    const Bytes ours = code(page);
    // A bound on size apart from the comparison with libtiff: less than a tenth of the
    // uncompressed page.
    EXPECT_LT(ours.size(), page.bits.size() / 10) << "a text page codes to a tenth or less";
    expectLibtiffAgrees(ours, page, "the 600 dpi text page");
}

}  // namespace
