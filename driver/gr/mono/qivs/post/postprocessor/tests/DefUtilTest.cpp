// The outline and bitmap utilities: hexadecimal text to bitmap bytes, rows re-aligned to 32
// bits, outlines scaled in place, the outline pen width.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<BYTE>;

class DefUtilTest : public ::testing::Test {
  protected:
    // The log path is a Windows path that log() maps to a host file, so root_ has to exist before
    // this runs; as a member it does. The device state shares the test's heap, which lets a test
    // free what the utilities allocate.
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\qivs.log");
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        heap_ = HeapCreate(0, 1024, 0);
        dev_ = std::make_unique<DEVSTATE>();
        dev_->heap = heap_;
    }
    // Armed failures are cleared first so that none outlives its test, and the log flags are put
    // back because they are global to the process.
    void TearDown() override {
        platform::faults::disarmAll();
        HeapDestroy(heap_);
        POSTLOG_SetFlags(0xFFFF);
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\qivs.log"));
    }

    platform::testing::TempRoot root_;
    HANDLE heap_ = nullptr;
    std::unique_ptr<DEVSTATE> dev_;
    DRIVERCTX ctx_{};
};

TEST_F(DefUtilTest, HexTextBecomesBytes) {
    // The count is the number of bytes the caller expects, and a mismatch in either direction
    // gives 13.
    struct Case {
        const char* text;
        DWORD count;
        DWORD result;
        Bytes bytes;
    };
    const Case cases[] = {
        {"0f A0", 2, 0, {0x0F, 0xA0}},
        {"0\nf\r\nA 0", 2, 0, {0x0F, 0xA0}},
        {"0fa", 1, 0, {0x0F}},     // a lone trailing digit is ignored
        {"0fa0", 1, 13, {0x0F}},   // more pairs than expected
        {"0f", 2, 13, {0x0F, 0}},  // fewer
        {"zz0Fxy", 1, 0, {0x0F}},  // other characters are skipped
        {"", 0, 0, {}},
    };
    for (const Case& c : cases) {
        // The buffer is exactly as long as the expected bytes. For "0fa0" with count 1 that leaves
        // no room for the second pair, so the conversion must stop writing at the count; for "0f"
        // with count 2 the second byte keeps its initial 0.
        Bytes out(c.bytes.size(), 0);
        EXPECT_EQ(ConvertTextToBitmap(nullptr, nullptr, c.count, c.text, out.data()), c.result)
            << '"' << c.text << "\" count " << c.count;
        EXPECT_EQ(out, c.bytes) << '"' << c.text << '"';
    }
    EXPECT_NE(log().find(POSTLOG_FALSE_EXCEPTION), std::string::npos);
}

TEST_F(DefUtilTest, AlignedRowsAreTheInputWhenAlreadyAligned) {
    const Bytes bits = {1, 2, 3, 4, 5, 6, 7, 8};
    const BYTE* out = nullptr;
    // Starts at 9 so that the 0 checked below must have been written by the call. A result of 0
    // tells the caller that the rows are its own input and not a block to free.
    BYTE allocated = 9;
    EXPECT_EQ(CreateAlignedBitmap(&ctx_, dev_.get(), 32, 0, 2, bits.data(), 0, &out, &allocated),
              0u);
    EXPECT_EQ(out, bits.data());
    EXPECT_EQ(allocated, 0);
}

TEST_F(DefUtilTest, NarrowRowsArePaddedToFourBytes) {
    // Each row of 12 one-bit pixels takes 2 bytes and grows to 4, so the three rows fill 12 bytes
    // with zeros behind the pixels.
    const Bytes bits = {0xAB, 0xC0, 0x12, 0x30, 0xFF, 0xF0};  // 12 pixels, 3 rows of 2 bytes
    const BYTE* out = nullptr;
    BYTE allocated = 0;
    ASSERT_EQ(CreateAlignedBitmap(&ctx_, dev_.get(), 12, 0, 3, bits.data(), 0, &out, &allocated),
              0u);
    ASSERT_EQ(allocated, 1);
    EXPECT_EQ(Bytes(out, out + 12), (Bytes{0xAB, 0xC0, 0, 0, 0x12, 0x30, 0, 0, 0xFF, 0xF0, 0, 0}));
    // With the flag at 1 the caller owns the rows and returns them to the device's heap.
    HeapFree(heap_, 0, const_cast<BYTE*>(out));

    // From here the allocation fails: the call must return 8 and log the null pointer instead of
    // writing rows.
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(CreateAlignedBitmap(&ctx_, dev_.get(), 12, 0, 3, bits.data(), 0, &out, &allocated),
              8u);
    EXPECT_NE(log().find(POSTLOG_NULL_EXCEPTION), std::string::npos);
}

// An outline: 4-byte head, contours of {count, x, y} and entries {0, x, y} or {1, six values}.
struct Outline {
    // Begins with the head word; the builder methods append behind it and return the object so
    // that calls can be chained in file order.
    std::vector<int32_t> words = {0};
    Outline& contour(int32_t count, int32_t x, int32_t y) {
        words.insert(words.end(), {count, x, y});
        return *this;
    }
    Outline& line(int32_t x, int32_t y) {
        words.insert(words.end(), {0, x, y});
        return *this;
    }
    Outline& curve(std::initializer_list<int32_t> six) {
        words.push_back(1);
        words.insert(words.end(), six);
        return *this;
    }
    Bytes bytes() const {
        Bytes b(words.size() * 4);
        std::memcpy(b.data(), words.data(), b.size());
        return b;
    }
};

// Reverses Outline::bytes(); both copy words in the host's byte order. Bytes beyond the last whole
// word are dropped.
std::vector<int32_t> wordsOf(const Bytes& b) {
    std::vector<int32_t> w(b.size() / 4);
    std::memcpy(w.data(), b.data(), w.size() * 4);
    return w;
}

TEST_F(DefUtilTest, ScalingRoundsHalvesAwayFromTheOrigin) {
    Bytes data = Outline()
                     .contour(2, 16, 17)
                     .line(-17, 32)
                     .curve({1, 2, 3, 4, -5, -6})
                     .contour(0, 99, 99)  // ends the outline
                     .line(99, 99)
                     .bytes();
    // Scales are in units of 1/10000, so 5000 halves and 10000 would change nothing. The
    // coordinate 17 becomes 8.5 and is stored as 9, and 1 becomes 0.5 and is stored as 1. Counts
    // and entry types are not scaled, and the 99s from the zero-count contour on stay as they are.
    const OUTLINESCALE half = {5000, 5000};
    EXPECT_EQ(ScaleOutlineData(data.data(), DWORD(data.size()), &half), 1);
    const std::vector<int32_t> expected = {0, 2, 8,  9,  0, -8, 16, 1, 1,  1,
                                           2, 2, -2, -2, 0, 99, 99, 0, 99, 99};
    EXPECT_EQ(wordsOf(data), expected);

    Bytes xy = Outline().contour(1, 100, 100).line(10, 10).bytes();
    // The first factor is for x and the second for y: (100, 100) becomes (200, 150).
    const OUTLINESCALE stretch = {20000, 15000};
    ScaleOutlineData(xy.data(), DWORD(xy.size()), &stretch);
    EXPECT_EQ(wordsOf(xy), (std::vector<int32_t>{0, 1, 200, 150, 0, 20, 15}));
}

TEST_F(DefUtilTest, ScalingStopsAtTheEndOfTheData) {
    // Every cut of a one-line contour: whole points are scaled, nothing past the end is read.
    const Bytes whole = Outline().contour(1, 160, 160).line(320, 320).bytes();
    const OUTLINESCALE twice = {20000, 20000};
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        // The vector holds only the bytes of this cut, so its size is the true end of the data.
        Bytes data(whole.begin(), whole.begin() + cut);
        EXPECT_EQ(ScaleOutlineData(data.data(), DWORD(cut), &twice), 1) << "cut " << cut;
        const bool head = cut >= 16, entry = cut >= 28;
        Bytes padded = data;
        // Padding after the call lets the word indexes below work for a short cut without giving
        // the scaler more to read.
        padded.resize(whole.size(), 0);
        const std::vector<int32_t> w = wordsOf(padded);
        if (head) {
            EXPECT_EQ(w[2], 320) << "cut " << cut;
        }
        if (cut >= 24) {
            // From 24 bytes on the line's x is present in full, but until byte 28 its y is not. A
            // point is scaled as a pair or not at all, so x stays 320 for cuts 24 to 27 and
            // becomes 640 at 28.
            EXPECT_EQ(w[5], entry ? 640 : 320) << "cut " << cut;
        }
    }
}

TEST_F(DefUtilTest, PenWidthFollowsTheResolution) {
    struct Case {
        WORD dpi;
        DWORD width;
    };
    // The widths match dpi / 200 with the fraction dropped: 300 gives 1.5 and so 1, and 100 gives
    // 0, with no minimum of one pixel.
    for (const Case c : {Case{600, 3}, Case{1200, 6}, Case{300, 1}, Case{100, 0}}) {
        dev_->resolution = c.dpi;
        // Starts at a value no case expects, so the 0 at 100 dpi must come from the call.
        DWORD width = 99;
        EXPECT_EQ(VSPP_GetPenWidth(&ctx_, dev_.get(), &width), 1);
        EXPECT_EQ(width, c.width) << c.dpi << " dpi";
    }
    DWORD width = 0;
    // A null device or a null result pointer is refused with 0 and logged.
    EXPECT_EQ(VSPP_GetPenWidth(&ctx_, nullptr, &width), 0);
    EXPECT_EQ(VSPP_GetPenWidth(&ctx_, dev_.get(), nullptr), 0);
    EXPECT_NE(log().find(POSTLOG_NULL_EXCEPTION), std::string::npos);
}

}  // namespace
