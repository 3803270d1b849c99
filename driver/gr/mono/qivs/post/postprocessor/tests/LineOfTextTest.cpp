// A line of text as the graphics module records it (a DefineFontEx, one registration record per
// distinct glyph, then the string of glyph codes) read by the real readers and banded: the
// stream holds the font definition, the registration of the glyph used twice, and every glyph
// in every band it touches, read back by the reference decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"

using namespace reader;

namespace {

namespace Op = QivsStream::Op;
using QivsStream::Command;

// The registration record of a glyph (sub-id 'T', its bitmap in the record): w x h at (0, 0).
Bytes registration(uint16_t code, int32_t w, int32_t h, uint8_t row) {
    return putCharBitmap('T', 0x09, code, 0, 0, w, h, Bytes(size_t((w + 7) / 8 * h), row));
}

// A string of glyph codes at (x, y), each glyph advance pixels after the one before.
Bytes string(int32_t x, int32_t y, const std::u16string& text, int16_t advance) {
    Bytes r = {0x55, 0, 0x08, 0};
    put32(r, static_cast<uint32_t>(36 + 6 * text.size()));
    for (int32_t v : {x, y, x + advance * int32_t(text.size()), y + 12, x, y})
        put32(r, static_cast<uint32_t>(v));
    put16(r, static_cast<uint16_t>(text.size())), put16(r, 0);
    for (size_t i = 0; i < text.size(); ++i)
        put16(r, uint16_t(i == 0 ? 0 : advance)), put16(r, 0), put16(r, text[i]);
    return r;
}

class LineOfText : public ReaderFixture {
  protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        dev_->resolution = 600;
    }

    // The page banded in four bands of 100 rows; the commands it wrote.
    std::vector<Command> band() {
        dev_->sdl = ctx_->sdl_head;
        dev_->page_width = 1000;
        dev_->page_height = 400;
        dev_->band_height = 100;
        dev_->band_count = 4;
        dev_->char_budget = 512000;
        dev_->selected_font = -1;
        dev_->object_memory_budget = 614400;
        drv_page_init_gstate(dev_);
        EXPECT_EQ(ge_setdevice(dev_->ge, 0, 0, dev_->page_width, dev_->page_height, 0), 1);
        sc_clip_rect(dev_, dev_->page_width, dev_->page_height);
        EXPECT_EQ(Fflush(ctx_), 0);
        const size_t before = written().size();
        EXPECT_EQ(dobanding(ctx_, dev_), 1) << log();
        EXPECT_EQ(Fflush(ctx_), 0);
        const Bytes all = written();
        const Bytes mine(all.begin() + long(before), all.end());
        const QivsStream::DecodedCommands d = QivsStream::decodeCommands(mine, {2});
        EXPECT_TRUE(d.ok()) << d.error << " at " << d.errorOffset;
        return d.commands;
    }
    Bytes written() const {
        Bytes all;
        for (const auto& w : printer_.writes)
            all.insert(all.end(), w.begin(), w.end());
        return all;
    }
};

// The put-character commands of each band: "c" for a glyph by its code, "b" for a bitmap.
std::vector<std::string> charactersByBand(const std::vector<Command>& commands) {
    std::vector<std::string> bands;
    for (const Command& c : commands) {
        if (c.opcode == Op::kBandStart)
            bands.emplace_back();
        else if (c.opcode == Op::kPutChar && !bands.empty())
            bands.back() += (c.args.at(0) & 0x02) ? "c" : "b";
    }
    return bands;
}

}  // namespace

TEST_F(LineOfText, ReachesTheStreamAsFontRegistrationAndCodesInEveryBandItTouches) {
    // "Hello" on rows 95 to 106: bands 0 and 1.
    const Bytes page = defineFontEx(0x0008, 0, 12, 12) + registration('H', 8, 12, 0x81) +
                       registration('e', 8, 12, 0x7E) + registration('l', 8, 12, 0x18) +
                       registration('o', 8, 12, 0x3C) + string(300, 95, u"Hello", 10);
    ASSERT_EQ(read(page), 1) << log();
    const std::vector<Command> commands = band();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0].opcode, Op::kFontControl);  // 41 02: the band output begins
    // Before the first band: font 1 defined, and 'l' (used twice) registered.
    EXPECT_EQ(commands[1].opcode, Op::kDefineFont);
    EXPECT_EQ(commands[1].args.at(1), 1);
    const Command& regist = commands[2];
    ASSERT_EQ(regist.opcode, Op::kCharControl) << QivsStream::toString(regist);
    ASSERT_EQ(regist.characters.size(), 1u);
    EXPECT_EQ(regist.characters[0].id, 'l');
    EXPECT_EQ(regist.characters[0].height, 12);
    // H, e and o as bitmaps, the two l by code, in both bands the line touches.
    EXPECT_EQ(charactersByBand(commands), (std::vector<std::string>{"bbccb", "bbccb", "", ""}));
}

// A TrueType character the post-processor rasterises, on the right-hand page of a 2-up sheet:
// placed in its cell, it reaches the stream as its glyph drawn at the cell's scale.
TEST_F(LineOfText, ATwoUpTrueTypeCharacterPrintsItsScaledGlyphInItsCell) {
    ASSERT_EQ(read(reader::defineFont(0, 120, "Arial") + reader::putChar('W', 200, 60)), 1)
        << log();
    CACHEDBITMAPOBJ* e = nullptr;
    ASSERT_EQ(GetCharCache(ctx_, dev_, 'W', &e), 0u);
    ASSERT_NE(e, nullptr);
    const int32_t width = e->bitmap_width, height = e->bitmap_height;
    const PLACEMENT cell{500, 0, 5000, 5000};
    ASSERT_EQ(modifyiCDC(ctx_, dev_, ctx_->sdl_head, &cell), 1) << log();
    EXPECT_EQ(e->bitmap_width, (width + 1) / 2) << "scaled with rounding";
    EXPECT_EQ(e->bitmap_height, (height + 1) / 2);
    const int32_t x = 500 + 100 + e->offset_x, y = 30 + e->offset_y;
    ASSERT_GE(y, 0);
    ASSERT_LE(y + e->bitmap_height, 100) << "the first band holds the glyph";
    const int64_t rowBits = 32 * ((e->bitmap_width + 31) / 32), rows = e->bitmap_height;

    std::vector<Command> chars;
    for (const Command& c : band())
        if (c.opcode == Op::kPutChar)
            chars.push_back(c);
    ASSERT_EQ(chars.size(), 1u);
    // Flags, x, y, width field (rows padded to 32 bits), rows: the scaled glyph at its place.
    EXPECT_EQ(chars[0].args, (std::vector<int64_t>{0, x, y, rowBits, rows}))
        << QivsStream::toString(chars[0]);
    EXPECT_EQ(chars[0].data.size(), size_t(rowBits / 8 * rows));
    EXPECT_NE(
        std::count_if(chars[0].data.begin(), chars[0].data.end(), [](uint8_t b) { return b; }), 0)
        << "the glyph is drawn";
}
