// A TrueType character the post-processor rasterises, read by the real readers on the second
// page of a 2-up sheet, placed in its cell and banded: the stream carries its glyph at the
// scaled size where the cell puts it, read back by the reference decoder.
#include <gtest/gtest.h>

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
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/FontCacheDoubles.h"

using namespace reader;

namespace {

namespace Op = QivsStream::Op;
using QivsStream::Command;

Bytes defineFont(uint16_t em) {
    Bytes r = {0x50, 0, 0, 0};
    const std::string name = "Arial";
    put16(r, 0), put16(r, 400), put16(r, 0), put16(r, em), put16(r, em);
    put16(r, static_cast<uint16_t>(24 + name.size() + 1));
    put32(r, 0);
    put16(r, 0), put16(r, 0);
    r.insert(r.end(), name.begin(), name.end());
    r.push_back(0);
    return r;
}

Bytes putChar(uint16_t code, int32_t x, int32_t y) {
    Bytes r = {0x51, 0, 0, 0};
    put32(r, 36);
    for (int32_t v : {x, y, x + 10, y + 10, x, y})
        put32(r, static_cast<uint32_t>(v));
    put16(r, code), put16(r, 0);
    return r;
}

class TwoUpTrueType : public ReaderFixture {
  protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        PostDoubles::resetFontCache();
        dev_->resolution = 600;
    }
    void TearDown() override {
        PostDoubles::resetFontCache();
        ReaderFixture::TearDown();
    }
    // The page banded in one band of 400 rows; the commands it wrote.
    std::vector<Command> band() {
        dev_->sdl = ctx_->sdl_head;
        dev_->page_width = 1000;
        dev_->page_height = 400;
        dev_->band_height = 400;
        dev_->band_count = 1;
        dev_->char_budget = 512000;
        dev_->selected_font = -1;
        dev_->object_memory_budget = 614400;
        drv_page_init_gstate(dev_);
        EXPECT_EQ(ge_setdevice(dev_->ge, 0, 0, dev_->page_width, dev_->page_height, 0), 1);
        sc_clip_rect(dev_, dev_->page_width, dev_->page_height);
        EXPECT_EQ(Fflush(ctx_), 0);
        size_t before = 0;
        for (const auto& w : printer_.writes)
            before += w.size();
        EXPECT_EQ(dobanding(ctx_, dev_), 1) << log();
        EXPECT_EQ(Fflush(ctx_), 0);
        Bytes all;
        for (const auto& w : printer_.writes)
            all.insert(all.end(), w.begin(), w.end());
        const Bytes mine(all.begin() + long(before), all.end());
        const QivsStream::DecodedCommands d = QivsStream::decodeCommands(mine, {2});
        EXPECT_TRUE(d.ok()) << d.error << " at " << d.errorOffset;
        return d.commands;
    }
};

}  // namespace

TEST_F(TwoUpTrueType, TheCharacterPrintsItsScaledGlyphInItsCell) {
    ASSERT_EQ(read(defineFont(120) + putChar('W', 200, 300)), 1) << log();
    CACHEDBITMAPOBJ* e = nullptr;
    ASSERT_EQ(GetCharCache(ctx_, dev_, 'W', &e), 0u);
    ASSERT_NE(e, nullptr);
    const int32_t width = e->bitmap_width, height = e->bitmap_height;
    // The right-hand cell of the sheet at half size.
    const PLACEMENT cell{500, 20, 5000, 5000};
    ASSERT_EQ(modifyiCDC(ctx_, dev_, ctx_->sdl_head, &cell), 1) << log();
    EXPECT_EQ(e->bitmap_width, (width + 1) / 2);
    EXPECT_EQ(e->bitmap_height, (height + 1) / 2);
    const int32_t x = 500 + 100 + e->offset_x, y = 20 + 150 + e->offset_y;
    ASSERT_GE(y, 0);
    ASSERT_LT(y + e->bitmap_height, 400) << "on the page";

    const std::vector<Command> commands = band();
    std::vector<Command> chars;
    for (const Command& c : commands)
        if (c.opcode == Op::kPutChar)
            chars.push_back(c);
    ASSERT_EQ(chars.size(), 1u);
    // Flags, x, y, width field (rows padded to 32 bits), rows: the scaled glyph at its place.
    const std::vector<int64_t> expected = {0, x, y, 32 * ((e->bitmap_width + 31) / 32),
                                           e->bitmap_height};
    EXPECT_EQ(chars[0].args, expected) << QivsStream::toString(chars[0]);
    EXPECT_EQ(chars[0].data.size(), size_t(4 * ((e->bitmap_width + 31) / 32) * e->bitmap_height));
    bool ink = false;
    for (uint8_t b : chars[0].data)
        ink = ink || b != 0;
    EXPECT_TRUE(ink) << "the glyph is drawn";
}
