// The image and brush record handlers: plain and coded rows, the image colour test, turned
// images and patterns, and records whose sizes exceed their bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/gr/mono/qivs/post/postprocessor/tests/ReaderFixture.h"

using namespace reader;

namespace {

// A StretchBlt record: head, palette, then the data bytes as given (rows, or coded rows).
Bytes image(uint8_t flagsA, uint8_t format, uint8_t flagsB, uint32_t width, uint32_t rows,
            const Bytes& palette, const Bytes& data) {
    Bytes r = {0x20, flagsA, format, flagsB};
    put32(r, static_cast<uint32_t>(56 + palette.size() + data.size()));
    for (int32_t v : {10, 20, 10 + int32_t(width), 20 + int32_t(rows)})
        put32(r, static_cast<uint32_t>(v));
    put32(r, 0), put32(r, 0), put32(r, width), put32(r, rows);
    for (int32_t v : {10, 20, int32_t(width), int32_t(rows)})
        put32(r, static_cast<uint32_t>(v));
    r.insert(r.end(), palette.begin(), palette.end());
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// Coded rows: each row's code behind its length, the whole padded to 4 bytes.
Bytes coded(const std::vector<Bytes>& rowCodes, const Bytes& tail = {}) {
    Bytes code;
    for (const Bytes& row : rowCodes) {
        put32(code, static_cast<uint32_t>(row.size()));
        code.insert(code.end(), row.begin(), row.end());
    }
    Bytes out;
    put32(out, static_cast<uint32_t>(code.size()));
    code.resize((code.size() + 3) & ~size_t(3), 0);
    out.insert(out.end(), code.begin(), code.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

Bytes brush(uint8_t flags, uint8_t size, const Bytes& data) {
    Bytes r = {0x40, flags, size, 1};
    put16(r, static_cast<uint16_t>(data.size()));
    r.insert(r.end(), data.begin(), data.end());
    r.push_back(0), r.push_back(0);
    return r;
}

const Bytes kBlackWhite = {0, 0, 0, 0xFF, 0xFF, 0xFF};

}  // namespace

class ImageRecords : public ReaderFixture {
  protected:
    void SetUp() override {
        ReaderFixture::SetUp();
        dev_->check_page_mono = 1;
    }
};

TEST_F(ImageRecords, APlainImageIsStoredWhole) {
    const Bytes record = image(0, 0x22, 0, 4, 2, {}, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(read(record), 1);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0], record);
}

TEST_F(ImageRecords, ThePaletteDecidesWhetherTheImageIsColour) {
    struct Case {
        const char* name;
        uint8_t format;
        Bytes palette;
        uint8_t color;
    };
    const Case cases[] = {
        {"black and white", 0x00, kBlackWhite, 0},
        {"one red entry", 0x00, {0, 0, 0, 0xFF, 0, 0}, 1},
        {"gray palette", 0x10, {0, 0xFF}, 0},
        {"24 bits", 0x04, {}, 1},
    };
    for (const Case& c : cases) {
        dev_->page_is_color = 0;
        const Bytes rows(c.format == 0x04 ? 12 : 4, 0);
        ASSERT_EQ(read(image(0, c.format, 0, 1, 1, c.palette, rows)), 1) << c.name;
        EXPECT_EQ(dev_->page_is_color, c.color) << c.name;
    }
}

TEST_F(ImageRecords, CodedRowsAreDecodedAsChangesToTheRowAbove) {
    // Row 0: a literal of 4 bytes; row 1: skip 1, a run of 2; row 2: no change.
    const Bytes record = image(0x01, 0x22, 0, 4, 3, {}, coded({{0x03, 1, 2, 3, 4}, {0xA0, 9}, {}}));
    ASSERT_EQ(read(record), 1);
    const auto list = objects();
    ASSERT_EQ(list.size(), 1u);
    const Bytes& object = list[0];
    ASSERT_EQ(object.size(), 68u);
    EXPECT_EQ(get32(&object[4]), 68u);
    EXPECT_EQ(object[1], 0x00) << "the coded flag is cleared";
    EXPECT_EQ(Bytes(object.begin() + 56, object.end()),
              (Bytes{1, 2, 3, 4, 1, 9, 9, 4, 1, 9, 9, 4}));
}

TEST_F(ImageRecords, ExtendedCountsAndTheToneTable) {
    // 40 bytes a row: a literal whose count 7 is extended by 32 (40 bytes).
    Bytes literal = {0x07, 32};
    for (int i = 0; i < 40; ++i)
        literal.push_back(static_cast<uint8_t>(i));
    Bytes tone(256);
    for (int i = 0; i < 256; ++i)
        tone[i] = static_cast<uint8_t>(255 - i);
    ASSERT_EQ(read(image(0x01, 0x22, 0x10, 40, 1, {}, coded({literal}, tone))), 1);
    const Bytes object = objects()[0];
    ASSERT_EQ(object.size(), 56u + 40u + 256u);
    EXPECT_EQ(object[56 + 39], 39);
    EXPECT_EQ(Bytes(object.begin() + 96, object.end()), tone);
}

TEST_F(ImageRecords, BadCodeFailsThePage) {
    struct Case {
        const char* name;
        Bytes record;
    };
    Bytes longRow = image(0x01, 0x22, 0, 4, 1, {}, coded({{0x03, 1, 2, 3, 4}}));
    longRow[56 + 4] = 200;  // the row's code length beyond the data
    const Case cases[] = {
        {"a run beyond the row", image(0x01, 0x22, 0, 4, 1, {}, coded({{0xE0, 3, 7}}))},
        {"a literal beyond the row",
         image(0x01, 0x22, 0, 4, 1, {}, coded({{0x04, 1, 2, 3, 4, 5}}))},
        {"a literal beyond its code", image(0x01, 0x22, 0, 4, 1, {}, coded({{0x03, 1, 2}}))},
        {"fewer rows than the head says",
         image(0x01, 0x22, 0, 4, 2, {}, coded({{0x03, 1, 2, 3, 4}}))},
        {"no rows", image(0x01, 0x22, 0, 4, 0, {}, coded({}))},
        {"a row's code beyond the data", longRow},
        {"plain rows beyond the record", image(0, 0x22, 0, 4, 3, {}, {1, 2, 3, 4})},
        {"a palette beyond the record", image(0, 0x02, 0, 1, 1, {}, {1, 2, 3, 4})},
        {"a coded length beyond the record", image(0x01, 0x22, 0, 4, 1, {}, {200, 0, 0, 0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.record), -1) << c.name;
    EXPECT_TRUE(objects().empty());
}

TEST_F(ImageRecords, AQuarterTurnSwapsWidthAndRows) {
    rotate(90);
    // 3 x 2 pixels of 8 bits: rows of 4 bytes.
    ASSERT_EQ(read(image(0, 0x22, 0, 3, 2, {}, {1, 2, 3, 0, 4, 5, 6, 0})), 1);
    const Bytes object = objects()[0];
    EXPECT_EQ(get32(&object[32]), 2u);
    EXPECT_EQ(get32(&object[36]), 3u);
    EXPECT_EQ(object[1] & 0x04, 0x04);
    EXPECT_EQ(object.size(), 56u + 12u);
    EXPECT_EQ(Bytes(object.begin() + 56, object.end()),
              (Bytes{4, 1, 0, 0, 5, 2, 0, 0, 6, 3, 0, 0}));
    // Destination (10, 20) 3 x 2 on a page 1000 x 2000: (2000 - 22, 10) 2 x 3.
    EXPECT_EQ(geti32(&object[40]), 1978);
    EXPECT_EQ(geti32(&object[44]), 10);
    EXPECT_EQ(geti32(&object[48]), 2);
    EXPECT_EQ(geti32(&object[52]), 3);
}

TEST_F(ImageRecords, ACodedImageIsDecodedBeforeItIsTurned) {
    rotate(180);
    ASSERT_EQ(read(image(0x01, 0x22, 0, 4, 1, {}, coded({{0x03, 1, 2, 3, 4}}))), 1);
    const Bytes object = objects()[0];
    EXPECT_EQ(Bytes(object.begin() + 56, object.end()), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(get32(&object[32]), 4u);
}

TEST_F(ImageRecords, ABrushBecomesTheCurrentBrushAndTurnsWithThePage) {
    const Bytes pattern(32 * 4, 0x5A);  // 32 x 32 bits
    ASSERT_EQ(read(brush(0x80, 32, pattern)), 1);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0].size(), pattern.size() + 8);
    EXPECT_EQ(dev_->idl_brush, ctx_->sdl_head->free - (pattern.size() + 8));
    rotate(270);
    ASSERT_EQ(read(brush(0x80, 32, pattern)), 1);
    ASSERT_EQ(objects().size(), 2u);
    // Every row of 0x5A turned a quarter counter-clockwise: row r is column 31 - r, all ink
    // or none.
    const Bytes turned = objects()[1];
    ASSERT_EQ(turned.size(), pattern.size() + 8);
    for (int r = 0; r < 32; ++r) {
        const BYTE expected = ((0x5A >> (r % 8)) & 1) ? 0xFF : 0x00;
        EXPECT_EQ(Bytes(turned.begin() + 6 + 4 * r, turned.begin() + 10 + 4 * r),
                  Bytes(4, expected))
            << "row " << r;
    }
}

TEST_F(ImageRecords, A24BitBrushOfAnOddSideTurnsWithThePage) {
    // 2 x 2 pixels of 3 bytes, rows of 6 bytes: A B / C D turned a quarter clockwise is C A / D B.
    const Bytes pattern = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    rotate(90);
    ASSERT_EQ(read(brush(0x81, 2, pattern)), 1);
    const Bytes turned = objects()[0];
    EXPECT_EQ(Bytes(turned.begin() + 6, turned.begin() + 18),
              (Bytes{3, 3, 3, 1, 1, 1, 4, 4, 4, 2, 2, 2}));
}

// A 1-bit side of 12 has rows of two bytes, the last half used: each turn moves every bit where
// the turn puts it and reads nothing beyond the pattern.
TEST_F(ImageRecords, A1BitBrushOfASideNotAMultipleOf8TurnsWithThePage) {
    constexpr int kSide = 12, kRow = 2;
    auto bit = [](const BYTE* rows, int x, int y) {
        return (rows[y * kRow + x / 8] >> (7 - x % 8)) & 1;
    };
    Bytes pattern(kSide * kRow, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if ((x * 3 + y * 5 + x * y) % 7 < 3)
                pattern[y * kRow + x / 8] |= BYTE(0x80 >> (x % 8));
    struct Turn {
        int degrees;
        int (*sourceX)(int x, int y);
        int (*sourceY)(int x, int y);
    };
    const Turn turns[] = {
        {90, [](int, int y) { return y; }, [](int x, int) { return kSide - 1 - x; }},
        {180, [](int x, int) { return kSide - 1 - x; }, [](int, int y) { return kSide - 1 - y; }},
        {270, [](int, int y) { return kSide - 1 - y; }, [](int x, int) { return x; }},
    };
    for (const Turn& t : turns) {
        rotate(t.degrees);
        ASSERT_EQ(read(brush(0x80, kSide, pattern)), 1) << t.degrees;
        const Bytes turned = objects().back();
        ASSERT_EQ(turned.size(), pattern.size() + 8);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                ASSERT_EQ(bit(turned.data() + 6, x, y),
                          bit(pattern.data(), t.sourceX(x, y), t.sourceY(x, y)))
                    << t.degrees << " degrees at " << x << ", " << y;
    }
}

TEST_F(ImageRecords, A24BitBrushMakesThePageColourUnlessGray) {
    Bytes gray(16 * 16 * 3, 0x40);
    ASSERT_EQ(read(brush(0x81, 16, gray) + rect(1, 0, 0, 4, 4)), 1);
    EXPECT_EQ(dev_->page_is_color, 0);
    Bytes tinted = gray;
    tinted[100] = 0x41;
    ASSERT_EQ(read(brush(0x81, 16, tinted) + rect(1, 0, 0, 4, 4)), 1);
    EXPECT_EQ(dev_->page_is_color, 1);
}

TEST_F(ImageRecords, APatternLargerThanItsDataFailsThePage) {
    EXPECT_EQ(read(brush(0x81, 16, Bytes(100, 0))), -1);
    EXPECT_TRUE(objects().empty());
}

TEST_F(ImageRecords, AnOddDirectionLeavesThePattern) {
    rotate(45);
    ASSERT_EQ(read(brush(0x80, 32, Bytes(128, 1))), 1);
    const Bytes kept = objects()[0];
    ASSERT_EQ(kept.size(), 128u + 8u);
    EXPECT_EQ(std::count(kept.begin() + 6, kept.begin() + 134, 1), 128);
    EXPECT_NE(log().find("Invalid direction in idlDefineBrush."), std::string::npos);
}

namespace {

// 8-bit gray rows, 1000 pixels each, every byte telling its place.
Bytes grayImage(uint32_t rows) {
    Bytes data(1000u * rows);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13 + i / 1000);
    return image(0, 0x22, 0, 1000, rows, {}, data);
}

// Whether the page list's image object fills a block of its own, from the block's first byte.
bool imageHasItsOwnBlock(const SDLBLOCK* head) {
    for (const SDLBLOCK* b = head; b; b = b->next)
        for (const uint8_t* p = reinterpret_cast<const uint8_t*>(b + 1); p < b->free;
             p += reader::objectLength(p))
            if (p[0] == 0x20)
                return p == reinterpret_cast<const uint8_t*>(b + 1) &&
                       b->free == p + reader::objectLength(p) && b->free == b->end;
    return false;
}

}  // namespace

// An image assembled across writes is stored where it was assembled, in a block of its own,
// once it is a block's size or more; a smaller one joins the block in hand. Either way the
// page list holds the same records in order, and the assembly buffer is gone.
TEST_F(ImageRecords, AnImageCutAcrossWritesIsKeptWhereItWasAssembled) {
    struct Case {
        const char* name;
        uint32_t rows;
        bool ownBlock;
    };
    const Case cases[] = {
        {"a block's size and more", 66, true},
        {"just below a block's size", 65, false},
    };
    for (const Case& c : cases) {
        const Bytes record = grayImage(c.rows);
        const Bytes page = rop(1) + record + rop(2);
        for (size_t cut : {size_t(4 + 30), size_t(4 + 56), page.size() / 2, page.size() - 5}) {
            dl_page_free(dev_, ctx_->sdl_head);
            ctx_->sdl_head = ctx_->sdl_tail = nullptr;
            ASSERT_EQ(drv_dl_sheet_start(dispatch_, ctx_), 1);
            ASSERT_EQ(write(page, 0, cut), 1) << c.name << ", cut " << cut;
            ASSERT_EQ(write(page, cut, page.size()), 1) << c.name << ", cut " << cut;
            EXPECT_EQ(ctx_->spill.start, nullptr) << c.name << ", cut " << cut;
            const std::vector<Bytes> list = objects();
            ASSERT_EQ(list.size(), 3u) << c.name << ", cut " << cut;
            EXPECT_TRUE(list[1] == record) << c.name << ", cut " << cut;
            EXPECT_EQ(list[2], rop(2)) << c.name << ", cut " << cut;
            EXPECT_EQ(imageHasItsOwnBlock(ctx_->sdl_head), c.ownBlock) << c.name << ", cut " << cut;
        }
    }
}

// Beyond the list's memory limit its blocks are files: a large cut image is copied into one.
TEST_F(ImageRecords, ACutImageBeyondTheMemoryLimitGoesToAFileBlock) {
    copy(options_.temp_file_base, "C:\\sdl");
    ctx_->memory_limit = 0;
    const Bytes record = grayImage(100);
    const Bytes page = rop(1) + record;
    ASSERT_EQ(write(page, 0, 60), 1);
    ASSERT_EQ(write(page, 60, page.size()), 1);
    const std::vector<Bytes> list = objects();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[1] == record);
    EXPECT_NE(ctx_->sdl_tail->mapping, nullptr);
}
