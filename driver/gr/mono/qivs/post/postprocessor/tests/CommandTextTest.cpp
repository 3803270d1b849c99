// The text, brush, form and profile commands against the device's byte layouts.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"
#include "platform/testing/Faults.h"

using namespace CommandTesting;

namespace {

// Character-table entries chained as the cache library chains them; the last one is the end.
struct Chain {
    // The links and bitmap pointers point into these two vectors, so neither may be resized once
    // the chain is built, and a copied Chain would still point into the original.
    std::vector<CACHEDBITMAPOBJ> entries;
    std::vector<Bytes> bitmaps;

    // One entry more than there are glyphs: the extra one is the end marker, and the last glyph
    // links to it. Entries start zeroed, so none is registered until a test says so.
    explicit Chain(size_t n) : entries(n + 1), bitmaps(n) {
        for (size_t i = 0; i < n; ++i) {
            entries[i].link.chain_next = &entries[i + 1].link;
        }
    }
    void glyph(size_t i, uint16_t id, WORD width, WORD height, uint8_t fill) {
        // The upper half of the key is there to show that it is not sent; the tests expect only
        // the low 16 bits as the identifier.
        entries[i].key = 0x00070000u | id;
        entries[i].bitmap_width = width;
        entries[i].bitmap_height = height;
        // Rows are rounded up to whole bytes, not to 32 bits: 20 x 10 pixels give 3 * 10 = 30
        // bytes. The padding to wider rows is left to the code under test.
        bitmaps[i].assign((width + 7u) / 8u * height, fill);
        // Assigning may move the buffer, so the pointer is taken again on each call. That lets a
        // test give the same entry a new bitmap.
        entries[i].bitmap = bitmaps[i].data();
        entries[i].bitmap_size = static_cast<DWORD>(bitmaps[i].size());
    }
    CACHEDBITMAPOBJ* first() { return &entries.front(); }
    CACHEDBITMAPOBJ* end() { return &entries.back(); }
};

}  // namespace

TEST_F(CommandTest, DefineFontFlagsAndValues) {
    FONTIDKEY font{};
    font.key.width = 40;
    font.key.height = 50;
    font.device_font_no = 7;
    // The second byte is a sum of parts: style 1 gives 0x20, style 2 gives 0x10, and rotations 90,
    // 180 and 270 give 0x0E, 0x08 and 0x06. So style 3 at 270 is 0x30 + 0x06 = 0x36. A rotation of
    // 45 and the style bits of 0x104 add nothing. A resident font sets 0x01 and is followed by its
    // device number, width and height, 7, 40 and 50.
    struct Case {
        BYTE resident;
        WORD styleFlags;
        WORD rotation;
        Bytes bytes;
    } cases[] = {
        {0, 0, 0, {0x40, 0x00, 0x01, 0x02}},
        {0, 1, 90, {0x40, 0x2E, 0x01, 0x02}},
        {0, 2, 180, {0x40, 0x18, 0x01, 0x02}},
        {0, 3, 270, {0x40, 0x36, 0x01, 0x02}},
        {0, 0x104, 45, {0x40, 0x00, 0x01, 0x02}},
        {1, 0x100, 0, {0x40, 0x01, 0x01, 0x02, 0x00, 0x07, 0x00, 0x28, 0x00, 0x32}},
    };
    for (const Case& c : cases) {
        font.device_font = c.resident;
        font.key.flags = c.styleFlags;
        ASSERT_EQ(PrnSetFont(&ctx, dev.get(), &font, 0x0102, c.rotation), 1);
        // Each call of out() gives only what was written since the one before, so every case is
        // compared with its own bytes alone.
        EXPECT_EQ(out(), c.bytes) << "style " << c.styleFlags << " rotation " << c.rotation;
    }
    EXPECT_EQ(PrnSetFont(&ctx, dev.get(), nullptr, 1, 0), 0);
}

TEST_F(CommandTest, CharacterCodeByteOrder) {
    // Order 1 sends the low byte first and order 0 the high byte first. The exception is a device
    // code whose low byte is zero: 0x4100 goes out as 00 41, the same bytes as 0x0041.
    struct Case {
        BYTE flags;
        WORD code;
        int order;
        Bytes codeBytes;
    } cases[] = {
        {PRN_CHAR_CACHED_ID, 0x0102, 1, {0x02, 0x01}},
        {PRN_CHAR_DEVICE_CODE, 0x4100, 0, {0x00, 0x41}},
        {PRN_CHAR_DEVICE_CODE, 0x4142, 0, {0x41, 0x42}},
        {PRN_CHAR_DEVICE_CODE, 0x0041, 0, {0x00, 0x41}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PrnPutChar(&ctx, dev.get(), c.flags, 10, 20, c.code, c.order), 1);
        const Bytes b = out();
        // The first six bytes are the opcode, the flags and two 16-bit coordinates. What remains
        // is the character code.
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{0x43, c.flags, 0, 10, 0, 20}));
        EXPECT_EQ(Bytes(b.begin() + 6, b.end()), c.codeBytes) << "code " << c.code;
    }
}

TEST_F(CommandTest, RelativePlacementWhenTheDifferencesFit) {
    // The difference sent is the last position minus the new one, so 100 to the right is 1000 -
    // 1100 = -100, or 0x9C. Two-byte jobs have a signed byte for each difference and four-byte
    // jobs a signed 16-bit value. If either difference is out of range, both coordinates go out
    // absolute: at x = 871 the difference is 129, one too many.
    struct Case {
        BYTE width;
        int32_t x, y;
        bool relative;
        Bytes position;
    } cases[] = {
        {CDCCOORD_2BYTE, 1100, 500, true, {0x9C, 0x00}},  // 100 to the right
        {CDCCOORD_2BYTE, 1200, 500, false, {0x04, 0xB0, 0x01, 0xF4}},
        {CDCCOORD_2BYTE, 1128, 373, true, {0x80, 0x7F}},  // -128 and 127 still fit
        {CDCCOORD_2BYTE, 871, 500, false, {0x03, 0x67, 0x01, 0xF4}},
        {CDCCOORD_4BYTE, 33768, 500, true, {0x80, 0x00, 0x00, 0x00}},  // -32768
        {CDCCOORD_4BYTE, 33769, 500, false, {0, 0, 0x83, 0xE9, 0, 0, 0x01, 0xF4}},
        {CDCCOORD_4BYTE, -31767, 500, true, {0x7F, 0xFF, 0x00, 0x00}},  // 32767
    };
    for (const Case& c : cases) {
        dev->coord_width = c.width;
        // PrnCharPosition moves the last position to the target, so each case has to start again
        // from (1000, 500).
        dev->last_char_x = 1000;
        dev->last_char_y = 500;
        BYTE flags = PRN_CHAR_CACHED_ID;
        int32_t px = 0, py = 0;
        PrnCharPosition(dev.get(), c.x, c.y, &flags, &px, &py);
        EXPECT_EQ((flags & PRN_CHAR_RELATIVE) != 0, c.relative) << c.x << ", " << c.y;
        EXPECT_EQ(dev->last_char_x, c.x);
        ASSERT_EQ(PrnPutChar(&ctx, dev.get(), flags, px, py, 1, 1), 1);
        const Bytes b = out();
        // Drops the opcode and flags in front and the two code bytes behind, leaving just the
        // position field, whose size depends on the width and on the relative flag.
        EXPECT_EQ(Bytes(b.begin() + 2, b.end() - 2), c.position) << c.x << ", " << c.y;
    }
    dev->coord_width = CDCCOORD_2BYTE;
    dev->charobj.info.next_absolute = 1;
    // The relative flag is set beforehand and the target is only one pixel away, so only the
    // cache's request can explain the flag being cleared.
    BYTE flags = PRN_CHAR_CACHED_ID | PRN_CHAR_RELATIVE;
    int32_t px = 0, py = 0;
    PrnCharPosition(dev.get(), dev->last_char_x + 1, dev->last_char_y, &flags, &px, &py);
    EXPECT_EQ(flags, PRN_CHAR_CACHED_ID) << "the cache asked for an absolute position";
    EXPECT_EQ(dev->charobj.info.next_absolute, 0) << "and the request is used up";
    // PrnPutChar checks the range itself and does not rely on PrnCharPosition having chosen the
    // flag: 200 is above the 127 a signed byte can hold.
    EXPECT_EQ(PrnPutChar(&ctx, dev.get(), PRN_CHAR_RELATIVE, 200, 0, 1, 1), 0)
        << "a relative move that does not fit is refused";
}

// PrnPutCachedChar has to match the two-call way in its bytes and in the state it leaves behind.
// The bytes of that way serve as the expected value, so a change to the placement rule must be
// made in both.
TEST_F(CommandTest, RegisteredGlyphInOneStepIsPlacedAsByPositionThenPutChar) {
    // From (1000, 500): each target as PrnCharPosition and PrnPutChar send it, at the edges of
    // the relative fields of both widths, and after the cache asked for an absolute position.
    struct Case {
        // The targets sit on both sides of the limits: 1128 gives -128 and still fits, 1129 gives
        // -129 and does not. In (872, 628) y fits with -128 but x is 128, so one coordinate alone
        // forces an absolute position. With INT32_MIN the difference is 2147484648, more than 32
        // signed bits hold, so it must not be computed in that width.
        BYTE width;
        int32_t x, y;
        BYTE absolute;
    } cases[] = {
        {CDCCOORD_2BYTE, 1100, 500, 0},
        {CDCCOORD_2BYTE, 1128, 373, 0},
        {CDCCOORD_2BYTE, 1129, 500, 0},
        {CDCCOORD_2BYTE, 1000, 372, 0},
        {CDCCOORD_2BYTE, 871, 627, 0},
        {CDCCOORD_2BYTE, 872, 628, 0},
        {CDCCOORD_2BYTE, 1001, 500, 1},
        {CDCCOORD_4BYTE, 33768, -32267, 0},
        {CDCCOORD_4BYTE, 33769, 500, 0},
        {CDCCOORD_4BYTE, -31767, 33267, 0},
        {CDCCOORD_4BYTE, -31768, 500, 0},
        {CDCCOORD_4BYTE, 1001, 500, 1},
        {CDCCOORD_4BYTE, INT32_MIN, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        // Both ways change the last position and use up the absolute request, so the same start is
        // restored before each of them.
        auto from = [&] {
            dev->coord_width = c.width;
            dev->last_char_x = 1000;
            dev->last_char_y = 500;
            dev->charobj.info.next_absolute = c.absolute;
        };
        from();
        BYTE flags = PRN_CHAR_CACHED_ID;
        int32_t px = 0, py = 0;
        PrnCharPosition(dev.get(), c.x, c.y, &flags, &px, &py);
        ASSERT_EQ(PrnPutChar(&ctx, dev.get(), flags, px, py, 0x0A0B, 1), 1);
        const Bytes twoSteps = out();
        from();
        ASSERT_EQ(PrnPutCachedChar(&ctx, dev.get(), c.x, c.y, 0x0A0B), 1);
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(hexOf(out()), hexOf(twoSteps)) << c.x << ", " << c.y << " width " << int{c.width};
        EXPECT_EQ(dev->last_char_x, c.x);
        EXPECT_EQ(dev->last_char_y, c.y);
        EXPECT_EQ(dev->charobj.info.next_absolute, 0);
    }
}

TEST_F(CommandTest, RegistrationListUncompressed) {
    dev->charobj.info.regist_mode = CHARINFO_REGIST_UNCOMPRESSED;
    Chain chain(2);
    // Twenty pixels take 3 bytes a row and are sent as 32 pixels, 4 bytes, with a zero byte added.
    // The entry therefore says width 0x20 and size 4 * 10 = 0x28. The second glyph is already 32
    // wide and goes out as it is.
    chain.glyph(0, 0x0102, 20, 10, 0xF0);
    chain.glyph(1, 0x0304, 32, 1, 0xAA);
    ASSERT_EQ(PrnCharCTRLRegist(&ctx, dev.get(), 2, chain.first(), chain.end()), 1);
    const Bytes b = out();
    Bytes expected = {0x00, 0x02, 0x02, 0x01, 0x00, 0x20, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x28};
    for (int row = 0; row < 10; ++row) {
        expected.insert(expected.end(), {0xF0, 0xF0, 0xF0, 0x00});
    }
    expected.insert(expected.end(),
                    {0x04, 0x03, 0x00, 0x20, 0x00, 0x01, 0, 0, 0, 4, 0xAA, 0xAA, 0xAA, 0xAA});
    EXPECT_EQ(b, expected) << hexOf(b) << " (plain padded rows, not coded ones)";

    // The first glyph needs a padded copy, so the failing allocation hits before its rows can be
    // sent. The count is at the head of the list, and a list broken off after it would make the
    // device take later commands for characters, so nothing at all may go out.
    platform::faults::arm("HeapAlloc");
    EXPECT_EQ(PrnCharCTRLRegist(&ctx, dev.get(), 2, chain.first(), chain.end()), 0);
    EXPECT_TRUE(out().empty()) << "no list shorter than its count";
    EXPECT_NE(log().find("ERROR. Error code = 8"), std::string::npos) << log();
    // An armed fault would otherwise stay in force for the code that runs after this.
    platform::faults::disarmAll();
}

// The MMR code of ten rows of 20 ink pixels: horizontal mode with 24 white and 8 black (the
// last byte's spare bits are ink, the rest of the coding width is not), then V0 V0 per row.
const Bytes kTenInkRowsCoded = {0x2A, 0x05, 0xFF, 0xFF, 0xC0};

TEST_F(CommandTest, RegistrationListCodedWithPlaceholder) {
    dev->charobj.info.regist_mode = 3;
    Chain chain(1);
    // The whole bitmap is ink, including the four spare bits in the last byte of each row, which
    // is why the code has 24 ink pixels a row and not 20.
    chain.glyph(0, 0x0102, 20, 10, 0xFF);
    ASSERT_EQ(PrnCharCTRLRegist(&ctx, dev.get(), 1, chain.first(), chain.end()), 1);
    Bytes expected = {0x00, 0x01, 0x02, 0x01, 0x00, 0x20, 0x00, 0x0A, 0, 0, 0, 5};
    expected.insert(expected.end(), kTenInkRowsCoded.begin(), kTenInkRowsCoded.end());
    EXPECT_EQ(out(), expected);
    // Records that the glyph's own code was sent; the placeholder case below leaves it at 0.
    EXPECT_EQ(chain.entries[0].coded_regist, 1);

    // A dotted row codes longer than the 6 bytes the registration allows for 8 x 1 pixels.
    chain.glyph(0, 0x0102, 8, 1, 0x55);
    ASSERT_EQ(PrnCharCTRLRegist(&ctx, dev.get(), 1, chain.first(), chain.end()), 1);
    EXPECT_EQ(out(), (Bytes{0x00, 0x01, 0x02, 0x01, 0x00, 0x20, 0x00, 0x01, 0, 0, 0, 3, 0x26, 0xA0,
                            0xD4}));
    EXPECT_EQ(chain.entries[0].coded_regist, 0) << "the placeholder is no registration";

    // The chain holds one entry, so a count of 2 runs into the end marker before it is used up.
    // The call is refused without output.
    EXPECT_EQ(PrnCharCTRLRegist(&ctx, dev.get(), 2, chain.first(), chain.end()), 0)
        << "a count that is not the number of entries";
    EXPECT_TRUE(out().empty());
}

TEST_F(CommandTest, DeletionListHasOnlyRegisteredCharacters) {
    Chain chain(3);
    chain.glyph(0, 0x0102, 8, 1, 0);
    chain.glyph(1, 0x0203, 8, 1, 0);
    chain.glyph(2, 0x0304, 8, 1, 0);
    // The middle entry stays unregistered: it must be skipped without ending the walk, so that the
    // third is still found.
    chain.entries[0].registered = 1;
    chain.entries[2].registered = 1;
    // The count is that of the registered entries, not of the chain. The output is the count and
    // then each identifier with its low byte first.
    ASSERT_EQ(PrnCharCTRLDelete(&ctx, 2, chain.first(), chain.end()), 1);
    EXPECT_EQ(out(), (Bytes{0x00, 0x02, 0x02, 0x01, 0x04, 0x03}));
    EXPECT_EQ(PrnCharCTRLDelete(&ctx, 3, chain.first(), chain.end()), 0)
        << "the device would read an identifier that is not there";
    EXPECT_TRUE(out().empty());
}

TEST_F(CommandTest, GlyphBitmapForms) {
    Bytes glyph(3 * 10, 0xFF);  // 20 pixels, 10 rows
    dev->charobj.info.regist_mode = 3;
    // Forces an absolute position, so the expected bytes hold 5 and 6 whatever the last position
    // was.
    dev->charobj.info.next_absolute = 1;
    ASSERT_EQ(PrnPutGlyph(&ctx, dev.get(), 5, 6, 20, 10, glyph.data()), 1);
    // A coded glyph sent directly has its width rounded to whole bytes, 24, where a registration
    // rounds to 32. The last four bytes before the code are its length, 5.
    Bytes expected = {0x43, PRN_CHAR_MMR, 0, 5, 0, 6, 0, 24, 0, 10, 0, 0, 0, 5};
    expected.insert(expected.end(), kTenInkRowsCoded.begin(), kTenInkRowsCoded.end());
    EXPECT_EQ(out(), expected);

    // A coarse checkerboard codes longer than its rows (but within the coder's room): plain rows.
    Bytes board(3 * 10);
    for (size_t i = 0; i < board.size(); ++i) {
        // i / 3 is the row, as each row has 3 bytes, so the two patterns alternate from row to row
        // and no row repeats the one above it.
        board[i] = (i / 3) % 2 == 0 ? 0xCC : 0x33;
    }
    Bytes code(11 * 3 * 3);
    // Checks the premise of this case with the coder itself. The unpadded rows take 30 bytes; if
    // the code were shorter, the glyph would go out coded and the plain path would not be reached.
    const int32_t n = bitmap_comp_ex(dev.get(), board.data(), 20, 10,
                                     static_cast<DWORD>(code.size()), code.data());
    ASSERT_GE(n, 30) << "the checkerboard no longer codes longer than its rows";
    ASSERT_EQ(PrnPutGlyph(&ctx, dev.get(), 5, 6, 20, 10, board.data()), 1);
    auto plain = decoded();
    ASSERT_EQ(plain.size(), 1u);
    // The request for an absolute position was used up by the first glyph, and this one is at the
    // same place, so it goes out relative with differences 0 and 0. Plain rows are padded to 32
    // pixels, 4 * 10 = 40 bytes.
    EXPECT_EQ(plain[0].args, (std::vector<int64_t>{PRN_CHAR_RELATIVE, 0, 0, 32, 10}));
    EXPECT_EQ(plain[0].data.size(), 40u);

    dev->charobj.info.regist_mode = CHARINFO_REGIST_UNCOMPRESSED;
    ASSERT_EQ(PrnPutGlyph(&ctx, dev.get(), 5, 6, 20, 10, glyph.data()), 1);
    plain = decoded();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].args, (std::vector<int64_t>{PRN_CHAR_RELATIVE, 0, 0, 32, 10}))
        << "cache mode 2 sends plain rows even where the code is shorter";
}

// A glyph sent with its command answers why it could not be: 8 when the coding buffer cannot
// be had, the padding step's own code, 1 for a failed write.
TEST_F(CommandTest, ADirectGlyphAnswersTheCodeOfItsFailure) {
    Bytes glyph(3 * 10, 0xFF);  // 20 pixels, 10 rows: the padding makes a copy
    CACHEDBITMAPOBJ entry = {};
    entry.bitmap_width = 20;
    entry.bitmap_height = 10;
    entry.bitmap = glyph.data();
    // The entry and this position are reused by all cases; only the mode and the allocation fault
    // change between them.
    const CACHEDCOORD coord = {5, 6, 0, 100, 6};
    struct Case {
        const char* what;
        BYTE mode;
        bool failAllocation;
        DWORD expected;
    };
    // The same fault hits a different allocation in each mode: the coding buffer in mode 3, the
    // padded copy when plain rows are asked for. Both have to answer 8.
    const Case cases[] = {
        {"sent coded", 3, false, 0},
        {"sent plain", CHARINFO_REGIST_UNCOMPRESSED, false, 0},
        {"no coding buffer", 3, true, 8},
        {"no padded copy", CHARINFO_REGIST_UNCOMPRESSED, true, 8},
    };
    for (const Case& c : cases) {
        dev->charobj.info.regist_mode = c.mode;
        if (c.failAllocation)
            platform::faults::arm("HeapAlloc");
        EXPECT_EQ(OutputPutCharDirect(&ctx, dev.get(), &entry, &coord), c.expected) << c.what;
        // Disarmed before the output is looked at, so the fault cannot reach the checks or the
        // next case.
        platform::faults::disarmAll();
        // Success must have written something and a failure nothing, so no half command is left in
        // the stream.
        EXPECT_EQ(out().empty(), c.expected != 0) << c.what;
    }
}

TEST_F(CommandTest, LargeGlyphGoesOutInStrips) {
    // 600 rows of 200 bytes: 120000 bytes, two strips of 300 rows.
    dev->charobj.info.regist_mode = CHARINFO_REGIST_UNCOMPRESSED;
    // Puts the first strip at an absolute position, so the relative ones after it can be told
    // apart.
    dev->charobj.info.next_absolute = 1;
    // 1600 pixels are 200 bytes, already a multiple of 4, so the rows need no padding and a strip
    // of 300 rows is exactly 60000 bytes.
    Bytes glyph(200 * 600, 0x0F);
    ASSERT_EQ(PrnPutGlyph(&ctx, dev.get(), 10, 20, 1600, 600, glyph.data()), 1);
    auto strips = decoded();
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].args, (std::vector<int64_t>{0, 10, 20, 1600, 300}));
    EXPECT_EQ(strips[1].args, (std::vector<int64_t>{0, 10, 320, 1600, 300}))
        << "-300 does not fit a relative byte";
    EXPECT_EQ(strips[1].data.size(), 60000u);
    // The last position is that of the last strip, 20 + 300, not the one the caller gave. The next
    // relative character is measured from there.
    EXPECT_EQ(dev->last_char_y, 320);

    // With four-byte coordinates the relative field has 16 bits, so the same step of -300 now
    // fits.
    wide();
    dev->charobj.info.next_absolute = 1;
    // 601 rows: two strips of 300 and one of the row that remains.
    Bytes longer(200 * 601, 0x0F);
    ASSERT_EQ(PrnPutGlyph(&ctx, dev.get(), 10, 20, 1600, 601, longer.data()), 1);
    strips = decoded();
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[1].args, (std::vector<int64_t>{PRN_CHAR_RELATIVE, 0, -300, 1600, 300}));
    // Each strip is measured from the one before it, not from the first: 320 - 620 is again -300.
    EXPECT_EQ(strips[2].args, (std::vector<int64_t>{PRN_CHAR_RELATIVE, 0, -300, 1600, 1}));
}

TEST_F(CommandTest, BrushCommands) {
    EXPECT_EQ(PrnBrushMemory(0x01, 8), 268u);
    EXPECT_EQ(PrnBrushMemory(0x00, 8), 28u);
    // 32 * 17 / 8 is 68, and with the fixed 12 the result is 80. The smaller brushes above include
    // the same 12: 256 + 12 and 16 + 12.
    EXPECT_EQ(PrnBrushMemory(0x00, 17), 32u * 17u / 8u + 12u);

    const BYTE pattern[3] = {1, 2, 3};
    // The magnification sent is the job's value, with 0 counting as 1, doubled at 1200 dpi: 3
    // becomes 6. At 300 dpi the job's 3 is not applied and 1 is sent.
    struct Case {
        WORD resolution;
        BYTE jobMagnification;
        BYTE sent;
    } cases[] = {{600, 0, 1}, {600, 3, 3}, {1200, 0, 2}, {1200, 3, 6}, {300, 3, 1}};
    for (const Case& c : cases) {
        dev->resolution = c.resolution;
        dev->brush_magnification = c.jobMagnification;
        // Of the type 0x81 only the lowest bit reaches the device, together with 0x04, which the
        // round trip also expects for type 0. The pattern length follows as 16 bits.
        ASSERT_EQ(PrnDefineBrush(&ctx, dev.get(), 0x81, 5, 8, pattern, 3), 1);
        EXPECT_EQ(out(), (Bytes{0x80, 0x05, 5, 8, c.sent, 0x00, 0x03, 1, 2, 3}))
            << c.resolution << " dpi, magnification " << int(c.jobMagnification);
    }
    // One byte more than the largest 16-bit length, 0xFFFF. Cut to 16 bits it would be sent as 0,
    // with the whole pattern behind it.
    std::vector<BYTE> big(0x10000);
    EXPECT_EQ(PrnDefineBrush(&ctx, dev.get(), 0x01, 1, 255, big.data(), 0x10000), 0)
        << "a 16-bit length cannot carry it";
    EXPECT_TRUE(out().empty());

    const BYTE brush[6] = {0x40};
    // Set to something other than null so that the check below can see it being cleared.
    dev->current_brush = brush;
    EXPECT_EQ(PrnBrushControl(&ctx, PRN_BRUSH_SELECT, 4) +
                  PrnBrushControl(&ctx, PRN_BRUSH_RESET, 9) + PrnSetBrushOrg(&ctx, 2, 0) +
                  PrnDefineBrushSolid(&ctx, dev.get()),
              4);
    // A reset sends 0 in place of the number it was given, here 9, and the solid brush is sent as
    // a selection of brush 0.
    EXPECT_EQ(out(),
              (Bytes{0x81, 0x00, 0x04, 0x81, 0x02, 0x00, 0x63, 0x02, 0x00, 0x81, 0x00, 0x00}));
    EXPECT_EQ(dev->current_brush, nullptr);
    // Only the select and reset operations, 0 and 2 in the bytes above, are shown as accepted; 1
    // is refused.
    EXPECT_EQ(PrnBrushControl(&ctx, 1, 0), 0);
}

TEST_F(CommandTest, FormCommands) {
    EXPECT_EQ(PrnDeleteForm(&ctx) + PrnDefineForm(&ctx, 1, 0x01020304) + PrnPaintForm(&ctx, 1), 3);
    // The form number takes 16 bits and the length 32 bits, both with the high byte first.
    EXPECT_EQ(out(), (Bytes{0x91, 0x02, 0x90, 0x00, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04, 0x92, 0x00,
                            0x01}));
    // One more than the 32-bit length field can hold, so it is refused instead of being cut to 0.
    EXPECT_EQ(PrnDefineForm(&ctx, 1, uint64_t{1} << 32), 0);
}

TEST_F(CommandTest, ProfileDownload) {
    // The first four bytes are the profile's size with the high byte first: 0x0B8C is 2956, the
    // number of bytes the loop fills the file up to.
    Bytes file = {0x00, 0x00, 0x0B, 0x8C};
    for (size_t i = 4; i < 2956; ++i) {
        file.push_back(static_cast<uint8_t>(i));
    }
    platform::testing::writeFile(platform::hostPath(L"C:\\profiles\\user.icc"),
                                 std::string(file.begin(), file.end()));
    ASSERT_EQ(PrnDefineProfile(&ctx, 35, "C:\\profiles\\user.icc"), 1);
    const Bytes b = out();
    // Nine bytes come before the profile: the opcode, the 32-bit number 35 and the 32-bit size.
    ASSERT_EQ(b.size(), 9u + 2956u);
    // The size appears twice: high byte first in the command, then low byte first at the start of
    // the profile, where the file had it the other way round. Everything after those four bytes is
    // sent as it was read.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 13),
              (Bytes{0xA0, 0, 0, 0, 35, 0x00, 0x00, 0x0B, 0x8C, 0x8C, 0x0B, 0x00, 0x00}));
    EXPECT_EQ(Bytes(b.begin() + 13, b.end()), Bytes(file.begin() + 4, file.end()));
    const auto d = QivsStream::decodeCommands(b);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.commands[0].args, (std::vector<int64_t>{35, 2956}));

    // The size in the content has to equal the length of the file exactly. One byte too few (8
    // against 7) and one too many (5 against 6) both fail, and so does a size of 2, which would
    // not even cover the size field.
    struct Case {
        const char* what;
        const char* path;
        Bytes content;
    } cases[] = {
        {"no path", nullptr, {}},
        {"no file", "C:\\profiles\\missing.icc", {}},
        {"under four bytes", "C:\\profiles\\a.icc", {0x00, 0x00, 0x0B}},
        {"shorter than its size", "C:\\profiles\\b.icc", {0x00, 0x00, 0x00, 0x08, 1, 2, 3}},
        {"longer than its size", "C:\\profiles\\c.icc", {0x00, 0x00, 0x00, 0x05, 1, 2}},
        {"a size under four", "C:\\profiles\\d.icc", {0x00, 0x00, 0x00, 0x02}},
        {"a size far beyond the file", "C:\\profiles\\e.icc", {0xFF, 0xFF, 0xFF, 0xF0, 1}},
    };
    for (const Case& c : cases) {
        // The first two cases have no content, so no file is written for them, and the null path
        // never reaches strlen.
        if (!c.content.empty()) {
            // Widens byte by byte, which is enough for the plain ASCII paths used here.
            std::wstring wide(c.path, c.path + std::strlen(c.path));
            platform::testing::writeFile(platform::hostPath(wide),
                                         std::string(c.content.begin(), c.content.end()));
        }
        EXPECT_EQ(PrnDefineProfile(&ctx, 33, c.path), 0) << c.what;
        // The file has to be checked before the first byte goes out, since a command already begun
        // could not be taken back.
        EXPECT_TRUE(out().empty()) << c.what;
    }
}
