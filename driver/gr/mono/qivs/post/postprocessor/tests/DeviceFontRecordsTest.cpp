// The device-font records below character mode 3 and their conversions from mode 3 on.
#include <gtest/gtest.h>

#include <string>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/FontCacheDoubles.h"

using namespace reader;

namespace {

// Builds one string record: 36 fixed bytes, then the advance and the UTF-16 units as 16-bit
// values. The box is a nominal 100 by 10 at the text position.
Bytes putString(int32_t x, int32_t y, const std::u16string& text, int16_t advance) {
    Bytes r = {0x52, 0, 0, 0};
    Bytes body;
    put16(body, static_cast<uint16_t>(advance));
    for (char16_t c : text)
        put16(body, c);
    // Pads the body to a multiple of 4 before its size goes into the record: "AB" needs 2 + 4 = 6
    // bytes, becomes 8, and the record is 44 long.
    body.resize((body.size() + 3) & ~size_t(3), 0);
    put32(r, static_cast<uint32_t>(36 + body.size()));
    for (int32_t v : {x, y, x + 100, y + 10, x, y})
        put32(r, static_cast<uint32_t>(v));
    put16(r, static_cast<uint16_t>(text.size())), put16(r, 0);
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

uint16_t u16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

// Runs records through the reader with device fonts enabled and compares the objects it leaves in
// the display list. The font cache behind it is a double whose translations and device fonts the
// tests fill in; it is global, so it is emptied before and after each test.
class DeviceFontRecords : public ReaderFixture {
  protected:
    // Takes the length from the key instead of looking for a terminator in the entry's name.
    static std::string faceOf(const FONTIDKEY* entry) {
        return std::string(reinterpret_cast<const char*>(entry->face_name), entry->key.name_length);
    }
    void SetUp() override {
        // The base fixture goes first, because the lines below write to its device state.
        ReaderFixture::SetUp();
        PostDoubles::resetFontCache();
        dev_->resolution = 600;
        dev_->char_device_fonts = 1;
    }
    void TearDown() override {
        PostDoubles::resetFontCache();
        ReaderFixture::TearDown();
    }
};

TEST_F(DeviceFontRecords, ASpaceInAVeryLargeFontBecomesAComment) {
    // The em of 900 is what makes the font very large here. One string record is split into an
    // object per character, so font, A, space and B give four objects.
    ASSERT_EQ(read(defineFont(0, 900, "Courier") + putString(100, 200, u"A B", 500)), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1][0], 0x51);
    // The space leaves a bare 4-byte comment in its place in the list and no character object.
    EXPECT_EQ(list[2], (Bytes{0x70, 0, 4, 0}));
    EXPECT_EQ(list[3][0], 0x51);
    EXPECT_EQ(get32(&list[3][32]), uint32_t('B'));
    // Each character advances by 500 along the text; each is placed by its glyph.
    CACHEDBITMAPOBJ *a = nullptr, *b = nullptr;
    // The glyph offsets and widths are read back from the cache, so the expected positions hold
    // for whatever glyph was rasterised.
    ASSERT_EQ(GetCharCache(ctx_, dev_, 'A', &a), 0u);
    ASSERT_EQ(GetCharCache(ctx_, dev_, 'B', &b), 0u);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(geti32(&list[1][24]), 100 + a->offset_x);
    // B is the third character: 100 + 2 * 500 = 1100. The space still takes its advance although
    // it draws nothing.
    EXPECT_EQ(geti32(&list[3][24]), 1100 + b->offset_x);
    EXPECT_EQ(geti32(&list[3][16]), 1100 + b->offset_x + b->bitmap_width);
}

// With the snapping switch on, a text colour one level off gray becomes gray before its
// characters; a colour further off, a pen colour, or the switch off leave it.
TEST_F(DeviceFontRecords, NearGrayTextColoursAreSnappedWhileTheSwitchIsOn) {
    struct Case {
        BYTE snap;
        Bytes color, expected;
    };
    // These channels are as close to gray as those of the first case; the record differs by being
    // a pen colour, and so must pass unchanged.
    const Bytes pen = {0x30, 8, 0x11, 0, 128, 128, 127, 0};
    // Snapping needs all three channels within one level of each other: 127, 128, 128 becomes 128
    // throughout, while 10, 11, 12 spans two levels and stays.
    const Case cases[] = {
        {1, rgbColor(128, 128, 127), rgbColor(128, 128, 128)},
        {1, rgbColor(127, 128, 128), rgbColor(128, 128, 128)},
        {1, rgbColor(128, 129, 128), rgbColor(128, 128, 128)},
        {1, rgbColor(10, 11, 12), rgbColor(10, 11, 12)},
        {1, rgbColor(128, 128, 126), rgbColor(128, 128, 126)},
        {1, pen, pen},
        {0, rgbColor(128, 128, 127), rgbColor(128, 128, 127)},
    };
    for (const Case& c : cases) {
        dev_->gray_snap = c.snap;
        // Objects pile up over the reads of one test, so the count before the read is the index of
        // this case's colour.
        const size_t before = objects().size();
        ASSERT_EQ(read(c.color + defineFont(0, 100, "Courier") + putChar('A', 100, 200)), 1);
        EXPECT_EQ(objects()[before], c.expected)
            << "snap " << int(c.snap) << " colour " << int(c.color[4]) << "," << int(c.color[5])
            << "," << int(c.color[6]);
    }
}

TEST_F(DeviceFontRecords, AFaceWithoutTranslationKeepsItsNameAndNoDeviceFont) {
    // The flag 0x0100 is set on input although the font cache knows no translation for this face,
    // so the reader has to clear it.
    ASSERT_EQ(read(defineFont(0x0008 | 0x0100, 600, "Gothic Sample")), 1);
    const Bytes font = objects()[0];
    // 24 fixed bytes, the 13 letters of the name with their terminator, and 12 bytes for the font
    // entry make 50, the same size the record holds at offset 14.
    ASSERT_EQ(font.size(), 24u + 14u + 12u);
    EXPECT_EQ(u16(font, 4) & 0x0100, 0);
    EXPECT_EQ(u16(font, 14), font.size());
    EXPECT_EQ(u16(font, 20), 0) << "a negative internal leading is raised to 0";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&font[36])), "Gothic Sample");
    const FONTIDKEY* entry = FontObjectEntry(font.data(), DEFINEFONT_FONTID_ENTRY);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(faceOf(entry), "Gothic Sample");
    EXPECT_EQ(entry->device_font_no, 0);
    EXPECT_EQ(entry->device_font, 0);
    EXPECT_EQ(entry->font_id, 1u);
    // Faces that get no device font are counted apart from those that do, which add to
    // device_font_count.
    EXPECT_EQ(dev_->other_font_count, 1);
}

TEST_F(DeviceFontRecords, ATranslatedFaceTakesThePrintersFont) {
    PostDoubles::fontCache().translations["Arial"] = "Helvetica";
    PostDoubles::fontCache().deviceFonts["Helvetica"] = 17;
    ASSERT_EQ(read(defineFont(0x0008, 100, "Arial", true)), 1);
    const Bytes font = objects()[0];
    // The reader adds 0x0100 to the 0x0008 passed in once it has found a printer font.
    EXPECT_EQ(u16(font, 4), 0x0108) << "device font selected, the name narrowed";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&font[36])), "Arial");
    const FONTIDKEY* entry = FontObjectEntry(font.data(), DEFINEFONT_FONTID_ENTRY);
    ASSERT_NE(entry, nullptr);
    // Two names are kept: the record still says Arial, as the document asked, while the entry is
    // keyed by the printer's Helvetica and carries its number 17.
    EXPECT_EQ(faceOf(entry), "Helvetica");
    EXPECT_EQ(entry->device_font_no, 17);
    EXPECT_EQ(entry->device_font, 1);
    EXPECT_EQ(dev_->device_font_count, 1);
}

TEST_F(DeviceFontRecords, FontsThatMayNotUseADeviceFont) {
    PostDoubles::fontCache().translations["Arial"] = "Helvetica";
    PostDoubles::fontCache().deviceFonts["Helvetica"] = 17;
    struct Case {
        const char* name;
        uint16_t flags, em;
    };
    // Each case has one reason to stay off device fonts: a single flag bit, or an em of 513, one
    // above the limit. Despite the translation for Arial the entry must keep that name and 0x0100
    // must stay clear.
    for (const Case& c :
         {Case{"simulated bold", 0x0002, 100}, Case{"glyph indexes", 0x0010, 100},
          Case{"outline", 0x0200, 100}, Case{"never", 0x0400, 100}, Case{"em above 512", 0, 513}}) {
        PostDoubles::resetFontCache();
        PostDoubles::fontCache().translations["Arial"] = "Helvetica";
        const size_t before = objects().size();
        ASSERT_EQ(read(defineFont(c.flags, c.em, "Arial")), 1) << c.name;
        EXPECT_EQ(u16(objects()[before], 4) & 0x0100, 0) << c.name;
        const FONTIDKEY* entry = FontObjectEntry(objects()[before].data(), DEFINEFONT_FONTID_ENTRY);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(faceOf(entry), "Arial") << c.name;
    }
}

TEST_F(DeviceFontRecords, FromMode3DefineFontAndPutCharAreConverted) {
    // From this mode on the older records are rewritten: the font becomes a 0x56 object and the
    // character a 'W' 'W' object, each with its own layout.
    dev_->char_mode = 3;
    ASSERT_EQ(read(defineFont(0x0008, 40, "Courier") + putChar('Z', 50, 60)), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 2u);
    const Bytes& font = list[0];
    EXPECT_EQ(font[0], 0x56);
    EXPECT_EQ(font[1], 128);
    EXPECT_EQ(font[2], 0x31);
    // The fixed part, "Courier" with its terminator, and 20 bytes for the entry. The larger entry
    // moves the name to offset 24 + 20 = 44, against 36 below mode 3.
    EXPECT_EQ(font.size(), 24u + 8u + 20u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&font[44])), "Courier");
    // The entry sits elsewhere in the converted font, so it must be fetched with the DEFINEFONTEX
    // selector.
    ASSERT_NE(FontObjectEntry(font.data(), DEFINEFONTEX_FONTID_ENTRY), nullptr);
    EXPECT_EQ(FontObjectEntry(font.data(), DEFINEFONTEX_FONTID_ENTRY)->font_id, 1u);
    const Bytes& w = list[1];
    ASSERT_EQ(w.size(), 36u + 80u);
    EXPECT_EQ(w[0], 'W');
    EXPECT_EQ(w[1], 'W');
    EXPECT_EQ(w[2], 0x0A);
    EXPECT_EQ(u16(w, 60), 'Z');
    // The box of the 10 x 10 rectangle, widened by 5 at 600 dpi, is the glyph and cell size.
    EXPECT_EQ(geti32(&w[44]), 15);
    EXPECT_EQ(geti32(&w[64]), 15);
    EXPECT_EQ(geti32(&w[8]), 50);
    // Left edge 50 plus the widened size: 10 + 5 = 15 gives 65.
    EXPECT_EQ(geti32(&w[16]), 65);
    EXPECT_EQ(geti32(&w[72]), 40);
}

TEST_F(DeviceFontRecords, FromMode3APutStringFailsThePage) {
    dev_->char_mode = 3;
    // Unlike the font and the single character, a string record has no conversion in this mode.
    // The read returns -1 and the log names the routine that refused it.
    EXPECT_EQ(read(defineFont(0, 40, "Courier") + putString(0, 0, u"AB", 10)), -1);
    EXPECT_NE(log().find("idlPutString"), std::string::npos);
}

TEST_F(DeviceFontRecords, CodeZeroBecomesASpace) {
    // The same code 0 is sent under two fonts. The second has flag 0x2000, which keeps the code as
    // it is; without the flag it is stored as 0x20.
    ASSERT_EQ(read(defineFont(0, 40, "Courier") + putChar(0, 1, 2) + defineFont(0x2000, 40, "X") +
                   putChar(0, 1, 2)),
              1);
    const auto list = objects();
    EXPECT_EQ(get32(&list[1][32]), 0x20u);
    EXPECT_EQ(get32(&list[3][32]), 0u);
}

TEST_F(DeviceFontRecords, ASymbolFaceMarksItsCharacters) {
    // The flags are 0 as in the plain Courier tests, so it is the face name that brings bit 0x40
    // into the character's third byte.
    ASSERT_EQ(read(defineFont(0, 40, "Symbol") + putChar('a', 0, 0)), 1);
    EXPECT_EQ(objects()[1][2] & 0x40, 0x40);
}

TEST_F(DeviceFontRecords, TheTrueTypeCacheRefusalFailsTheCharacter) {
    // Without its table the TrueType cache cannot look the character up.
    cacheEnd(dev_, ctx_, &dev_->charobj.truetype_table);
    EXPECT_EQ(read(defineFont(0, 40, "Courier") + putChar('a', 0, 0)), -1);
    EXPECT_NE(log().find("ERROR. Error code = 1"), std::string::npos);
}

// Needs no device state, so it runs outside the fixture.
TEST(DeviceFontCodes, CodesThatSurviveTheCodePage) {
    EXPECT_TRUE(EnablePutCharCodeForDeviceFont('A'));
    EXPECT_FALSE(EnablePutCharCodeForDeviceFont(0xFFFF));
    EXPECT_TRUE(idl_char_representable(L'z'));
}

// A TrueType character the post-processor rasterises keeps the placement the cache gives it,
// turned with the page: its box is its glyph's bitmap, its position the box's top-left.
TEST_F(DeviceFontRecords, ARasterisedCharacterIsPlacedByItsGlyphOnEveryTurn) {
    // With device fonts off, the character takes the path that rasterises it.
    dev_->char_device_fonts = 0;
    for (int32_t rotation : {0, 90, 180, 270}) {
        rotate(rotation);
        // Each turn uses another letter, A to D, so a glyph cached for an earlier turn cannot
        // stand in for this one.
        const uint16_t code = uint16_t('A' + rotation / 90);
        ASSERT_EQ(read(defineFont(0, 80, "Arial") + putChar(code, 100, 200)), 1) << log();
        // The display list keeps the objects of earlier turns; the last 0x51 is the one just read.
        const Bytes object = withId(objects(), 0x51).back();
        CACHEDBITMAPOBJ* e = nullptr;
        ASSERT_EQ(GetCharCache(ctx_, dev_, code, &e), 0u);
        ASSERT_NE(e, nullptr);
        // Where the cache places the character at the page's own orientation, then turned.
        const bool quarter = e->rotation == 90 || e->rotation == 270;
        int32_t box[4] = {100 + e->offset_x, 200 + e->offset_y, 0, 0};
        box[2] = box[0] + (quarter ? e->bitmap_height : e->bitmap_width);
        box[3] = box[1] + (quarter ? e->bitmap_width : e->bitmap_height);
        // Turns the box in place within the unrotated page size, so the checks below compare with
        // final page coordinates.
        idl_rotate_rect(rotation, dev_->src_width, dev_->src_height, box);
        const std::string what = "page turned by " + std::to_string(rotation);
        EXPECT_EQ(geti32(object.data() + 8), box[0]) << what;
        EXPECT_EQ(geti32(object.data() + 12), box[1]) << what;
        EXPECT_EQ(geti32(object.data() + 16), box[2]) << what;
        EXPECT_EQ(geti32(object.data() + 20), box[3]) << what;
        // The position must follow the turned box's top-left and not the turned text origin, which
        // can land on another corner.
        EXPECT_EQ(geti32(object.data() + 24), box[0]) << what;
        EXPECT_EQ(geti32(object.data() + 28), box[1]) << what;
    }
}
