// The TrueType raster cache: one entry per font and character, placement of every occurrence,
// rendering when first needed with the turn by the page rotation, and the drawing context.
#include <gtest/gtest.h>

#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/GlyphFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"
#include "platform/testing/Faults.h"

using glyph::FontSpec;

namespace {

// An L-shaped outline inside a w x h box (28.4 words), so that turns are told apart.
std::vector<int32_t> lShape(int32_t w, int32_t h) {
    // Coordinates are 28.4 fixed point, so one pixel is 16 units: p(3) is 48.
    auto p = [](int32_t v) { return 16 * v; };
    // After the two leading words comes the start point (1,1), then six steps of a 0 and an x, y
    // pair, the last returning to the start. For 10 x 20 the upright bar spans x 1 to 3 and the
    // foot runs to x 9 between y 17 and 19. No quarter or half turn maps this shape onto itself.
    std::vector<int32_t> words = {0,        6, p(1),     p(1),     0, p(3),     p(1),     0, p(3),
                                  p(h - 3), 0, p(w - 1), p(h - 3), 0, p(w - 1), p(h - 1), 0, p(1),
                                  p(h - 1), 0, p(1),     p(1)};
    // Word 0 holds the length of the whole array, itself included: 4 + 6 * 3 = 22 words.
    words[0] = int32_t(words.size());
    return words;
}

}  // namespace

class TrueTypeRasterCache : public GlyphFixture {
  protected:
    void SetUp() override {
        GlyphFixture::SetUp();
    }
    CACHETABLE& table() { return dev_->charobj.truetype_table; }
    // Uses EXPECT because gtest's ASSERT macros cannot return from a non-void function. A failed
    // lookup therefore carries on and may return null, which the caller must check before using
    // the entry.
    CACHEDBITMAPOBJ* entryOf(WORD code) {
        CACHEDBITMAPOBJ* e = nullptr;
        EXPECT_EQ(GetCharCache(ctx_, dev_, code, &e), 0u);
        return e;
    }
};

TEST_F(TrueTypeRasterCache, TheSameCharacterTwiceIsOneEntryUsedTwice) {
    defineFont(FontSpec{});
    BYTE* first = putChar('A', 100, 200);
    BYTE* second = putChar('A', 300, 200);
    ASSERT_EQ(TTCacheControl(ctx_, dev_, first), 0u);
    ASSERT_EQ(TTCacheControl(ctx_, dev_, second), 0u);
    EXPECT_EQ(table().in_use, 1);
    CACHEDBITMAPOBJ* e = entryOf('A');
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ref_count, 2u);
    EXPECT_EQ(e->kind, 0);
    EXPECT_EQ(e->rotation_mode, 1);
    EXPECT_EQ(e->bitmap, nullptr) << "drawn only when first needed";
    EXPECT_EQ(e->font, FontObjectEntry(dev_->define_font, DEFINEFONT_FONTID_ENTRY));
    // The font id sits above the 16-bit character code, so equal codes in different fonts get
    // different keys. Font id 2 with 'A' (65) would give 131072 + 65 = 131137. The cast makes the
    // product 64 bits wide.
    EXPECT_EQ(e->key, uint64_t(e->font->font_id) * 65536 + 'A');
    const TTRVALUES* r = CACHEDBITMAPOBJ_GetTTrValues(e);
    EXPECT_EQ(e->origin_x, r->ref_x);
    EXPECT_EQ(e->bitmap_width, r->width);
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes a row.
    EXPECT_EQ(e->bitmap_size, DWORD((r->width + 7) / 8) * r->height);
    // Both placed by the same offset, the box the bitmap's.
    EXPECT_EQ(i32At(first + 24), 100 - e->origin_x);
    EXPECT_EQ(i32At(second + 24), 300 - e->origin_x);
    EXPECT_EQ(i32At(first + 28), i32At(second + 28));
    // In the record, bytes 24 and 28 hold the placed x and y, and bytes 16 and 20 the right and
    // bottom edges of the box, which must follow the bitmap's size.
    EXPECT_EQ(i32At(first + 16), i32At(first + 24) + e->bitmap_width);
    EXPECT_EQ(i32At(first + 20), i32At(first + 28) + e->bitmap_height);
    // Another character of the font is an entry of its own.
    ASSERT_EQ(TTCacheControl(ctx_, dev_, putChar('B')), 0u);
    EXPECT_EQ(table().in_use, 2);
}

TEST_F(TrueTypeRasterCache, TheFontLastSentUsesTheSelectedFontsId) {
    BYTE* font = defineFont(FontSpec{});
    // When the current font record is also the last one sent, the upper part of the key comes from
    // selected_font instead of the font's own id, here 77 * 65536 + 65 = 5046337.
    dev_->last_char_font = font;
    dev_->selected_font = 77;
    ASSERT_EQ(TTCacheControl(ctx_, dev_, putChar('A')), 0u);
    // The head of the in-use list is the entry wanted, since only one character has been cached.
    auto* e = reinterpret_cast<CACHEDBITMAPOBJ*>(table().first_in_use);
    EXPECT_EQ(e->key, 77u * 65536 + 'A');
    dev_->last_char_font = nullptr;
}

TEST_F(TrueTypeRasterCache, PlacementFollowsRotationAndRotationMode) {
    struct Case {
        BYTE mode;
        WORD rotation;
        bool outline;
        // Expected offsets, written out from origin (3, 4) and size 10 x 20. Mode 1 at 90 without
        // an outline gives dx = -origin_y = -4 and dy = origin_x - width = 3 - 10 = -7; at 270 dx
        // = origin_y - height = -16. With an outline both quarter turns only swap the negated
        // origins, giving (-4, -3).
        int32_t dx, dy;
        // True where the box in the record has width and height exchanged, 20 x 10 instead of 10 x
        // 20.
        bool quarterBox;
    } cases[] = {
        {2, 90, false, -3, -4, true},      {1, 90, false, -4, 3 - 10, true},
        {1, 270, false, 4 - 20, -3, true}, {1, 90, true, -4, -3, true},
        {1, 270, true, -4, -3, true},      {1, 180, false, 3 - 10, 4 - 20, false},
        {1, 0, false, -3, -4, false},
    };
    for (const Case& c : cases) {
        // The entry is built by hand in zeroed storage outside the table, so that placement is
        // tested alone with chosen numbers. The vector owns the memory and must outlive e.
        std::vector<BYTE> storage(CACHEDBITMAPOBJ_SIZE, 0);
        auto* e = reinterpret_cast<CACHEDBITMAPOBJ*>(storage.data());
        e->rotation_mode = c.mode;
        e->rotation = c.rotation;
        e->origin_x = 3;
        e->origin_y = 4;
        e->bitmap_width = 10;
        e->bitmap_height = 20;
        CACHEDBITMAPOBJ_GetTTrValues(e)->flags = c.outline ? TTR_OUTLINE : 0;
        BYTE* p = putChar('A', 100, 200);
        ASSERT_EQ(SetCachedCharPosition(p, e), 0u);
        const std::string what = "mode " + std::to_string(c.mode) + " rotation " +
                                 std::to_string(c.rotation) + (c.outline ? " outline" : "");
        EXPECT_EQ(e->offset_x, c.dx) << what;
        EXPECT_EQ(e->offset_y, c.dy) << what;
        EXPECT_EQ(i32At(p + 24), 100 + c.dx) << what;
        EXPECT_EQ(i32At(p + 28), 200 + c.dy) << what;
        EXPECT_EQ(i32At(p + 8), 100 + c.dx) << what;
        EXPECT_EQ(i32At(p + 16) - i32At(p + 8), c.quarterBox ? 20 : 10) << what;
        EXPECT_EQ(i32At(p + 20) - i32At(p + 12), c.quarterBox ? 10 : 20) << what;
    }
}

TEST_F(TrueTypeRasterCache, AnUprightGlyphOnAQuarterTurnedPageIsTurnedWhenFirstNeeded) {
    FontSpec s;
    s.flags = TTR_OUTLINE;
    s.rotation = 90;
    defineFont(s);
    // Box 5 x 15 plus the margin: an upright glyph 10 wide and 20 high.
    const std::vector<int32_t> outline = lShape(10, 20);
    // Passing 0x40 is what gives the entry rotation_mode 2: the glyph is drawn upright and the
    // driver turns the bitmap afterwards.
    BYTE* p = putChar(0x4E00, 100, 200, 0x40, outline, 5, 15);
    ASSERT_EQ(TTCacheControl(ctx_, dev_, p), 0u);
    CACHEDBITMAPOBJ* e = entryOf(0x4E00);
    ASSERT_NE(e, nullptr);
    TTRVALUES* r = CACHEDBITMAPOBJ_GetTTrValues(e);
    ASSERT_EQ(r->width, 10);
    ASSERT_EQ(r->height, 20);
    EXPECT_EQ(e->rotation_mode, 2);
    // The entry already has the turned size before anything is drawn, while the record r keeps the
    // upright 10 x 20 that the rasteriser needs.
    EXPECT_EQ(e->bitmap_width, 20);
    EXPECT_EQ(e->bitmap_height, 10);
    // Turned rows are 20 pixels, so 3 bytes, times 10 rows is 30 bytes; the upright bitmap takes 2
    // * 20 = 40.
    EXPECT_EQ(e->bitmap_size, 3u * 10);
    // The upright glyph as the rasteriser draws it, and its quarter turn.
    TTRVALUES upright = *r;
    const glyph::Rows drawn = draw(upright);
    std::vector<BYTE> turned(30, 0);
    // The arguments are the source with its 2-byte rows, the target with its 3-byte rows, then the
    // upright width and height.
    rotateImage90BPP1(drawn.bits.data(), 2, turned.data(), 3, 10, 20);
    ASSERT_EQ(AllocCachedBitmap(ctx_, dev_, e), 0u);
    ASSERT_NE(e->bitmap, nullptr);
    EXPECT_EQ(e->bitmap, r->bits) << "the turned buffer is the record's now";
    EXPECT_EQ(std::vector<BYTE>(e->bitmap, e->bitmap + 30), turned);
    // Only the 30 turned bytes are counted, so the 40-byte upright buffer is no longer held.
    EXPECT_EQ(dev_->charobj.font_ids.bytes_held, 30u);
    // Released after use, it is drawn and turned again when needed again.
    FreeCachedBitmap(ctx_, dev_, e);
    EXPECT_EQ(e->bitmap, nullptr);
    ASSERT_EQ(AllocCachedBitmap(ctx_, dev_, e), 0u);
    EXPECT_EQ(std::vector<BYTE>(e->bitmap, e->bitmap + 30), turned);
    FreeCachedBitmap(ctx_, dev_, e);
}

TEST_F(TrueTypeRasterCache, HalfTurnsAndNoTurnsOfUprightGlyphs) {
    for (WORD rotation : {WORD(0), WORD(180)}) {
        FontSpec s;
        s.flags = TTR_OUTLINE;
        s.rotation = rotation;
        defineFont(s);
        // A code of its own: the page's rotation is not part of the font's identity.
        const WORD code = WORD(0x4E01 + rotation);
        BYTE* p = putChar(code, 100, 200, 0x40, lShape(10, 20), 5, 15);
        ASSERT_EQ(TTCacheControl(ctx_, dev_, p), 0u);
        CACHEDBITMAPOBJ* e = entryOf(code);
        ASSERT_NE(e, nullptr);
        TTRVALUES upright = *CACHEDBITMAPOBJ_GetTTrValues(e);
        const glyph::Rows drawn = draw(upright);
        // Starting from a copy gives the half turn a target of the right size and leaves the
        // unturned case as drawn.
        std::vector<BYTE> expected = drawn.bits;
        if (rotation == 180)
            rotateImage180BPP1(drawn.bits.data(), 2, expected.data(), 2, 10, 20);
        ASSERT_EQ(AllocCachedBitmap(ctx_, dev_, e), 0u);
        // Neither angle exchanges the sides, so rows stay 2 bytes wide and the bitmap is 2 * 20 =
        // 40 bytes.
        EXPECT_EQ(e->bitmap_width, 10);
        EXPECT_EQ(std::vector<BYTE>(e->bitmap, e->bitmap + 40), expected) << rotation;
        FreeCachedBitmap(ctx_, dev_, e);
    }
}

TEST_F(TrueTypeRasterCache, UnsupportedAnglesFailWith13) {
    FontSpec s;
    s.flags = TTR_OUTLINE;
    s.rotation = 45;
    defineFont(s);
    EXPECT_EQ(TTCacheControl(ctx_, dev_, putChar(0x4E00, 0, 0, 0x40, lShape(10, 20), 5, 15)), 13u)
        << "turned by the driver";
    // The same code can be tried again because the first failure cached nothing that a lookup
    // could find.
    EXPECT_EQ(TTCacheControl(ctx_, dev_, putChar(0x4E00, 0, 0, 0, lShape(10, 20), 5, 15)), 13u)
        << "placed by the rasteriser's rotation";
    EXPECT_EQ(table().in_use, 0) << "a failed character leaves no entry";
    EXPECT_NE(log().find("ERROR. Error code = 13"), std::string::npos);
    // A rotation mode that is neither.
    std::vector<BYTE> storage(CACHEDBITMAPOBJ_SIZE, 0);
    auto* e = reinterpret_cast<CACHEDBITMAPOBJ*>(storage.data());
    // TTCacheControl rejects such characters before an entry exists, so the rendering functions
    // are called directly on a hand-made one.
    e->rotation_mode = 3;
    EXPECT_EQ(GetRotatedTTrBitmap(ctx_, dev_, e), 13u);
    e->rotation_mode = 2;
    e->rotation = 45;
    EXPECT_EQ(RotateTTrBitmap(ctx_, dev_, e), 13u);
}

TEST_F(TrueTypeRasterCache, AFullTableGrowsAndKeepsCaching) {
    FontSpec s;
    s.flags = TTR_OUTLINE;
    defineFont(s);
    const std::vector<int32_t> outline = lShape(8, 8);
    // The 1024 distinct codes, 0x4E00 to 0x51FF, fill the table exactly. 0x5E00 lies outside that
    // range, so it needs a new entry and forces the growth.
    for (WORD code = 0; code < 1024; ++code)
        ASSERT_EQ(TTCacheControl(ctx_, dev_, putChar(WORD(0x4E00 + code), 0, 0, 0, outline, 3, 3)),
                  0u)
            << code;
    ASSERT_TRUE(cacheIsFull(&table()));
    ASSERT_EQ(TTCacheControl(ctx_, dev_, putChar(0x5E00, 0, 0, 0, outline, 3, 3)), 0u);
    EXPECT_EQ(table().in_use, 1025);
    EXPECT_NE(entryOf(0x5E00), nullptr);
    EXPECT_NE(entryOf(0x4E00), nullptr) << "the first is still there";
}

TEST_F(TrueTypeRasterCache, FailedRenderingLeavesNoBitmap) {
    defineFont(FontSpec{});
    ASSERT_EQ(TTCacheControl(ctx_, dev_, putChar('A')), 0u);
    CACHEDBITMAPOBJ* e = entryOf('A');
    ASSERT_NE(e, nullptr);
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(AllocCDCTTBitmap(ctx_, dev_, e), 8u);
    platform::faults::disarmAll();
    EXPECT_EQ(e->bitmap, nullptr);
    // The drawing fails without its drawing context: the buffer goes again.
    HDC dc = info().memory_dc;
    info().memory_dc = nullptr;
    EXPECT_EQ(AllocCDCTTBitmap(ctx_, dev_, e), 6u);
    EXPECT_EQ(e->bitmap, nullptr);
    // Entry and record point to the same buffer, so both pointers must be cleared when it is
    // freed.
    EXPECT_EQ(CACHEDBITMAPOBJ_GetTTrValues(e)->bits, nullptr);
    info().memory_dc = dc;
    ASSERT_EQ(AllocCDCTTBitmap(ctx_, dev_, e), 0u);
    EXPECT_NE(e->bitmap, nullptr);
    FreeCachedBitmap(ctx_, dev_, e);
}

TEST_F(TrueTypeRasterCache, CharactersWithoutACurrentFontOrTableFail) {
    dev_->define_font = nullptr;
    EXPECT_EQ(TTCacheControl(ctx_, dev_, putChar('A')), 1u);
    // The font is defined again first, so that the second failure can only come from the ended
    // table.
    defineFont(FontSpec{});
    cacheEnd(dev_, ctx_, &table());
    EXPECT_EQ(TTCacheControl(ctx_, dev_, putChar('A')), 1u);
}

TEST_F(TrueTypeRasterCache, RasterInitMakesATextModeContext) {
    CHARINFO& i = info();
    // TTRasterInit overwrites memory_dc without deleting the old context, so the test keeps the
    // handle and deletes it itself. While it is alive the new handle cannot have the same value.
    HDC old = i.memory_dc;
    ASSERT_EQ(TTRasterInit(ctx_, dev_), 0u);
    EXPECT_NE(i.memory_dc, nullptr);
    EXPECT_NE(i.memory_dc, old);
    EXPECT_EQ(GetMapMode(i.memory_dc), MM_TEXT);
    EXPECT_EQ(GetGraphicsMode(i.memory_dc), GM_COMPATIBLE);
    EXPECT_EQ(i.ansi_code_page, WORD(GetACP()));
    // These are pointers into the device, not copies, so later changes there are seen through
    // CHARINFO.
    EXPECT_EQ(i.tt_font_mode, &dev_->tt_font_mode);
    EXPECT_EQ(i.os_version, &dev_->os_version);
    DeleteDC(i.memory_dc);
    platform::faults::arm("CreateCompatibleDC");
    EXPECT_EQ(TTRasterInit(ctx_, dev_), 6u);
    // The failed call must store null, as the handle held until then has just been deleted.
    EXPECT_EQ(i.memory_dc, nullptr);
    platform::faults::disarmAll();
    DeleteDC(old);
    // Leaves the fixture with a live context again.
    ASSERT_EQ(TTRasterInit(ctx_, dev_), 0u);
}

// The printing of the entry is the cached glyph output's (TextBandTest prints one this way).
TEST_F(TrueTypeRasterCache, BandOutputWithoutItsEntryFails) {
    defineFont(FontSpec{});
    BYTE* p = putChar('A');
    ASSERT_EQ(TTCacheControl(ctx_, dev_, p), 0u);
    // Apart from the record the band is zeroed, so it names no cache entry, although the character
    // itself was cached.
    BANDINFO band{};
    band.record = p;
    EXPECT_EQ(dl_out_ttfont(ctx_, dev_, &band), 1u);
}
