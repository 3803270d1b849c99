// Band output of the text records through the band driver: printer-resident faces defined once
// and printed by their codes, cached glyphs sent as bitmaps in every band they touch or by code
// when registered, large glyphs in pieces, relative positions, and the character-bitmap records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/BandingFixture.h"

namespace {

using namespace BandingTesting;

constexpr WORD kDeviceFont = 0x0100;
constexpr WORD kItalic = 0x0001;
constexpr WORD kDoubleByteCodes = 0x0004;

void putPointer(Bytes& b, size_t at, const void* p) {
    std::memcpy(b.data() + at, &p, sizeof p);
}

// A DefineFont object of the page list: head, rotation and font-id entry, a face name.
Bytes defineFont(FONTIDKEY* entry, WORD flags, uint8_t charSet = 0, int16_t extra = 0,
                 WORD rotation = 0) {
    Bytes o(44, 0);
    o[0] = SDL_DEFINEFONT;
    o[2] = charSet;
    std::memcpy(&o[4], &flags, 2);
    const WORD length = static_cast<WORD>(o.size());
    std::memcpy(&o[14], &length, 2);
    std::memcpy(&o[20], &extra, 2);
    std::memcpy(&o[24], &rotation, 2);
    putPointer(o, DEFINEFONT_FONTID_ENTRY, entry);
    std::memcpy(&o[36], "Courier", 7);
    return o;
}

// A DefineFontEx object with its rotation and font-id entry.
Bytes defineFontEx(FONTIDKEY* entry, WORD rotation = 0) {
    Bytes o(48, 0);
    o[0] = SDL_DEFINEFONTEX;
    const WORD length = static_cast<WORD>(o.size());
    std::memcpy(&o[14], &length, 2);
    std::memcpy(&o[32], &rotation, 2);
    putPointer(o, DEFINEFONTEX_FONTID_ENTRY, entry);
    return o;
}

// A PutChar record: its box, placed glyph position and character code.
Bytes putChar(int32_t x0, int32_t y0, int32_t x1, int32_t y1, WORD code, int32_t px = 0,
              int32_t py = 0) {
    Record r;
    r.u8(SDL_PUTCHAR).u8(0).u8(0).u8(0).u32(0).box(x0, y0, x1, y1).i32(px).i32(py).u16(code).u16(0);
    return r.done();
}

// A cached character-bitmap record at (x, y) whose glyph is e.
Bytes putCharBitmap(int32_t x, int32_t y, const CACHEDBITMAPOBJ* e) {
    Bytes o(112, 0);
    o[0] = SDL_PUTCHARBITMAP;
    const DWORD length = 112;
    std::memcpy(&o[4], &length, 4);
    const int32_t box[4] = {x, y, x + e->bitmap_width, y + e->bitmap_height};
    std::memcpy(&o[8], box, sizeof box);
    putPointer(o, 104, e);
    return o;
}

// The commands of one kind in a band.
std::vector<Command> only(const std::vector<Command>& band, uint8_t opcode) {
    std::vector<Command> out;
    for (const Command& c : band)
        if (c.opcode == opcode)
            out.push_back(c);
    return out;
}

class TextBandTest : public BandingTest {
  protected:
    void SetUp() override {
        BandingTest::SetUp();
        dev->char_budget = 512000;
        dev->selected_font = -1;
        dev->charobj.info.process_mode = 2;
        dev->charobj.info.regist_mode = CHARINFO_REGIST_UNCOMPRESSED;
        ASSERT_EQ(CharAndFontCacheInit(&ctx, dev.get()), 1);
    }

    // A printer-resident face of the page's font-id table.
    FONTIDKEY* deviceFace(DWORD id, int16_t number = 7, WORD w = 20, WORD h = 30) {
        auto* e = reinterpret_cast<FONTIDKEY*>(cacheGet(&dev->charobj.font_ids, int32_t(id)));
        e->font_id = id;
        e->device_font = 1;
        e->device_font_no = number;
        e->key.width = w;
        e->key.height = h;
        return e;
    }
    // A DefineFontEx font of the page, with id 1.
    FONTIDKEY* glyphFont() {
        auto* e = reinterpret_cast<FONTIDKEY*>(cacheGet(&dev->charobj.fontex_ids, 1));
        e->font_id = 1;
        return e;
    }
    // A glyph of font 1 used refs times whose rows all hold one byte pattern.
    CACHEDBITMAPOBJ* glyph(WORD code, DWORD refs, WORD w, WORD h, BYTE pattern = 0xFF) {
        bitmaps_.emplace_back(size_t((w + 7) / 8) * h, pattern);
        CACHEDBITMAPOBJ* e = reinterpret_cast<CACHEDBITMAPOBJ*>(
            cacheGet(&dev->charobj.bitmap_table, (code + 1) & 0x3FF));
        e->key = 0x10000u + code;
        e->font = reinterpret_cast<FONTIDKEY*>(dev->charobj.fontex_ids.first_in_use);
        e->ref_count = refs;
        e->kind = 1;
        e->bitmap = bitmaps_.back().data();
        e->bitmap_width = w;
        e->bitmap_height = h;
        e->bitmap_size = DWORD((w + 7) / 8) * h;
        return e;
    }

    std::vector<Bytes> bitmaps_;
};

// ---- printer-resident faces ----

TEST_F(TextBandTest, ADeviceFaceIsDefinedOnceAndItsCharactersGoOutByCode) {
    FONTIDKEY* face = deviceFace(3);
    add(defineFont(face, kDeviceFont));
    add(putChar(100, 150, 120, 180, 'A'));
    add(putChar(100, 350, 120, 380, 'B'));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    const std::string bytes = hexOf(out());
    // Band 1: the definition (resident, font 3, device number 7, 20 x 30), its selection and
    // 'A' (its code 0x4100 goes out as 00 41); band 3: 'B' alone, the font still selected.
    EXPECT_NE(bytes.find("24 00 01 40 01 00 03 00 07 00 14 00 1E 41 00 00 03 "
                         "43 01 00 64 00 96 00 41 25 00 01"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("24 00 03 43 01 00 64 01 5E 00 42 25 00 03"), std::string::npos) << bytes;
    EXPECT_EQ(face->defined, 1);
    EXPECT_EQ(dev->char_bytes_used, FONT_DEFINITION_BYTES);
    EXPECT_EQ(dev->selected_font, 3);
}

TEST_F(TextBandTest, DeviceCodesFollowTheFontsCharacterSetUnlessAlreadyDoubleByte) {
    struct Case {
        const char* what;
        WORD flags;
        uint8_t charSet;
        WORD code;
        const char* sent;  // the code bytes
    } cases[] = {
        {"single-byte set", kDeviceFont, 0, 0x00E9, "00 E9"},
        {"codes already double-byte", kDeviceFont | kDoubleByteCodes, 0, 0x8140, "81 40"},
        {"other sets are Shift-JIS", kDeviceFont, 77, 'A', "00 41"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        add(defineFont(deviceFace(3), c.flags, c.charSet));
        add(putChar(10, 10, 20, 20, c.code));
        ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << c.what;
        const std::string bytes = hexOf(out());
        EXPECT_NE(bytes.find(std::string("43 01 00 0A 00 0A ") + c.sent), std::string::npos)
            << c.what << ": " << bytes;
    }
}

TEST_F(TextBandTest, APageBandedTwiceSendsTheSameDeviceCode) {
    // A form page is banded to count its bytes and again to write them.
    add(defineFont(deviceFace(3), kDeviceFont));
    add(putChar(10, 10, 20, 20, 0x00E9));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const std::string first = hexOf(out());
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const std::string second = hexOf(out());
    EXPECT_NE(first.find("43 01 00 0A 00 0A 00 E9"), std::string::npos) << first;
    EXPECT_NE(second.find("43 01 00 0A 00 0A 00 E9"), std::string::npos) << second;
}

TEST_F(TextBandTest, TheBoxOfAnItalicDeviceCharacterIsWidenedByItsSlant) {
    // 100 rows high: 34 columns more, which bring a character ending 20 left of the page in.
    for (WORD flags : {WORD(kDeviceFont), WORD(kDeviceFont | kItalic)}) {
        TearDown();
        SetUp();
        add(defineFont(deviceFace(3), flags));
        add(putChar(-120, 150, -20, 250, 'A'));
        ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
        const Banded b = band();
        const size_t chars = only(b.bands[1], Op::kPutChar).size();
        EXPECT_EQ(chars, (flags & kItalic) ? 1u : 0u) << "flags " << flags;
    }
}

TEST_F(TextBandTest, TheExtraHeightAndRotationPlaceTheReferencePoint) {
    struct Case {
        WORD rotation;
        int64_t x, y;
    } cases[] = {{0, 100, 155}, {90, 115, 150}, {180, 120, 175}, {270, 105, 180}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        add(defineFont(deviceFace(3), kDeviceFont, 0, 5, c.rotation));
        add(putChar(100, 150, 120, 180, 'A'));
        ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
        const std::vector<Command> chars = only(band().bands[1], Op::kPutChar);
        ASSERT_EQ(chars.size(), 1u) << "rotation " << c.rotation;
        EXPECT_EQ(chars[0].args.at(1), c.x) << "rotation " << c.rotation;
        EXPECT_EQ(chars[0].args.at(2), c.y) << "rotation " << c.rotation;
    }
}

TEST_F(TextBandTest, AFontIsDefinedAtOnceOnlyBelowTheBudgetLessTheReserve) {
    // 481280 is the budget of 512000 less 30720.
    for (DWORD used : {481280u - 2076u - 1u, 481280u - 2076u}) {
        TearDown();
        SetUp();
        FONTIDKEY* old = deviceFace(2);
        old->defined = 1;
        dev->char_bytes_used = used;
        add(defineFont(deviceFace(3), kDeviceFont));
        add(putChar(10, 10, 20, 20, 'A'));
        ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
        const std::string bytes = hexOf(out());
        const bool deleted = bytes.find("41 01 00 02") != std::string::npos;
        EXPECT_EQ(deleted, used + 2076 == 481280) << used << ": " << bytes;
        EXPECT_EQ(old->defined, deleted ? 0 : 1) << used;
    }
}

TEST_F(TextBandTest, AFontRecordAppliesInEveryBandToTheCharactersAfterIt) {
    add(defineFont(deviceFace(3), kDeviceFont));
    add(putChar(10, 10, 20, 20, 'A'));  // band 0, font 3
    add(defineFont(deviceFace(4), kDeviceFont));
    add(putChar(10, 110, 20, 120, 'B'));  // band 1, font 4
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    const std::vector<Command> first = only(b.bands[0], Op::kDefineFont);
    const std::vector<Command> second = only(b.bands[1], Op::kDefineFont);
    ASSERT_EQ(first.size(), 1u) << names(b.bands[0]);
    ASSERT_EQ(second.size(), 1u) << names(b.bands[1]);
    EXPECT_EQ(first[0].args.at(1), 3);
    EXPECT_EQ(second[0].args.at(1), 4);
}

// ---- cached glyphs ----

TEST_F(TextBandTest, ATrueTypeCharacterPrintsItsCachedGlyphAtItsPlacedPosition) {
    auto* font = reinterpret_cast<FONTIDKEY*>(cacheGet(&dev->charobj.font_ids, 5));
    font->font_id = 5;
    bitmaps_.emplace_back(10, BYTE(0xF0));
    auto* e = reinterpret_cast<CACHEDBITMAPOBJ*>(
        cacheGet(&dev->charobj.truetype_table, ('A' + 5) & 0x3FF));
    e->key = (uint64_t{5} << 16) | 'A';  // TrueType glyphs are keyed by font id and code
    e->font = font;
    e->ref_count = 2;
    e->rotation_mode = 1;
    e->bitmap = bitmaps_.back().data();
    e->bitmap_width = 4;
    e->bitmap_height = 10;
    e->bitmap_size = 10;
    add(defineFont(font, 0));
    add(putChar(0, 0, 0, 0, 'A', 40, 30));
    add(putChar(0, 0, 0, 0, 'A', 40, -80));  // wholly above the page
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    const std::vector<Command> chars = only(band().bands[0], Op::kPutChar);
    // Used twice, so registered before the first band and printed by its code.
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].args, (std::vector<int64_t>{2, 40, 30, 'A'}));
    EXPECT_EQ(e->output_count, 1u) << "the one above the page counted in the first pass";
}

TEST_F(TextBandTest, AGlyphUsedOnceIsSentAsBitmapInEveryBandItTouches) {
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 1, 16, 20);
    add(defineFontEx(e->font));
    add(putCharBitmap(40, 90, e));  // rows 90 to 109: bands 0 and 1
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    const Banded b = band();
    const std::vector<Command> top = only(b.bands[0], Op::kPutChar);
    const std::vector<Command> bottom = only(b.bands[1], Op::kPutChar);
    ASSERT_EQ(top.size(), 1u) << names(b.bands[0]);
    ASSERT_EQ(bottom.size(), 1u) << names(b.bands[1]);
    // Flags, x, y, width field, rows: absolute first, then 10 rows on at the band top.
    EXPECT_EQ(top[0].args, (std::vector<int64_t>{0, 40, 90, 32, 10}));
    EXPECT_EQ(bottom[0].args, (std::vector<int64_t>{4, 0, -10, 32, 10}));
    EXPECT_EQ(top[0].data.size(), 40u) << "rows padded to 4 bytes";
    EXPECT_EQ(e->output_count, 1u);
    EXPECT_EQ(e->bitmap, nullptr) << "released after its last use";
}

TEST_F(TextBandTest, ARegisteredGlyphGoesOutByItsCode) {
    dev->charobj.info.regist_mode = 1;  // registered MMR-coded
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 2, 8, 8);
    add(defineFontEx(e->font));
    add(putCharBitmap(40, 10, e));
    add(putCharBitmap(50, 12, e));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    ASSERT_EQ(e->coded_regist, 1);
    const std::string bytes = hexOf(out());
    // 'C' flags 2 absolute (40, 10) then flags 6 relative (-10, -2), code 'A' low byte first.
    EXPECT_NE(bytes.find("24 00 00 43 02 00 28 00 0A 41 00 43 06 F6 FE 41 00 25 00 00"),
              std::string::npos)
        << bytes;
}

TEST_F(TextBandTest, ALargeGlyphGoesOutInPiecesOfAtMost102400Bytes) {
    wide();
    dev->band_height = 1000;
    dev->band_count = 1;
    dev->page_height = 1000;
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 1, 1600, 600);  // 200 bytes a row, 120000 bytes
    add(defineFontEx(e->font));
    add(putCharBitmap(0, 100, e));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    const std::vector<Command> pieces = only(band().bands[0], Op::kPutChar);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].args, (std::vector<int64_t>{0, 0, 100, 1600, 300}));
    EXPECT_EQ(pieces[1].args, (std::vector<int64_t>{4, 0, -300, 1600, 300}));
    EXPECT_EQ(pieces[0].data.size(), 60000u);
}

TEST_F(TextBandTest, AGlyphStartingAboveTheBandIsSentFromItsFirstRowInTheBand) {
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 1, 8, 8);
    for (int row = 0; row < 8; ++row)
        e->bitmap[row] = BYTE(1 << row);  // each row tells its number
    add(defineFontEx(e->font));
    add(putCharBitmap(0, 95, e));  // 5 rows in band 0, 3 in band 1
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    const std::vector<Command> second = only(band().bands[1], Op::kPutChar);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].args.at(4), 3);
    EXPECT_EQ(hexOf(second[0].data), "20 00 00 00 40 00 00 00 80 00 00 00 ");
}

TEST_F(TextBandTest, AGlyphWhoseFirstRowIsTheBandEndSendsNothingThere) {
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 1, 8, 8);
    add(defineFontEx(e->font));
    add(putCharBitmap(0, 100, e));
    dev->band_top = 0;
    dev->band_bottom = 100;
    CACHEDCOORD coord{};
    int visible = 0;
    const int32_t position[2] = {0, 100};
    ASSERT_EQ(GetCoordinateCachedBitmap(&ctx, dev.get(), &coord, e, position, &visible), 1);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(OutputPutCharDirect(&ctx, dev.get(), e, &coord), 0u);
    EXPECT_TRUE(out().empty());
}

TEST_F(TextBandTest, RelativeMovesUseTheirFieldWidthToTheLimit) {
    struct Case {
        BYTE width;
        int32_t dx;
        bool relative;
    } cases[] = {
        {CDCCOORD_4BYTE, -32768, true}, {CDCCOORD_4BYTE, 32767, true},
        {CDCCOORD_4BYTE, 32768, false}, {CDCCOORD_2BYTE, 127, true},
        {CDCCOORD_2BYTE, -129, false},
    };
    for (const Case& c : cases) {
        dev->coord_width = c.width;
        dev->charobj.info.next_absolute = 0;
        dev->last_char_x = 1000;
        dev->last_char_y = 0;
        glyphFont();
        CACHEDBITMAPOBJ e{};
        e.key = 0x10041;
        dev->selected_font = 1;
        const CACHEDCOORD coord{1000 - c.dx, 0, 0, 100, 0};
        ASSERT_EQ(OutputPutChar(&ctx, dev.get(), &e, &coord), 0u);
        const Bytes b = out();
        ASSERT_GE(b.size(), 2u);
        EXPECT_EQ((b[1] & 4) != 0, c.relative) << "dx " << c.dx << " width " << int(c.width);
    }
}

TEST_F(TextBandTest, AGlyphOutsideThePageCountsItsUseInTheFirstPass) {
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 1, 8, 8);
    add(defineFontEx(e->font));
    add(putCharBitmap(0, -50, e));  // wholly above the page
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    EXPECT_EQ(e->output_count, 1u);
}

// An uncached character-bitmap record of an 8 x rows glyph at (x, y) with its rows in its data
// area (coded size rows bytes, not compressed), each row the given byte.
Bytes putCharBitmapUnCache(int32_t x, int32_t y, int32_t rows, BYTE row, BYTE compression = 0,
                           const Bytes& code = {}) {
    const Bytes data = compression ? code : Bytes(size_t(rows), row);
    Bytes o(112 + data.size(), 0);
    o[0] = SDL_PUTCHARBITMAPUNCACHE;
    o[62] = compression;
    const int32_t fields[][2] = {{4, int32_t(o.size())},
                                 {8, x},
                                 {12, y},
                                 {16, x + 8},
                                 {20, y + rows},
                                 {44, 8},
                                 {48, rows},
                                 {52, int32_t(data.size())},
                                 {64, 8},
                                 {68, rows}};
    for (const auto& f : fields)
        std::memcpy(&o[size_t(f[0])], &f[1], 4);
    std::memcpy(o.data() + 112, data.data(), data.size());
    return o;
}

TEST_F(TextBandTest, AnUncachedRecordMakesItsGlyphForItsBandsAlone) {
    add(defineFontEx(glyphFont()));
    add(putCharBitmapUnCache(8, 95, 10, 0x81));  // bands 0 and 1
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    const Banded b = band();
    const std::vector<Command> top = only(b.bands[0], Op::kPutChar);
    const std::vector<Command> bottom = only(b.bands[1], Op::kPutChar);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_EQ(top[0].args, (std::vector<int64_t>{0, 8, 95, 32, 5}));
    EXPECT_EQ(bottom[0].args, (std::vector<int64_t>{4, 0, -5, 32, 5}));
    EXPECT_EQ(hexOf(bottom[0].data).substr(0, 12), "81 00 00 00 ");
    EXPECT_EQ(dev->charobj.fontex_ids.bytes_held, 0u) << "the private glyph is gone";
}

TEST_F(TextBandTest, APageFailingBeforeAnUncachedRecordsLastBandReleasesItsGlyph) {
    FONTIDKEY* font = glyphFont();
    add(defineFontEx(font));
    add(putCharBitmapUnCache(8, 95, 10, 0x81));  // bands 0 and 1
    CACHEDBITMAPOBJ* broken = glyph('B', 1, 8, 8);
    broken->bitmap = nullptr;  // cannot be rendered: fails band 0 after the uncached glyph
    add(putCharBitmap(0, 10, broken));
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    EXPECT_EQ(dev->charobj.fontex_ids.bytes_held, 0u) << "the private glyph went with the page";
}

TEST_F(TextBandTest, AnUncachedCodeThatExpandsPastTheGlyphFailsThePage) {
    add(defineFontEx(glyphFont()));
    // 0x78 0xFF: 280 zero bytes, far more than the 4 bytes of an 8 x 4 glyph.
    add(putCharBitmapUnCache(8, 10, 4, 0, 2, {0x78, 0xFF, 0x0A, 0x41}));
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos) << log();
}

TEST_F(TextBandTest, AnUncachedRecordWhoseBitmapLiesPastItsEndDrawsNothing) {
    add(defineFontEx(glyphFont()));
    Bytes record = putCharBitmapUnCache(8, 10, 4, 0xFF);
    const int32_t rows = 400;  // claims far more rows than the record holds
    std::memcpy(&record[48], &rows, 4);
    add(record);
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    EXPECT_TRUE(only(band().bands[0], Op::kPutChar).empty());
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos) << log();
}

TEST_F(TextBandTest, AGlyphThatCannotBeRenderedFailsThePageWithItsCode) {
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 1, 8, 8);
    e->bitmap = nullptr;  // to be rendered, from a record that brought nothing
    add(defineFontEx(e->font));
    add(putCharBitmap(0, 10, e));
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    EXPECT_NE(log().find("ERROR. Error code = 1"), std::string::npos) << log();
    EXPECT_EQ(e->bitmap, nullptr);
}

// A run of glyphs in one band checks the brush, colour and raster operation once: it must write
// what the glyphs write one by one, whatever brush is current (a pattern is selected again for
// every glyph).
TEST_F(TextBandTest, ARunOfGlyphsWritesWhatTheGlyphsWriteOneByOne) {
    dev->charobj.info.regist_mode = 1;
    dev->resolution = 600;
    glyphFont();
    CACHEDBITMAPOBJ* registered = glyph('A', 3, 8, 8);
    registered->marked = 1;
    registered->coded_regist = 1;
    CACHEDBITMAPOBJ* plain = glyph('B', 1, 8, 8, 0x5A);
    BYTE* plainRows = plain->bitmap;
    const std::vector<CACHEDBITMAPOBJ*> glyphs = {registered, plain, registered, registered};
    std::vector<Bytes> records;
    for (size_t k = 0; k < glyphs.size(); ++k)
        records.push_back(putCharBitmap(int32_t(40 + 30 * k), int32_t(10 + 3 * k), glyphs[k]));
    Bytes patterned(40, 0), solid(8, 0);
    const BYTE patternHead[] = {0x40, 0x80, 16, 1, 32, 0};
    std::copy(std::begin(patternHead), std::end(patternHead), patterned.begin());
    patterned[6] = 0x81;
    const BYTE solidHead[] = {0x40, 0, 1, 1, 3, 0};
    std::copy(std::begin(solidHead), std::end(solidHead), solid.begin());
    struct Case {
        const char* what;
        BYTE* brush;
    } cases[] = {
        {"no brush", nullptr}, {"a solid brush", solid.data()}, {"a pattern", patterned.data()}};
    for (const Case& c : cases) {
        std::vector<BANDINFO> infos(glyphs.size());
        auto start = [&] {
            drv_brush_cache_free(dev.get());
            dev->brush_used = BRUSH_MEMORY_FIRST_FREE;
            dev->brush_next_id = 1;
            dev->current_brush = c.brush;
            dev->pending.dirty = 0;
            dev->sent.brush_id = 0;
            dev->pending.color[4] = 0x40;  // a grey the printer does not hold
            dev->force_color = 1;
            dev->pending.rop = 0x88;  // a raster operation not sent yet
            dev->sent.rop = 0xCC;
            dev->selected_font = -1;
            dev->last_char_x = dev->last_char_y = 0;
            dev->charobj.info.next_absolute = 1;
            dev->band_top = 0;
            dev->band_bottom = 100;
            plain->bitmap = plainRows;
            plain->output_count = 0;
            for (size_t k = 0; k < infos.size(); ++k)
                infos[k] = BANDINFO{-1, 0, 1, 0, records[k].data(), glyphs[k], 0, 0, 0};
        };
        start();
        for (BANDINFO& info : infos)
            ASSERT_EQ(dl_out_putcharbitmap(&ctx, dev.get(), &info), 1) << c.what << log();
        const Bytes oneByOne = out();
        start();
        const std::vector<DWORD> order = {0, 1, 2, 3};
        ASSERT_EQ(dl_out_putcharbitmap_run(&ctx, dev.get(), infos.data(), order.data(),
                                           DWORD(order.size())),
                  1)
            << c.what << log();
        EXPECT_EQ(hexOf(out()), hexOf(oneByOne)) << c.what;
        EXPECT_EQ(plain->output_count, 1u) << c.what;
        EXPECT_EQ(dev->last_char_x, 130) << c.what;
    }
    drv_brush_cache_free(dev.get());
}

// A colour between the glyphs of a band ends their run: the glyphs after it get it first.
TEST_F(TextBandTest, AColourBetweenGlyphsOfABandGoesOutBetweenThem) {
    dev->charobj.info.regist_mode = 1;
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 4, 8, 8);
    add(defineFontEx(e->font));
    add(setColor(1, 10, 10, 10));
    add(putCharBitmap(40, 10, e));
    add(putCharBitmap(50, 10, e));
    add(setColor(1, 90, 90, 90));
    add(putCharBitmap(60, 10, e));
    add(putCharBitmap(70, 10, e));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    const Banded b = band();
    std::string kinds;
    for (const Command& c : b.bands.at(0)) {
        if (c.opcode == Op::kColor)
            kinds += "colour " + std::to_string(c.args.at(1)) + "; ";
        else if (c.opcode == Op::kPutChar)
            kinds += "char; ";
    }
    EXPECT_EQ(kinds, "colour 10; char; char; colour 90; char; char; ") << names(b.bands[0]);
}

// In a run the clip goes out before the first glyph inside it, once: a glyph outside it before
// that sends nothing, the glyphs after it print under the clip sent.
TEST_F(TextBandTest, ARunOfGlyphsSendsTheClipBeforeItsFirstGlyphInsideIt) {
    dev->charobj.info.regist_mode = 1;
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 4, 8, 8);
    add(defineFontEx(e->font));
    add(rectRecord(5, 0, 0, 500, 20));  // a clip over rows 0 to 20
    add(putCharBitmap(40, 50, e));      // below the clip
    add(putCharBitmap(50, 10, e));
    add(putCharBitmap(60, 60, e));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1) << log();
    const Banded b = band();
    std::vector<uint8_t> kinds;
    for (const Command& c : b.bands.at(0))
        kinds.push_back(c.opcode);
    EXPECT_EQ(kinds, (std::vector<uint8_t>{Op::kDefineObject, Op::kDrawObject, Op::kPutChar,
                                           Op::kPutChar}))
        << names(b.bands[0]);
    const std::vector<Command> chars = only(b.bands[0], Op::kPutChar);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].args, (std::vector<int64_t>{2, 50, 10, 'A'}));
}

TEST_F(TextBandTest, AGlyphWhoseLengthLeavesTheBlockFailsThePageAfterTheGlyphsBeforeIt) {
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 3, 8, 8);
    add(defineFontEx(e->font));
    add(putCharBitmap(0, 10, e));
    add(putCharBitmap(0, -50, e));  // wholly above the page: counted in the first pass
    Bytes past = putCharBitmap(0, -60, e);
    const DWORD beyond = 1u << 20;
    std::memcpy(&past[4], &beyond, 4);
    add(past);
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    EXPECT_NE(log().find("TRUE EXCEPTION"), std::string::npos) << log();
    // The glyphs before it and the failing one itself were banded.
    EXPECT_EQ(e->output_count, 2u);
    EXPECT_EQ(dev->band_infos, nullptr);
}

TEST_F(TextBandTest, ACharacterBitmapWithoutItsFontFailsThePage) {
    glyphFont();
    CACHEDBITMAPOBJ* e = glyph('A', 1, 8, 8);
    add(putCharBitmap(0, 10, e));
    EXPECT_EQ(dobanding(&ctx, dev.get()), 0);
    EXPECT_NE(log().find("NULL EXCEPTION"), std::string::npos) << log();
}

}  // namespace
