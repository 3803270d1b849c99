// The font and character record handlers over the font-cache double.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"

using namespace reader;

namespace {

// Feeds hand-built page records to the reader and checks, byte by byte, the objects stored for
// them, along with the glyph table on the device. A font record usually comes first, 'T' records
// register glyphs, and 'S', 'W' and string records draw. Fonts, glyphs and device settings outlive
// a single read, so a later read can build on an earlier one, and tests that loop take the object
// count first and look only behind it. Offsets in the expectations are those of the stored object,
// whose character head takes 112 bytes against 64 in the record.
Bytes putStringEx(int32_t x, int32_t y, const std::vector<std::array<int16_t, 3>>& glyphs,
                  uint8_t flags = 0x08) {
    Bytes r = {0x55, 0, flags, 0};
    // 36 bytes are the 8 byte start, six 32 bit coordinates (24) and the count with its padding
    // (4). Each glyph adds three 16 bit values, so two glyphs give 48.
    put32(r, static_cast<uint32_t>(36 + 6 * glyphs.size()));
    // A rectangle around the text, then the reference point. The point comes last and is where the
    // first glyph's offset is counted from.
    for (int32_t v : {x, y - 20, x + 200, y + 10, x, y})
        put32(r, static_cast<uint32_t>(v));
    put16(r, static_cast<uint16_t>(glyphs.size())), put16(r, 0);
    // A glyph is an x step, a y step and the character code. The steps add up along the string: a
    // second glyph with steps 0, 0 lands on the first.
    for (const auto& g : glyphs)
        put16(r, uint16_t(g[0])), put16(r, uint16_t(g[1])), put16(r, uint16_t(g[2]));
    return r;
}

// Reads a little-endian 16 bit value. The shift binds tighter than the or, and nothing checks that
// at + 1 is inside the buffer.
uint16_t u16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The same 16 bytes serve glyphs of any stated size. Their count is the "+ 16" in the object sizes
// expected below.
const Bytes kBitmap = Bytes(16, 0xF0);

}  // namespace

class FontRecords : public ReaderFixture {
  protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        // Widening and outline growth depend on the resolution. At 600 they are 2 and 5 pixels,
        // which tests that don't set their own value rely on.
        dev_->resolution = 600;
    }
};

TEST_F(FontRecords, AFontAndItsCharactersBecomeOneFontWithRegisteredGlyphs) {
    // One font, one registration, one single draw and a string of two. The string gives one object
    // for each glyph, which makes five objects from four records.
    const Bytes page = defineFontEx(0x0008, 0, 40, 40) +
                       putCharBitmap('T', 0x09, 'A', 0, 0, 10, 12, kBitmap) +
                       putCharBitmap('S', 0x48, 'A', 100, 200, 10, 12) +
                       putStringEx(300, 400, {{0, 0, 'A'}, {20, 0, 'A'}});
    ASSERT_EQ(read(page), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0][0], 0x56);
    EXPECT_EQ(list[0].size(), 32u + 12u + 12u);
    const FONTIDKEY* entry = FontObjectEntry(list[0].data(), DEFINEFONTEX_FONTID_ENTRY);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->font_id, 1u);
    EXPECT_EQ(dev_->font_id_counter, 1);
    // One glyph: registered by the 'T' record, used by the draw and the string's two glyphs.
    ASSERT_EQ(dev_->charobj.bitmap_table.in_use, 1);
    const auto* glyph =
        reinterpret_cast<const CACHEDBITMAPOBJ*>(dev_->charobj.bitmap_table.first_in_use);
    // The key is 0x10041: the font id 1 checked above in the upper half, the character code 0x41
    // in the lower.
    EXPECT_EQ(glyph->key, 0x10000u + 'A');
    EXPECT_EQ(glyph->ref_count, 3u);
    EXPECT_EQ(glyph->font, entry);
    const CACHEDBITMAPOBJ* linked = nullptr;
    // The entry's address sits in the last 8 of the object's 112 bytes. It is copied out because a
    // byte buffer promises no alignment for a pointer.
    std::memcpy(&linked, &list[2][104], sizeof linked);
    EXPECT_EQ(linked, glyph);
    // The registration keeps its data; the draw takes its metrics from the cache.
    EXPECT_EQ(list[1][0], 'T');
    // The 64 byte head grows by 48 to 112, and the 16 bitmap bytes follow it.
    EXPECT_EQ(list[1].size(), 64u + 16u + 48u);
    const Bytes& drawn = list[2];
    ASSERT_EQ(drawn.size(), 112u);
    EXPECT_EQ(drawn[0], 'S');
    EXPECT_EQ(drawn[1], 'S');
    EXPECT_EQ(geti32(&drawn[44]), 10);
    EXPECT_EQ(geti32(&drawn[48]), 12);
    EXPECT_EQ(geti32(&drawn[64]), 10);
    EXPECT_EQ(geti32(&drawn[72]), 40);
    // Rectangle: the cell from the glyph's top left.
    EXPECT_EQ(geti32(&drawn[8]), 100);
    // Left, top, right and bottom lie at 8, 12, 16 and 20. The right edge is 100 + 10 and the
    // bottom edge 200 + 12.
    EXPECT_EQ(geti32(&drawn[16]), 110);
    EXPECT_EQ(geti32(&drawn[20]), 212);
    // The string's glyphs: one object each, at the advanced positions.
    EXPECT_EQ(list[3][0], 'S');
    EXPECT_EQ(geti32(&list[3][8]), 300);
    // The second glyph starts at 300 + 20, and its right edge is the cell width further on, at
    // 330.
    EXPECT_EQ(geti32(&list[4][8]), 320);
    EXPECT_EQ(geti32(&list[4][16]), 330);
    EXPECT_EQ(dev_->sdl_count, 5u);
}

TEST_F(FontRecords, AStringGlyphNeitherGivenNorRegisteredFailsTheRecord) {
    // This read succeeds and leaves the font and 'A' in place, so the unregistered 'B' is the one
    // thing wrong with the next record.
    ASSERT_EQ(read(defineFontEx(0, 0, 40, 40) + putCharBitmap('T', 0x09, 'A', 0, 0, 8, 8, kBitmap)),
              1);
    EXPECT_EQ(read(putStringEx(0, 50, {{0, 0, 'A'}, {10, 0, 'B'}})), -1);
    EXPECT_NE(log().find("ERROR. Error code = 6"), std::string::npos);
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos);
}

// A string's objects are reserved together: a glyph that fails leaves the objects before it and
// its own, as one reservation each would, and the next record is stored right behind them.
TEST_F(FontRecords, AStringThatFailsKeepsTheObjectsUpToTheFailedGlyph) {
    ASSERT_EQ(read(defineFontEx(0, 0, 40, 40) + putCharBitmap('T', 0x09, 'A', 0, 0, 8, 8, kBitmap)),
              1);
    struct Case {
        const char* what;
        std::vector<std::array<int16_t, 3>> glyphs;
        size_t kept;  // string objects left in the list
    };
    // The number kept is the failing glyph's index plus one: a failure at index 1 leaves objects 0
    // and 1.
    const Case cases[] = {
        {"the first glyph fails", {{0, 0, 'B'}, {10, 0, 'A'}, {10, 0, 'A'}}, 1},
        {"a middle glyph fails", {{0, 0, 'A'}, {10, 0, 'B'}, {10, 0, 'A'}}, 2},
        {"the last glyph fails", {{0, 0, 'A'}, {10, 0, 'A'}, {10, 0, 'B'}}, 3},
    };
    for (const Case& c : cases) {
        // The list is never emptied between cases, so each case counts from the length it finds.
        const size_t before = objects().size();
        EXPECT_EQ(read(putStringEx(0, 50, c.glyphs)), -1) << c.what;
        const auto list = objects();
        // Fatal on purpose, since the loop below indexes the glyph table with a position in the
        // list.
        ASSERT_EQ(list.size(), before + c.kept) << c.what;
        for (size_t i = before; i < list.size(); ++i) {
            EXPECT_EQ(list[i].size(), 112u) << c.what << ", object " << i;
            // The failed glyph's own object is checked too: it has its full size and already
            // carries its character code at offset 60.
            EXPECT_EQ(u16(list[i], 60), c.glyphs[i - before][2]) << c.what << ", object " << i;
        }
        // A plain colour record shows that the list is still usable after the failure: it adds
        // exactly one object, with its type byte at the start.
        ASSERT_EQ(read(grayColor(0x40)), 1) << c.what;
        EXPECT_EQ(objects().size(), before + c.kept + 1) << c.what << ": the next record";
        EXPECT_EQ(objects().back()[0], 0x30) << c.what;
    }
}

TEST_F(FontRecords, EscapementIsStoredLessThePageRotation) {
    struct Case {
        int32_t rotation;
        uint16_t escapement, stored;
    };
    // The stored angle is the escapement minus the rotation, brought into 0 to 359: 30 - 90 = -60
    // becomes 300, and 300 - 270 = 30 needs no correction.
    for (const Case& c :
         {Case{90, 30, 300}, Case{0, 30, 30}, Case{270, 300, 30}, Case{180, 180, 0}}) {
        rotate(c.rotation);
        const size_t before = objects().size();
        ASSERT_EQ(read(defineFontEx(0, c.escapement, 40, 40)), 1);
        const Bytes font = objects()[before];
        EXPECT_EQ(u16(font, 8), c.stored) << c.rotation << "/" << c.escapement;
        EXPECT_EQ(u16(font, 32), c.rotation);
        // The accessor takes the rotation stored at offset 32 off the stored angle once more: 300
        // - 90 = 210. Adding 720 keeps the left side of % positive, as for 30 - 270.
        EXPECT_EQ(DEFINEFONTEXV2OBJ_Escapement(font.data()), (c.stored - c.rotation + 720) % 360);
    }
}

TEST_F(FontRecords, TheFontObjectsHeadIsAdjusted) {
    dev_->char_bold = 1;
    // Both fonts carry 0x0800, but only the first also has the bold bit 0x0002. That difference
    // decides whether 0x0800 survives below.
    ASSERT_EQ(read(defineFontEx(0x0002 | 0x0800, 0, 40, 40, -3) + defineFontEx(0x0800, 0, 40, 40)),
              1);
    const auto list = objects();
    EXPECT_EQ(u16(list[0], 4), 0x0802) << "simulated bold asks the driver to embolden";
    EXPECT_EQ(u16(list[0], 20), 0) << "a negative internal leading is raised to 0";
    // Offset 14 repeats the object's whole length in 16 bits, so it has to match the size after
    // the head has grown.
    EXPECT_EQ(u16(list[0], 14), list[0].size());
    // Without the bold bit 0x0800 is cleared, even though the record asked for it and bold
    // emulation is on.
    EXPECT_EQ(u16(list[1], 4), 0x0000);
    // The face name begins at 44, behind 32 + 12 bytes, and its first letter takes two bytes.
    EXPECT_EQ(Bytes(list[0].begin() + 44, list[0].begin() + 46), (Bytes{'A', 0}));
    EXPECT_TRUE(DEFINEFONTEXV2OBJ_Compare(list[0].data(), list[0].data()));
    EXPECT_FALSE(DEFINEFONTEXV2OBJ_Compare(list[0].data(), list[1].data()));
    // A null second object counts as different, so a caller may compare against a font that isn't
    // there.
    EXPECT_FALSE(DEFINEFONTEXV2OBJ_Compare(list[0].data(), nullptr));
}

TEST_F(FontRecords, AFailedFontRegistrationFailsThePage) {
    // An empty ANSI face name does not convert.
    EXPECT_EQ(read(defineFontEx(0, 0, 40, 40, 0, u"")), -1);
    // The failed record leaves no current font behind.
    EXPECT_EQ(dev_->idl_font, nullptr);
}

TEST_F(FontRecords, ARegistrationIsStoredWithItsDataAndNotColourChecked) {
    // With this check on, drawing in a colour marks the page as coloured. The red set first would
    // do so if the registration counted as drawing.
    dev_->check_page_mono = 1;
    ASSERT_EQ(read(rgbColor(0xFF, 0, 0) + defineFontEx(0, 0, 40, 40) +
                   putCharBitmap('T', 0x09, 'Q', 0, 0, 8, 8, kBitmap)),
              1);
    // The colour and the font are objects 0 and 1, so the registration is the third.
    const Bytes t = objects()[2];
    EXPECT_EQ(t[0], 'T');
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t.size(), 64u + 16u + 48u);
    EXPECT_EQ(get32(&t[4]), t.size());
    // Offsets in the object count from its own start: 64 + 48 = 112, and the 16 bitmap bytes end
    // exactly at the object's 128.
    EXPECT_EQ(get32(&t[32]), 112u) << "the bitmap offset counts the larger head";
    EXPECT_EQ(geti32(&t[64]), 0) << "no cell size for a registration";
    EXPECT_EQ(dev_->page_is_color, 0);
    // The same glyph as a 'W' record is a real draw. The red is still in force from the read
    // before, so now the page turns coloured.
    ASSERT_EQ(read(putCharBitmap('W', 0x09, 'Q', 0, 0, 8, 8, kBitmap)), 1);
    EXPECT_EQ(objects()[3][0], 'W');
    EXPECT_EQ(dev_->page_is_color, 1);
}

TEST_F(FontRecords, BoldEmulationWidensTheCharacterByTheResolution) {
    dev_->char_bold = 1;
    struct Case {
        WORD resolution;
        int32_t widening;
    };
    // In this mode the widening follows the resolution alone and is still one pixel at 200.
    for (const Case& c : {Case{600, 2}, Case{300, 1}, Case{200, 1}, Case{1200, 5}}) {
        dev_->resolution = c.resolution;
        const size_t before = objects().size();
        ASSERT_EQ(read(defineFontEx(0x0002, 0, 40, 40) +
                       putCharBitmap('W', 0x01, 'b', 10, 10, 8, 9, kBitmap)),
                  1)
            << c.resolution;
        const Bytes w = objects()[before + 1];
        EXPECT_EQ(geti32(&w[16]) - geti32(&w[8]), 8 + c.widening) << c.resolution;
        // The height stays at 9: only the width grows in this mode.
        EXPECT_EQ(geti32(&w[20]) - geti32(&w[12]), 9) << c.resolution;
    }
}

TEST_F(FontRecords, ProportionalBoldFollowsTheEmSize) {
    dev_->char_bold = 1;
    // Mode 1 derives the widening from the font's two em sizes instead of the resolution, and
    // applies it to the height as well.
    dev_->char_bold_mode = 1;
    ASSERT_EQ(read(defineFontEx(0x0002, 0, 264, 528) +
                   putCharBitmap('W', 0x01, 'b', 0, 0, 8, 9, kBitmap)),
              1);
    const Bytes w = objects()[1];
    EXPECT_EQ(geti32(&w[16]), 8 + 5);   // 264 x 0.0189393 = 5.0
    EXPECT_EQ(geti32(&w[20]), 9 + 10);  // 528 x 0.0189393 = 10.0
}

// A string's glyphs are widened as a single character of the same font is, in both modes.
TEST_F(FontRecords, AStringsGlyphsAreWidenedForBoldAsASingleCharacterIs) {
    dev_->char_bold = 1;
    struct Case {
        BYTE mode;
        int32_t dx, dy;
    };
    // The font and resolution are the same in both cases. Mode 0 gives 2 and 0 whatever the em
    // size, mode 1 gives 5 and 10 for 264 and 528.
    for (const Case& c : {Case{0, 2, 0}, Case{1, 5, 10}}) {
        dev_->char_bold_mode = c.mode;
        const size_t before = objects().size();
        ASSERT_EQ(read(defineFontEx(0x0002, 0, 264, 528) +
                       putCharBitmap('T', 0x09, 'A', 0, 0, 10, 12, kBitmap) +
                       putCharBitmap('S', 0x48, 'A', 100, 200, 10, 12) +
                       putStringEx(300, 400, {{0, 0, 'A'}, {20, 0, 'A'}})),
                  1)
            << int(c.mode);
        const auto list = objects();
        ASSERT_EQ(list.size(), before + 5) << int(c.mode);
        // Starts behind the font and the registration, so it covers the single 'S' character and
        // both string glyphs with one expectation.
        for (size_t i = before + 2; i < before + 5; ++i) {
            const Bytes& o = list[i];
            EXPECT_EQ(geti32(&o[16]) - geti32(&o[8]), 10 + c.dx) << int(c.mode) << " object " << i;
            EXPECT_EQ(geti32(&o[20]) - geti32(&o[12]), 12 + c.dy) << int(c.mode) << " object " << i;
        }
    }
}

// A string's glyph keeps the drawing character it made in its entry for the next string: that
// one is used only for the same string flags and bold widening. Each case's glyph 'A', whose
// drawing the case before made, is compared with a glyph of the same geometry drawn first there.
TEST_F(FontRecords, AStringsGlyphIsDrawnForItsOwnStringWhateverStringCameBefore) {
    dev_->char_bold = 1;
    Bytes page = defineFontEx(0x0002, 0, 264, 528);
    // Six glyphs of identical size and data. 'A' is drawn in each case, and each of the others is
    // drawn once, as the fresh partner.
    for (uint16_t code : {'A', 'B', 'C', 'D', 'E', 'F'})
        page = page + putCharBitmap('T', 0x09, code, 0, 0, 10, 12, kBitmap);
    ASSERT_EQ(read(page), 1);
    struct Case {
        uint8_t flags;
        BYTE boldMode;
        int32_t dx, dy;  // the widening
        int16_t fresh;   // a glyph not drawn before
    };
    // From one case to the next either the flags or the bold mode changes, never both, so reuse
    // that ignored one of them would show. The last case returns to the settings of the first.
    const Case cases[] = {
        {0x08, 0, 2, 0, 'B'}, {0x08, 1, 5, 10, 'C'}, {0x0C, 1, 5, 10, 'D'},
        {0x0C, 0, 2, 0, 'E'}, {0x08, 0, 2, 0, 'F'},
    };
    for (const Case& c : cases) {
        dev_->char_bold_mode = c.boldMode;
        const size_t before = objects().size();
        // The second glyph's steps are 0, 0, so it stands exactly on the first at (305, 407), and
        // the two objects can be compared whole.
        ASSERT_EQ(read(putStringEx(300, 400, {{5, 7, 'A'}, {0, 0, c.fresh}}, c.flags)), 1);
        const auto list = objects();
        ASSERT_EQ(list.size(), before + 2);
        Bytes kept = list[before], fresh = list[before + 1];
        EXPECT_EQ(kept[2], c.flags);
        EXPECT_EQ(geti32(&kept[8]), 305);
        EXPECT_EQ(geti32(&kept[12]), 407);
        EXPECT_EQ(geti32(&kept[16]) - geti32(&kept[8]), 10 + c.dx);
        EXPECT_EQ(geti32(&kept[20]) - geti32(&kept[12]), 12 + c.dy);
        EXPECT_EQ(u16(kept, 60), 'A');
        EXPECT_EQ(u16(fresh, 60), c.fresh);
        // The code and the entry are each glyph's own; every other byte is the same.
        for (Bytes* o : {&kept, &fresh}) {
            // Offsets 60 and 61 hold the character code, and from 104 to the end lies the address
            // of the glyph's entry.
            std::fill(o->begin() + 60, o->begin() + 62, 0);
            std::fill(o->begin() + 104, o->end(), 0);
        }
        EXPECT_EQ(kept, fresh) << "flags " << int(c.flags) << ", bold mode " << int(c.boldMode);
    }
}

TEST_F(FontRecords, TheOutlineBoxGrowsWithTheResolution) {
    struct Case {
        WORD resolution;
        int32_t growth;
    };
    // Five pixels for each 600 of resolution, but no less than five: 1800 gives 15 and 300 still
    // gives 5.
    for (const Case& c : {Case{600, 5}, Case{1200, 10}, Case{1800, 15}, Case{300, 5}}) {
        dev_->resolution = c.resolution;
        const size_t before = objects().size();
        ASSERT_EQ(read(putCharBitmap('W', 0x01, 'o', 0, 0, 8, 9, kBitmap)), 1);
        const Bytes w = objects()[before];
        // The box size at 96 and 100 comes from the character's own 8 by 9 cell, since this record
        // brings no outline part: 13 by 14 at 600.
        EXPECT_EQ(geti32(&w[96]), 8 + c.growth) << c.resolution;
        EXPECT_EQ(geti32(&w[100]), 9 + c.growth) << c.resolution;
    }
}

TEST_F(FontRecords, ACharacterTurnsWithThePage) {
    rotate(90);
    // The new left edge is the page height less the old bottom, 2000 - 29 = 1971, and the new top
    // is the old left, 10.
    ASSERT_EQ(read(putCharBitmap('W', 0x01, 'r', 10, 20, 8, 9, kBitmap)), 1);
    const Bytes w = objects()[0];
    // (10, 20, 18, 29) on a page 1000 x 2000 turned by 90: (1971, 10, 1980, 18).
    EXPECT_EQ(geti32(&w[8]), 1971);
    EXPECT_EQ(geti32(&w[12]), 10);
    // Offsets 36 and 40 repeat the turned top left corner, so they have to turn together with the
    // rectangle.
    EXPECT_EQ(geti32(&w[36]), 1971);
    EXPECT_EQ(geti32(&w[40]), 10);
}

TEST_F(FontRecords, AGlyphWhoseBitmapExceedsItsRecordFails) {
    Bytes record = putCharBitmap('W', 0x01, 'x', 0, 0, 8, 8, kBitmap);
    // The length is a little-endian 32 bit value below 256, so changing its lowest byte is enough.
    record[52] = 200;  // data length beyond the record
    EXPECT_EQ(read(record), -1);
    Bytes shortRecord = putCharBitmap('S', 0x01, 'x', 0, 0, 8, 8, kBitmap);
    // The true size is 64 + 16 = 80, so again the lowest byte alone makes it 40.
    shortRecord[4] = 40;  // shorter than the character head
    EXPECT_EQ(read(shortRecord), -1);
}

TEST_F(FontRecords, TheOlderRegistrationRecordRegistersItsGlyph) {
    Bytes r = {0x54, 0, 0x01, 0x07};
    // This form has a 28 byte head: 8 bytes of start, four 32 bit values, then the code, the
    // compression and a padding byte. The 8 data bytes follow.
    put32(r, 28 + 8);
    // The data length, the width, the height and a value that is carried over unchanged to offset
    // 56.
    put32(r, 8), put32(r, 6), put32(r, 7), put32(r, 0x1234);
    put16(r, 'k'), r.push_back(2), r.push_back(0);
    r.insert(r.end(), 8, 0xAA);
    ASSERT_EQ(read(defineFontEx(0, 0, 30, 30) + r), 1);
    const Bytes t = objects()[1];
    // The head grows by 84, from 28 to the same 112 bytes that the newer record reaches with 48,
    // so the data starts at 112 for both.
    ASSERT_EQ(t.size(), 28u + 8u + 84u);
    EXPECT_EQ(t[0], 'T');
    EXPECT_EQ(t[3], 0x07);
    EXPECT_EQ(get32(&t[52]), 8u);
    EXPECT_EQ(geti32(&t[44]), 6);
    EXPECT_EQ(get32(&t[56]), 0x1234u);
    EXPECT_EQ(u16(t, 60), 'k');
    EXPECT_EQ(t[62], 2);
    EXPECT_EQ(t[112], 0xAA);
    ASSERT_EQ(dev_->charobj.bitmap_table.in_use, 1);
    const auto* glyph =
        reinterpret_cast<const CACHEDBITMAPOBJ*>(dev_->charobj.bitmap_table.first_in_use);
    EXPECT_EQ(glyph->ref_count, 0u) << "a registration alone is no use";
    EXPECT_EQ(glyph->compressed_size, 8u);
    EXPECT_EQ(glyph->compression, 2);
}

TEST_F(FontRecords, TheOutlinePartGivesTheOutlineLengthAndBox) {
    // Flags 3: a length and a box; the bitmap follows the outline.
    Bytes outline;
    // The length 8 counts only what follows the 16 byte box, which is the two words added last.
    put32(outline, 3), put32(outline, 8);
    for (int32_t v : {-2, -3, 20, 30})
        put32(outline, static_cast<uint32_t>(v));
    put32(outline, 3), put32(outline, 0);  // size count and an empty subpath head part
    Bytes record = putCharBitmap('W', 0x03, 'o', 0, 0, 8, 9, outline + kBitmap);
    // The bitmap lies behind the outline part.
    const uint32_t bitmapAt = static_cast<uint32_t>(64 + outline.size());
    const uint32_t bitmapLength = static_cast<uint32_t>(kBitmap.size());
    std::memcpy(&record[32], &bitmapAt, 4);
    std::memcpy(&record[52], &bitmapLength, 4);
    ASSERT_EQ(read(record), 1);
    const Bytes w = objects()[0];
    EXPECT_EQ(get32(&w[84]), 8u);
    EXPECT_EQ(geti32(&w[88]), -2);
    EXPECT_EQ(geti32(&w[92]), -3);
    EXPECT_EQ(geti32(&w[96]), 20 + 5);
    EXPECT_EQ(geti32(&w[100]), 30 + 5);
    // The outline proper starts behind the flags, the length and the box, 4 + 4 + 16 = 24 bytes
    // after the head.
    EXPECT_EQ(PUTCHARBITMAPV2OBJ_GetOutlineData(w.data()), w.data() + 112 + 24);
    // Without a length the outline runs to the end of the object.
    Bytes bare;
    // Flags 0 promise neither length nor box, so the three words after them are all outline: 16 -
    // 4 = 12 bytes.
    put32(bare, 0), put32(bare, 3), put32(bare, 0), put32(bare, 0);
    ASSERT_EQ(read(putCharBitmap('W', 0x02, 'p', 0, 0, 8, 9, bare)), 1);
    const Bytes p = objects()[1];
    EXPECT_EQ(get32(&p[84]), 16u - 4u);
    // With no box in the record the character's own width is used, and the growth is added to it
    // all the same.
    EXPECT_EQ(geti32(&p[96]), 8 + 5);
}
