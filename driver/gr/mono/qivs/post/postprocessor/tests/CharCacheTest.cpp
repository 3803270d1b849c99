// The character caches: glyph entries made and counted from character objects, the device size
// estimate of a glyph, and the registration plan within the device's character memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"

namespace {

using CommandTesting::Bytes;

// Goes through memcpy because the fields sit at byte offsets in a byte buffer, where a cast
// pointer could break alignment and aliasing rules.
void put32(BYTE* p, int32_t v) {
    std::memcpy(p, &v, sizeof v);
}
int32_t get32(const BYTE* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A character object of a sub id with a w x h glyph.
std::vector<BYTE> charObject(WORD subId, int32_t w, int32_t h) {
    std::vector<BYTE> o(112, 0);
    o[0] = 'S';
    put32(&o[36], 100);  // glyph origin
    put32(&o[40], 200);
    put32(&o[44], w);
    put32(&o[48], h);
    put32(&o[52], 0);
    o[60] = BYTE(subId);
    o[61] = BYTE(subId >> 8);
    put32(&o[84], 24);   // outline size
    put32(&o[88], 103);  // outline box origin
    put32(&o[92], 198);
    return o;
}

// Reads back the entry address that CreateCharAndFontCacheTable leaves in the record. The copy is
// sizeof a pointer, which fits the record's end only while pointers have at most eight bytes.
CACHEDBITMAPOBJ* entryOf(const std::vector<BYTE>& object) {
    CACHEDBITMAPOBJ* e = nullptr;
    std::memcpy(&e, &object[104], sizeof e);
    return e;
}

// Gives each test an initialised cache with one registered font, because a glyph cannot be entered
// without a current font. The budget of 512000 is the base of the limits that the registration
// tests work out.
class CharCacheTest : public CommandTesting::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        dev->charobj.info.process_mode = 3;
        dev->charobj.info.regist_mode = 3;
        dev->char_budget = 512000;
        dev->output_page_no = 1;
        ASSERT_EQ(CharAndFontCacheInit(&ctx, dev.get()), 1);
        font_ = fontObject(0x0040);
        ASSERT_EQ(RegistFontToTable(&ctx, dev.get(), font_.data()), 1);
    }
    void TearDown() override {
        // The caches end before the base fixture takes down the context and device they are called
        // with.
        CharAndFontCacheEnd(&ctx, dev.get());
        CommandTest::TearDown();
    }
    // A 44-byte head followed by four 16-bit units holding G, x and two zeros. Byte 14 carries the
    // total size, 52, and the two 40s are the source of the font_width that a glyph entry reports.
    static std::vector<BYTE> fontObject(WORD flags) {
        std::vector<BYTE> f(44 + 8, 0);
        f[0] = 0x56;
        f[4] = BYTE(flags), f[5] = BYTE(flags >> 8);
        f[10] = 40, f[12] = 40;
        f[14] = BYTE(f.size());
        f[44] = 'G', f[46] = 'x';
        return f;
    }
    CACHETABLE& glyphs() { return dev->charobj.bitmap_table; }

    std::vector<BYTE> font_;
};

// The first record brings size and bitmap, the second has neither and stands for a later use of
// the same glyph. Both must end at one entry, with the second record filled in from it.
TEST_F(CharCacheTest, TwoRecordsOfOneSubIdAreOneEntryCountedTwice) {
    BYTE bitmap[24] = {0xFF};
    auto first = charObject('A', 12, 12), second = charObject('A', 0, 0);
    ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), first.data(), bitmap, nullptr, 0), 0u);
    ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), second.data(), nullptr, nullptr, 0), 0u);
    ASSERT_EQ(glyphs().in_use, 1);
    CACHEDBITMAPOBJ* e = entryOf(first);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(entryOf(second), e);
    // The upper half of the key is 1, the number GetTTCharCache also reports for this font; the
    // lower half is the sub id.
    EXPECT_EQ(e->key, 0x10000u + 'A');
    EXPECT_EQ(e->ref_count, 2u);
    // A row of 12 pixels takes 2 bytes, and 12 rows make 24.
    EXPECT_EQ(e->bitmap_size, 24u);
    EXPECT_EQ(e->record_bitmap, bitmap);
    // The entry keeps the outline box relative to the glyph origin: 103 - 100 = 3 and 198 - 200 =
    // -2.
    EXPECT_EQ(e->outline_x, 3);
    EXPECT_EQ(e->outline_y, -2);
    EXPECT_EQ(e->font_width, 40);
    // The drawing record takes the cached glyph's geometry.
    EXPECT_EQ(get32(&second[44]), 12);
    EXPECT_EQ(get32(&second[48]), 12);
    EXPECT_EQ(get32(&second[84]), 24);
    EXPECT_EQ(get32(&second[88]), 103);
}

// The last argument of 1 makes these registration records. They create the entry, or find it the
// second time, but leave ref_count at 0, so that the count holds drawing uses only.
TEST_F(CharCacheTest, ARegistrationRecordAloneCountsNoUse) {
    BYTE bitmap[8] = {};
    auto regist = charObject('R', 8, 8), again = charObject('R', 8, 8);
    ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), regist.data(), bitmap, nullptr, 1), 0u);
    ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), again.data(), bitmap, nullptr, 1), 0u);
    EXPECT_EQ(entryOf(regist)->ref_count, 0u);
    EXPECT_EQ(glyphs().in_use, 1);
}

// Result 6 stands for absent data or font, 1 for a size outside the range. The closing check on
// in_use shows that none of the failing calls left an entry behind.
TEST_F(CharCacheTest, RecordsThatCannotBeCached) {
    auto noData = charObject('N', 8, 8);
    EXPECT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), noData.data(), nullptr, nullptr, 0), 6u)
        << "no data and never registered";
    BYTE bitmap[8] = {};
    // One value below zero and the first one that no longer fits in 16 bits.
    for (int32_t size : {-1, 0x10000}) {
        auto huge = charObject('H', size, 8);
        EXPECT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), huge.data(), bitmap, nullptr, 0), 1u)
            << "width " << size;
    }
    // Comes last because the remaining calls of the test would have no current font.
    dev->define_fontex = nullptr;
    auto noFont = charObject('A', 8, 8);
    EXPECT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), noFont.data(), bitmap, nullptr, 0), 6u)
        << "no current font";
    EXPECT_EQ(glyphs().in_use, 0);
}

TEST_F(CharCacheTest, AFullCharacterTableGrows) {
    BYTE bitmap[1] = {};
    std::vector<std::vector<BYTE>> objects;
    for (WORD id = 0; id < 1100; ++id)
        objects.push_back(charObject(id, 1, 1));
    // Each id is new, so each call adds an entry. The lookup afterwards must return the very
    // address stored in the record, which ties the table's search to the entries handed out while
    // it was filling.
    for (auto& o : objects)
        ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), o.data(), bitmap, nullptr, 0), 0u);
    EXPECT_EQ(glyphs().in_use, 1100);
    CACHEDBITMAPOBJ* found = nullptr;
    DWORD font = 0;
    ASSERT_EQ(GetTTCharCache(&ctx, dev.get(), 1099, &found, &font), 0u);
    EXPECT_EQ(found, entryOf(objects[1099]));
    EXPECT_EQ(font, 1u);
}

// A glyph costs 48 bytes plus 12 for each black run, and runs are counted row by row. Two rows
// with one run each therefore cost as much as one row with two. Bits beyond the width must not
// count: with width 4 the byte 0x0F is blank, with width 5 its first set bit is pixel 4 and makes
// one run.
TEST_F(CharCacheTest, TheDeviceSizeOfAGlyphCountsItsBlackRuns) {
    struct Case {
        const char* what;
        int32_t w, h;
        std::vector<BYTE> rows;
        DWORD size;
    };
    const Case cases[] = {
        {"blank", 8, 2, {0x00, 0x00}, 48},
        {"one run a row", 8, 2, {0x3C, 0xFF}, 48 + 24},
        {"two runs", 8, 1, {0xC3}, 48 + 24},
        {"run across bytes", 16, 1, {0x01, 0x80}, 48 + 12},
        {"bits past the width", 4, 1, {0x0F}, 48},
        {"run to the right edge of a part byte", 5, 1, {0x0F}, 48 + 12},
    };
    for (const Case& c : cases) {
        DWORD size = 0;
        ASSERT_EQ(GetFontCacheSizeForCDC(c.w, c.h, c.rows.data(), &size), 0u) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
    }
    DWORD size = 0;
    EXPECT_EQ(GetFontCacheSizeForCDC(8, 8, nullptr, &size), 6u);
}

// Every width up to past three words: the runs counted pixel by pixel.
TEST_F(CharCacheTest, TheDeviceSizeCountsRunsAcrossWordsAndPartBytes) {
    // A slow reference for the fast count. It notes each colour change along a row that starts
    // from white, so a closed run contributes two changes.
    auto pixelByPixel = [](int32_t w, int32_t h, const std::vector<BYTE>& rows) {
        const size_t rowBytes = size_t(w + 7) / 8;
        uint64_t changes = 0;
        for (int32_t y = 0; y < h; ++y) {
            int before = 0;
            for (int32_t x = 0; x < w; ++x) {
                // Pixel 0 is the top bit of its byte. The shift binds tighter than the mask, so
                // this takes a single bit.
                const int px = rows[y * rowBytes + x / 8] >> (7 - x % 8) & 1;
                changes += px != before;
                before = px;
            }
            // An odd number of changes means the row ended in black; one more closes that run at
            // the right edge and keeps the halving below exact.
            changes += changes & 1;
        }
        return DWORD(((changes / 2) * 3 + 12) * 4);
    };
    // A fixed seed and unsigned wraparound give the same rows on every run, so a failing width can
    // be repeated.
    uint32_t seed = 12345;
    for (int32_t w = 1; w <= 200; ++w) {
        const int32_t h = 3;
        std::vector<BYTE> rows(size_t(w + 7) / 8 * h);
        for (BYTE& b : rows) {
            seed = seed * 1103515245u + 12345u;
            // Takes the bits from 16 up, since the low bits of such a generator repeat after short
            // periods.
            b = BYTE(seed >> 16);
        }
        rows.back() = 0xFF;  // a row black to its last byte, past the width
        DWORD size = 0;
        ASSERT_EQ(GetFontCacheSizeForCDC(w, h, rows.data(), &size), 0u) << "width " << w;
        EXPECT_EQ(size, pixelByPixel(w, h, rows)) << "width " << w;
    }
}

// Glyphs of 8 x 1000 black rows: 12048 device bytes each.
class RegistrationLimit : public CharCacheTest {
  protected:
    // Makes each glyph with one record and uses it with a second, because the flush does not
    // register a glyph used only once. The height gives 48 + 1000 x 12 = 12048 bytes.
    void fill(int count) {
        rows_.assign(1000, 0xFF);
        for (int i = 0; i < count; ++i) {
            objects_.push_back(charObject(WORD(i), 8, 1000));
            auto& o = objects_.back();
            ASSERT_EQ(
                CreateCharAndFontCacheTable(&ctx, dev.get(), o.data(), rows_.data(), nullptr, 0),
                0u);
            auto use = charObject(WORD(i), 0, 0);
            ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), use.data(), nullptr, nullptr, 0),
                      0u);
            // The test supplies the entry's bitmap itself before the flush. All entries share one
            // row buffer, which is a member so that it lives until the test ends.
            entryOf(o)->bitmap = rows_.data();
        }
    }
    // Counts the entries the flush chose; their marked flags are 0 or 1, so the sum is the number
    // of glyphs.
    int marked() {
        int n = 0;
        for (auto& o : objects_)
            n += entryOf(o)->marked;
        return n;
    }
    std::vector<BYTE> rows_;
    std::vector<std::vector<BYTE>> objects_;
};

// The limit is 512000 x 0.8 = 409600, and 33 glyphs take 397584. Forty are offered so that the
// limit, not the supply, ends the plan.
TEST_F(RegistrationLimit, IsEightyPercentOfTheBudget) {
    fill(40);
    ASSERT_EQ(TTCharCacheFlushEx(&ctx, dev.get(), &dev->charobj), 0u);
    EXPECT_EQ(marked(), 33) << "a 34th: 34 x 12048 = 409632 passes 409600";
    (void)out();
}

TEST_F(RegistrationLimit, IsHalfTheBudgetWithAResidentFont) {
    // One resident font lowers the limit to 256000: 21 glyphs take 253008, while 22 would need
    // 265056.
    dev->device_font_count = 1;
    fill(40);
    ASSERT_EQ(TTCharCacheFlushEx(&ctx, dev.get(), &dev->charobj), 0u);
    EXPECT_EQ(marked(), 21);
    (void)out();
}

// One drawing record gives a use count of 1. The flush must then neither mark the entry, send a
// command nor charge character memory, even though the glyph would fit easily.
TEST_F(CharCacheTest, AGlyphUsedOnceIsNeverRegistered) {
    BYTE bitmap[8] = {0xFF};
    auto once = charObject('1', 8, 8);
    ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), once.data(), bitmap, nullptr, 0), 0u);
    entryOf(once)->bitmap = bitmap;
    ASSERT_EQ(TTCharCacheFlushEx(&ctx, dev.get(), &dev->charobj), 0u);
    EXPECT_EQ(entryOf(once)->marked, 0);
    EXPECT_TRUE(out().empty());
    EXPECT_EQ(dev->char_bytes_used, 0u);
}

}  // namespace

namespace {

// Checks the exact bytes for a font the device already has. Two uses make the glyph eligible, and
// its single pixel column shows how rows are padded.
TEST_F(CharCacheTest, AFontDefinedBeforeIsSelectedAndRegistersPlainRowsInMode2) {
    dev->charobj.info.regist_mode = 2;
    BYTE bitmap[2] = {0x80, 0x00};
    auto a = charObject('a', 1, 2), use = charObject('a', 0, 0);
    ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), a.data(), bitmap, nullptr, 0), 0u);
    ASSERT_EQ(CreateCharAndFontCacheTable(&ctx, dev.get(), use.data(), nullptr, nullptr, 0), 0u);
    CACHEDBITMAPOBJ* e = entryOf(a);
    e->bitmap = bitmap;
    // Set by hand so that the output opens with the selection of the font and holds no definition
    // of it.
    e->font->defined = 1;
    ASSERT_EQ(TTCharCacheFlushEx(&ctx, dev.get(), &dev->charobj), 0u);
    // Select font 1, register one plain glyph: code 'a', width field 32, 2 rows of 4 bytes.
    EXPECT_EQ(CommandTesting::hexOf(out()),
              "41 00 00 01 42 00 00 01 00 01 61 00 00 20 00 02 00 00 00 08 "
              "80 00 00 00 00 00 00 00 ");
    EXPECT_EQ(e->font->regist_count, 1);
    EXPECT_EQ(e->font->definition_counted, 1);
}

}  // namespace
