// Preparation of character-bitmap glyphs: decoding, stretching to the page's scale,
// emboldening and turning, the buffers each step leaves, and the failures of each step.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/gelp.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 1-bit glyph with rows padded to bytes, drawn from rows of '#' and '.'.
struct Glyph {
    int32_t width = 0, height = 0;
    // Starts out all blank. Each row takes whole bytes, so a glyph 9 wide uses 2 bytes per row.
    Bytes bits;

    Glyph(int32_t w, int32_t h) : width(w), height(h), bits((w + 7) / 8 * h) {}
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // the first. Characters other than '#' stay blank.
    explicit Glyph(const std::vector<std::string>& rows)
        : Glyph(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size())) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (rows[y][x] == '#') {
                    set(x, y);
                }
            }
        }
    }
    int32_t stride() const { return (width + 7) / 8; }
    // The leftmost pixel is the highest bit: x = 9 sets 0x40 in the row's second byte. Nothing
    // checks the range, so x and y must lie within the glyph.
    void set(int32_t x, int32_t y) { bits[y * stride() + x / 8] |= 0x80 >> (x % 8); }
};

// The counterpart of Glyph::set for a bare buffer. The row length is derived from width, so it
// must be the bitmap's own width; after a turn or a widening the source's width would read the
// wrong bytes.
bool inkAt(const BYTE* bits, int32_t width, int32_t x, int32_t y) {
    return (bits[y * ((width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
}

// Writes a prepared row in the notation Glyph is built from, so a failed comparison shows the
// picture. It needs an entry whose preparation succeeded, since it reads bitmap directly.
std::string rowOf(const CACHEDBITMAPOBJ& e, int32_t y) {
    std::string s;
    for (int32_t x = 0; x < e.bitmap_width; ++x) {
        s += inkAt(e.bitmap, e.bitmap_width, x, y) ? '#' : '.';
    }
    return s;
}

// Gives each test a device state with its own heap, and entries that describe glyphs as a font
// record would. A test takes an entry from entry(), changes the fields that call for a step, runs
// AllocCDCBitmap or AllocCachedBitmap, and reads the bitmap, the sizes and the ownership flag back
// from the same entry. Buffers an entry still owns at the end are released by TearDown, so tests
// need not free them.
class CharBitmapPrepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        POSTLOG_SetFilePath("C:\\glyph.log");
        // The failure tests search the log file for the exception lines, so exceptions have to be
        // logged.
        POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION);
        dev_.heap = HeapCreate(0, 4096, 0);
        ASSERT_NE(dev_.heap, nullptr);
        dev_.resolution = 600;
        dev_.enhance_bold = 0;
        dev_.charobj.info.process_mode = 2;
    }
    void TearDown() override {
        // A test that stops early at an ASSERT can leave a fault armed, so faults are cleared
        // before the clean-up begins.
        platform::faults::disarmAll();
        for (CACHEDBITMAPOBJ* e : entries_) {
            // Borrowed bitmaps, from the record or the job's store, have the flag at 0 and are not
            // freed here. Owned ones must go before their heap is destroyed.
            if (e->buffer_owned) {
                HeapFree(dev_.heap, 0, e->owned_buffer);
            }
        }
        HeapDestroy(dev_.heap);
        POSTLOG_SetFlags(0xFFFF);
    }

    // An entry of a record glyph with the given target size, no emboldening, no rotation.
    CACHEDBITMAPOBJ& entry(const Glyph& g, int32_t tw = 0, int32_t th = 0) {
        // A deque keeps its elements in place as it grows, so the references handed to tests and
        // the pointers in entries_ stay valid after later calls.
        auto* e = &store_.emplace_back();
        *e = CACHEDBITMAPOBJ{};
        e->src_width = g.width;
        e->src_height = g.height;
        // A target size of 0 stands for the glyph's own size, which leaves nothing to stretch.
        e->dst_width = tw != 0 ? tw : g.width;
        e->dst_height = th != 0 ? th : g.height;
        e->font_width = g.width;
        e->font_height = g.height;
        // The pixels are not copied, so the glyph must outlive the use of the entry.
        e->record_bitmap = g.bits.data();
        e->kind = 1;
        entries_.push_back(e);
        return *e;
    }
    std::string log() const {
        return platform::testing::readFile(platform::hostPath(L"C:\\glyph.log"));
    }

    platform::testing::TempRoot root_;
    DEVSTATE dev_{};
    DRIVERCTX ctx_{};
    std::deque<CACHEDBITMAPOBJ> store_;
    std::vector<CACHEDBITMAPOBJ*> entries_;
};

TEST_F(CharBitmapPrepTest, PlainGlyphIsTheRecordsBitmap) {
    const Glyph g({"#..#", ".##.", "#..#"});
    CACHEDBITMAPOBJ& e = entry(g);
    ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 1);
    // With no step to perform, the entry points straight at the record's bits and owns no buffer.
    // Four pixels fit one byte per row, so three rows take 3 bytes.
    EXPECT_EQ(e.bitmap, g.bits.data());
    EXPECT_EQ(e.buffer_owned, 0u);
    EXPECT_EQ(e.bitmap_width, 4);
    EXPECT_EQ(e.bitmap_height, 3);
    EXPECT_EQ(e.bitmap_size, 3u);
    EXPECT_EQ(e.prepared_size, 3u);
}

TEST_F(CharBitmapPrepTest, StretchedToTheTargetSize) {
    Glyph g(40, 40);
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            // Squares of 4 x 4 halve to squares of 2 x 2. Each 2 x 2 block of the source has a
            // single colour, so the expected result is exact and can be the same for both
            // processing modes.
            if ((x / 4 + y / 4) % 2 == 0) {
                g.set(x, y);
            }
        }
    }
    for (BYTE mode : {2, 3}) {
        dev_.charobj.info.process_mode = mode;
        CACHEDBITMAPOBJ& e = entry(g, 20, 20);
        ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 1) << "processing mode " << int(mode);
        ASSERT_EQ(e.bitmap_width, 20);
        ASSERT_EQ(e.bitmap_height, 20);
        // 20 pixels take 3 bytes, times 20 rows.
        EXPECT_EQ(e.bitmap_size, 60u);
        EXPECT_EQ(e.buffer_owned, 1u);
        for (int32_t y = 0; y < 20; ++y) {
            std::string expected;
            for (int32_t x = 0; x < 20; ++x) {
                expected += (x / 2 + y / 2) % 2 == 0 ? '#' : '.';
            }
            EXPECT_EQ(rowOf(e, y), expected) << "row " << y << ", processing mode " << int(mode);
        }
    }
    const Glyph dot({"#"});
    CACHEDBITMAPOBJ& one = entry(dot, 1, 1);
    ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &one), 1);
    EXPECT_EQ(one.bitmap_width, 1);
    EXPECT_EQ(rowOf(one, 0), "#");
}

TEST_F(CharBitmapPrepTest, EmboldeningWidensByTheResolution) {
    struct Case {
        WORD resolution;
        BYTE enhanceBold;
        int32_t fontWidth, fontHeight;
        // Without ENHANCEBOLD the widening follows the resolution and goes sideways alone. In mode
        // 1 it follows the font's size: 106 x 53 gives 2 and 1, while 20 x 20 gives none at the
        // same 600 dpi.
        int32_t bx, by;
    } cases[] = {
        {600, 0, 20, 20, 2, 0},
        {1200, 0, 20, 20, 5, 0},
        {300, 0, 20, 20, 1, 0},
        {600, ENHANCEBOLD_MODE1, 106, 53, 2, 1},
        {600, ENHANCEBOLD_MODE1, 20, 20, 0, 0},
    };
    for (const Case& c : cases) {
        dev_.resolution = c.resolution;
        dev_.enhance_bold = c.enhanceBold;
        // Starting from -1, an output that is never written shows up as a mismatch.
        int32_t bx = -1, by = -1;
        GetBoldWidth(&dev_, c.fontWidth, c.fontHeight, &bx, &by);
        EXPECT_EQ(bx, c.bx) << c.resolution << " dpi, ENHANCEBOLD " << int(c.enhanceBold);
        EXPECT_EQ(by, c.by) << c.resolution << " dpi, ENHANCEBOLD " << int(c.enhanceBold);
    }

    // The loop leaves the settings of its last case behind, under which this 20 x 3 glyph would
    // not follow the resolution.
    dev_.resolution = 600;
    dev_.enhance_bold = 0;
    Glyph g(20, 3);
    for (int32_t y = 0; y < 3; ++y) {
        g.set(5, y);
        g.set(19, y);
    }
    CACHEDBITMAPOBJ& e = entry(g);
    // This flag asks for emboldening. At 600 dpi it adds 2 columns, 20 to 22, and each inked pixel
    // runs on to the right: column 5 fills 5 to 7, column 19 fills 19 to 21.
    e.font_flags = 0x800;
    ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 1);
    EXPECT_EQ(e.bitmap_width, 22);
    EXPECT_EQ(e.bitmap_height, 3);
    EXPECT_EQ(e.bitmap_size, 9u);
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(rowOf(e, y), ".....###...........###") << "row " << y;
    }
}

TEST_F(CharBitmapPrepTest, EmboldeningSpreadsDownAndNeedsRoom) {
    const Glyph g({"#.......#", "........."});
    // The target has room for the source plus the spread: 9 + 1 wide, which is 2 bytes, and 2 + 1
    // high.
    Bytes target(2 * 3, 0);
    ASSERT_EQ(EnhBoldByDriver(g.bits.data(), 9, 2, target.data(), 10, 3, 1, 1), 1);
    EXPECT_EQ(target, (Bytes{0xC0, 0xC0, 0xC0, 0xC0, 0x00, 0x00}))
        << "ink across the byte boundary and one row down";
    // 8 columns can't hold 9 + 1, so the call is refused and logged; a null target is refused as
    // well.
    EXPECT_EQ(EnhBoldByDriver(g.bits.data(), 9, 2, target.data(), 8, 3, 1, 1), 0);
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos) << log();
    EXPECT_EQ(EnhBoldByDriver(g.bits.data(), 9, 2, nullptr, 10, 3, 1, 1), 0);
}

TEST_F(CharBitmapPrepTest, TurnedByTheFontsRotation) {
    Glyph g(30, 10);
    // A slanted line from (0, 0) to (27, 9) and a full right edge make the glyph lopsided, so a
    // mirrored picture or a turn the wrong way can't pass.
    for (int32_t i = 0; i < 10; ++i) {
        g.set(i * 3, i);
        g.set(29, i);
    }
    struct Case {
        WORD rotation;
        int32_t w, h;
    } cases[] = {{90, 10, 30}, {180, 30, 10}, {270, 10, 30}};
    for (const Case& c : cases) {
        CACHEDBITMAPOBJ& e = entry(g);
        e.rotation = c.rotation;
        ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 1) << c.rotation;
        ASSERT_EQ(e.bitmap_width, c.w) << c.rotation;
        ASSERT_EQ(e.bitmap_height, c.h) << c.rotation;
        EXPECT_EQ(e.bitmap_size, static_cast<DWORD>((c.w + 7) / 8 * c.h));
        // Walks the source and computes where each pixel must land. The top right pixel (29, 0)
        // goes to (9, 29) at 90 degrees, which is clockwise, to (0, 9) at 180 and to (0, 0) at
        // 270.
        for (int32_t y = 0; y < 10; ++y) {
            for (int32_t x = 0; x < 30; ++x) {
                int32_t dx = x, dy = y;
                if (c.rotation == 90) {
                    dx = 9 - y, dy = x;
                } else if (c.rotation == 180) {
                    dx = 29 - x, dy = 9 - y;
                } else {
                    dx = y, dy = 29 - x;
                }
                ASSERT_EQ(inkAt(e.bitmap, c.w, dx, dy), inkAt(g.bits.data(), 30, x, y))
                    << c.rotation << " degrees, source (" << x << ", " << y << ")";
            }
        }
    }
    CACHEDBITMAPOBJ& odd = entry(g);
    odd.rotation = 45;
    EXPECT_EQ(AllocCDCBitmap(&ctx_, &dev_, &odd), 0) << "no turn but quarter turns";
}

TEST_F(CharBitmapPrepTest, RunLengthCodedGlyphs) {
    // 16 x 3: a row of zeros, a literal of two bytes, a run of 0x81 twice.
    const Bytes code = {0x11, 0xF0, 0x0F, 0x80, 0x81};
    Glyph g(16, 3);
    CACHEDBITMAPOBJ& e = entry(g);
    // The glyph supplies the size alone; its blank bits are replaced by the coded bytes, whose
    // count must be given too.
    e.record_bitmap = code.data();
    e.compression = 2;
    e.compressed_size = static_cast<DWORD>(code.size());
    ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 1);
    EXPECT_EQ(Bytes(e.bitmap, e.bitmap + 6), (Bytes{0x00, 0x00, 0xF0, 0x0F, 0x81, 0x81}));
    // The record holds the code and not the pixels, so the 6 expanded bytes need a buffer of the
    // entry's own even with no other step.
    EXPECT_EQ(e.buffer_owned, 1u);

    // Expanded, stretched, emboldened and turned: 16 x 3 to 32 x 6, 34 x 6, then 6 x 34.
    CACHEDBITMAPOBJ& all = entry(g, 32, 6);
    all.record_bitmap = code.data();
    all.compression = 2;
    all.compressed_size = static_cast<DWORD>(code.size());
    all.font_flags = 0x800;
    all.rotation = 270;
    ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &all), 1);
    EXPECT_EQ(all.bitmap_width, 6);
    // The height shows the order of the steps: stretching first gives 16 * 2 + 2 = 34, where
    // emboldening first would have given (16 + 2) * 2 = 36.
    EXPECT_EQ(all.bitmap_height, 34);

    const Bytes tooLong = {0x80, 0x00, 0xF8, 0xFF, 0xFF, 0x41};  // more than 6 bytes
    // A 16 x 3 glyph holds 6 bytes. Code that expands past them fails the glyph, and the entry is
    // left with neither a bitmap nor a buffer to free.
    CACHEDBITMAPOBJ& bad = entry(g);
    bad.record_bitmap = tooLong.data();
    bad.compression = 2;
    bad.compressed_size = static_cast<DWORD>(tooLong.size());
    EXPECT_EQ(AllocCDCBitmap(&ctx_, &dev_, &bad), 0);
    EXPECT_EQ(bad.bitmap, nullptr);
    EXPECT_EQ(bad.buffer_owned, 0u);
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos) << log();
}

// A coded glyph prepared once in a job is kept: an entry of the same code and preparation takes
// the kept bitmap (not its own); one that differs in a coded byte or in any value the preparation
// reads is prepared afresh. Each gets the bitmap AllocCDCBitmap makes for it.
TEST_F(CharBitmapPrepTest, TheJobKeepsAPreparedCodedGlyphForItsLaterUses) {
    const Bytes code = {0x11, 0xF0, 0x0F, 0x80, 0x81};
    // Differs in its third byte but has the same length, so the size of the code can't tell the
    // two apart.
    const Bytes otherCode = {0x11, 0xF0, 0x1F, 0x80, 0x81};
    const Glyph g(16, 3);
    auto coded = [&](const Bytes& bytes, int32_t tw = 0, int32_t th = 0) -> CACHEDBITMAPOBJ& {
        CACHEDBITMAPOBJ& e = entry(g, tw, th);
        e.record_bitmap = bytes.data();
        e.compression = 2;
        e.compressed_size = static_cast<DWORD>(bytes.size());
        return e;
    };
    auto prepared = [&](const CACHEDBITMAPOBJ& e) {
        return Bytes(e.bitmap, e.bitmap + e.bitmap_size);
    };
    // What the preparation alone gives, made before anything is kept.
    auto expected = [&](CACHEDBITMAPOBJ& e) {
        // Prepares a copy, leaving the entry itself untouched for the call under test. The copy
        // isn't in entries_, so TearDown won't free its buffer and it is released here, after the
        // bits have been copied out.
        CACHEDBITMAPOBJ copy = e;
        EXPECT_EQ(AllocCDCBitmap(&ctx_, &dev_, &copy), 1);
        const Bytes bits = prepared(copy);
        if (copy.buffer_owned) {
            HeapFree(dev_.heap, 0, copy.owned_buffer);
        }
        return bits;
    };

    CACHEDBITMAPOBJ& first = coded(code);
    const Bytes firstBits = expected(first);
    // Success is 0 here, whereas AllocCDCBitmap returns 1.
    ASSERT_EQ(AllocCachedBitmap(&ctx_, &dev_, &first), 0u);
    EXPECT_EQ(prepared(first), firstBits);
    ASSERT_NE(first.stored, nullptr);
    EXPECT_EQ(first.buffer_owned, 1u) << "the first use keeps its own bitmap";

    CACHEDBITMAPOBJ& again = coded(code);
    ASSERT_EQ(AllocCachedBitmap(&ctx_, &dev_, &again), 0u);
    EXPECT_EQ(again.stored, first.stored);
    // The second entry reads the kept bitmap and must not free it.
    EXPECT_EQ(again.buffer_owned, 0u);
    EXPECT_EQ(prepared(again), firstBits);
    DWORD size = 0, fresh = 0;
    ASSERT_EQ(GlyphStoreRegistrationSize(&again, &size), 0u);
    ASSERT_EQ(GetFontCacheSizeForCDC(again.bitmap_width, again.bitmap_height, again.bitmap, &fresh),
              0u);
    // The size given for the kept glyph must equal the one computed afresh from its bitmap.
    EXPECT_EQ(size, fresh);
    // Lets go of this entry's hold alone; the kept glyph is found again by a later entry below.
    FreeCachedBitmap(&ctx_, &dev_, &again);
    EXPECT_EQ(again.bitmap, nullptr);
    EXPECT_EQ(again.stored, nullptr);

    struct Variant {
        const char* what;
        std::function<void(CACHEDBITMAPOBJ&)> change;
    };
    const std::vector<Variant> variants = {
        {"a coded byte", [&](CACHEDBITMAPOBJ& e) { e.record_bitmap = otherCode.data(); }},
        {"the target size", [](CACHEDBITMAPOBJ& e) { e.dst_width = 32, e.dst_height = 6; }},
        {"emboldening", [](CACHEDBITMAPOBJ& e) { e.font_flags = 0x800; }},
        {"the bold widening", [](CACHEDBITMAPOBJ& e) { e.font_flags = 0x800, e.font_width = 200; }},
        {"the rotation", [](CACHEDBITMAPOBJ& e) { e.rotation = 90; }},
    };
    for (const Variant& v : variants) {
        // Each variant starts from the code already kept and changes what its label names, so a
        // match with the first glyph would mean that value was overlooked.
        CACHEDBITMAPOBJ& e = coded(code);
        v.change(e);
        // Set before expected() runs, because the comparison bitmap and the tested one must be
        // prepared under the same setting. It goes back to 0 afterwards, so the last entry matches
        // the conditions of the first.
        dev_.enhance_bold = 1;  // the widening follows the font's size
        const Bytes bits = expected(e);
        ASSERT_EQ(AllocCachedBitmap(&ctx_, &dev_, &e), 0u) << v.what;
        EXPECT_NE(e.stored, first.stored) << v.what;
        EXPECT_EQ(prepared(e), bits) << v.what;
        dev_.enhance_bold = 0;
    }
    // A kept glyph's bitmap outlives the entries that used it, until the job ends.
    CACHEDBITMAPOBJ& later = coded(code);
    ASSERT_EQ(AllocCachedBitmap(&ctx_, &dev_, &later), 0u);
    EXPECT_EQ(later.stored, first.stored);
    EXPECT_EQ(prepared(later), firstBits);
    GlyphStoreEnd(&dev_);
    EXPECT_EQ(dev_.charobj.glyph_store, nullptr);
}

// The outline of a w x h box in 28.4 fixed point: a 4-byte head, one contour of four lines.
Bytes boxOutline(int32_t w, int32_t h) {
    // After the head and the count of 4 come the starting corner (0, 0) and four groups of a zero
    // and an end point: (w, 0), (w, h), (0, h) and back to (0, 0). Lengths are in sixteenths, so a
    // width of 8 is stored as 128.
    const std::vector<int32_t> words = {0,      4,      0, 0, 0,      w * 16, 0, 0,
                                        w * 16, h * 16, 0, 0, h * 16, 0,      0, 0};
    Bytes b(words.size() * 4);
    std::memcpy(b.data(), words.data(), b.size());
    return b;
}

// Adds a drawing context to the base fixture, for glyphs that are drawn from an outline instead of
// read from a record's bitmap. The context is held in dc_ as well as in the device state, so a
// test may clear the state's pointer and TearDown can still delete it.
class OutlineGlyphTest : public CharBitmapPrepTest {
  protected:
    void SetUp() override {
        CharBitmapPrepTest::SetUp();
        dc_ = GELP_CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        dev_.charobj.info.outline_dc = dc_;
    }
    void TearDown() override {
        GELP_DeleteDC(dc_);
        CharBitmapPrepTest::TearDown();
    }
    // An entry drawn from the outline of a w x h box.
    CACHEDBITMAPOBJ& outlineEntry(int32_t w, int32_t h) {
        // The entry points into the stored bytes, and a deque doesn't move them when a further
        // outline is added.
        outlines_.push_back(boxOutline(w, h));
        CACHEDBITMAPOBJ& e = entry(Glyph(1, 1));
        // The 1 x 1 glyph was a temporary and is already gone, so the pointer to its bits is
        // cleared. The drawn size comes from outline_width and outline_height.
        e.record_bitmap = nullptr;
        e.use_outline = 1;
        e.outline = outlines_.back().data();
        e.outline_size = static_cast<DWORD>(outlines_.back().size());
        e.outline_width = w;
        e.outline_height = h;
        return e;
    }
    GELP* dc_ = nullptr;
    std::deque<Bytes> outlines_;
};

TEST_F(OutlineGlyphTest, TheOutlineIsFilledIntoTheGlyphsOwnBuffer) {
    CACHEDBITMAPOBJ& e = outlineEntry(8, 4);
    ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 1) << log();
    ASSERT_EQ(e.buffer_owned, 1u);
    EXPECT_EQ(e.bitmap, e.owned_buffer);
    EXPECT_EQ(e.bitmap_width, 8);
    EXPECT_EQ(e.bitmap_height, 4);
    EXPECT_EQ(e.bitmap_size, 4u);
    for (int32_t y = 0; y < 4; ++y) {
        // The box covers its whole bitmap, so a row or column lost at an edge of the fill would
        // show.
        EXPECT_EQ(rowOf(e, y), "########") << "row " << y;
    }
}

TEST_F(OutlineGlyphTest, AHollowFontIsStrokedNotFilled) {
    CACHEDBITMAPOBJ& e = outlineEntry(12, 12);
    e.font_flags = 0x400;
    ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 1) << log();
    // In the middle row the left edge carries ink while the centre stays blank; a filled box would
    // have ink at both.
    EXPECT_TRUE(inkAt(e.bitmap, 12, 0, 6));
    EXPECT_FALSE(inkAt(e.bitmap, 12, 6, 6)) << rowOf(e, 6);
}

TEST_F(OutlineGlyphTest, DrawnGlyphsAreEmboldenedAndTurnedLikeBitmaps) {
    CACHEDBITMAPOBJ& e = outlineEntry(20, 10);
    e.font_flags = 0x800;
    e.rotation = 90;
    ASSERT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 1) << log();
    EXPECT_EQ(e.bitmap_width, 10);  // 20 + 2 wide before the quarter turn
    EXPECT_EQ(e.bitmap_height, 22);
}

TEST_F(OutlineGlyphTest, NoDrawingContextOrNoOutlineFailsTheGlyph) {
    CACHEDBITMAPOBJ& e = outlineEntry(8, 4);
    dev_.charobj.info.outline_dc = nullptr;
    EXPECT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 0);
    EXPECT_NE(log().find("NULL EXCEPTION"), std::string::npos) << log();
    // The context is put back so that the second failure can come from the missing outline alone.
    dev_.charobj.info.outline_dc = dc_;
    e.outline = nullptr;
    EXPECT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 0);
    EXPECT_EQ(e.bitmap, nullptr);
}

TEST_F(OutlineGlyphTest, TheBitmapInformationBlockDescribesATopDownOneBitDib) {
    BYTE* info = CreateCDCBitmapInfo(&dev_, 20, 3);
    ASSERT_NE(info, nullptr);
    // The height is stored as -3 (0xFFFFFFFD), which marks the rows as running from the top down.
    // The image size of 9 is 3 bytes times 3 rows, without padding rows to 4 bytes. The last eight
    // bytes are the two colours, white for a 0 bit and black for a 1.
    const Bytes expected = {44, 0, 0, 0, 20, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0,
                            0,  0, 0, 0, 9,  0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0,
                            0,  0, 0, 0, 0,  0, 0, 0, 255,  255,  255,  0,    0, 0, 0, 0};
    EXPECT_EQ(Bytes(info, info + 48), expected);
    HeapFree(dev_.heap, 0, info);
}

TEST_F(CharBitmapPrepTest, EveryFailedAllocationFailsTheGlyphAndKeepsNothing) {
    const Bytes code = {0x11, 0xF0, 0x0F, 0x80, 0x81};
    const Glyph g(16, 3);
    // Expansion, the stretch's two work rows and its result, emboldening and the turn.
    for (unsigned skip = 0; skip < 6; ++skip) {
        CACHEDBITMAPOBJ& e = entry(g, 32, 6);
        e.record_bitmap = code.data();
        e.compression = 2;
        e.compressed_size = static_cast<DWORD>(code.size());
        e.font_flags = 0x800;
        e.rotation = 90;
        platform::faults::Fault f;
        // Lets that many allocations succeed and fails the next, so the six rounds stop the
        // preparation at each of its allocations in turn.
        f.skip = skip;
        platform::faults::arm("HeapAlloc", f);
        EXPECT_EQ(AllocCDCBitmap(&ctx_, &dev_, &e), 0) << "allocation " << skip << " failed";
        EXPECT_EQ(e.bitmap, nullptr) << skip;
        // TearDown frees what this flag marks as owned, so it must be 0 once the preparation has
        // failed.
        EXPECT_EQ(e.buffer_owned, 0u) << skip;
        platform::faults::disarmAll();
    }

    Bytes target(8);
    EXPECT_EQ(ModifyCharBitmap(&ctx_, &dev_, 8, 1, nullptr, 8, 1, target.data()),
              MODIFYCHAR_NO_BITMAP);
    // Even from 8 x 1 to 8 x 1 the call needs working memory, and it reports the shortage with a
    // code of its own. TearDown disarms this fault.
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(ModifyCharBitmap(&ctx_, &dev_, 8, 1, g.bits.data(), 8, 1, target.data()),
              MODIFYCHAR_NO_MEMORY);
}

}  // namespace
