// The records every watermark shares: colours thinned toward white, the opening and closing
// sequences with and without the two-colour flag, the form list's share, the line attributes,
// the document-to-device mapping of boxes and path points, and the comparison of watermark
// blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/tests/WatermarkFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Calls the functions that add a watermark's control records and compares the page list, and the
// form list where one is open, with literal bytes. An opening call adds the raster operation,
// brush, colour and clip, and the settings decide their values, order and list. The remaining
// tests need no list: they turn boxes and path points from document to device coordinates in
// place, and compare two watermark blocks. Records accumulate within a test, so expected positions
// count from the start of the list.
class WatermarkRecords : public WatermarkFixture {};

// The result is (component * thickness + 255 * (scale - thickness)) / scale, rounded down, with a
// scale of 100 or 255. For 100 at 128 of 255 that is (12800 + 32385) / 255 = 177. Thickness 0
// gives white and full thickness leaves the colour as it is.
TEST_F(WatermarkRecords, SetColorThinsEachComponentTowardWhite) {
    struct Case {
        BYTE r, g, b, thickness;
        int scale;
        Bytes expected;
    };
    const Case cases[] = {
        {255, 0, 0, 100, WMK_SCALE_PERCENT, {0x30, 8, 0x41, 0, 255, 0, 0, 0}},
        {255, 0, 0, 0, WMK_SCALE_PERCENT, {0x30, 8, 0x41, 0, 255, 255, 255, 0}},
        {255, 0, 0, 50, WMK_SCALE_PERCENT, {0x30, 8, 0x41, 0, 255, 127, 127, 0}},
        {10, 20, 30, 255, WMK_SCALE_BYTE, {0x30, 8, 0x41, 0, 10, 20, 30, 0}},
        {10, 20, 30, 0, WMK_SCALE_BYTE, {0x30, 8, 0x41, 0, 255, 255, 255, 0}},
        {0, 100, 200, 128, WMK_SCALE_BYTE, {0x30, 8, 0x41, 0, 127, 177, 227, 0}},
    };
    for (const Case& c : cases) {
        const size_t before = records().size();
        ASSERT_EQ(QWMK_AddSetColor(ctx_, dev_, c.r, c.g, c.b, c.thickness, c.scale), 1);
        EXPECT_EQ(hex(records().back()), hex(c.expected))
            << "colour " << int(c.r) << "," << int(c.g) << "," << int(c.b) << " thickness "
            << int(c.thickness) << " scale " << c.scale;
        // One call adds one record, whatever the colour.
        EXPECT_EQ(records().size(), before + 1);
    }
    EXPECT_EQ(dev_->sdl_count, 6u);
}

// In one colour the clip comes last. With two colours it moves ahead of the colour record, which
// is then enclosed by a pair of 0x62 records.
TEST_F(WatermarkRecords, OpeningSequenceOrdersWithAndWithoutTwoColours) {
    // The clip holds the box (0, 0)-(4800, 6600) twice, low byte first: 0x12C0 is 4800 and 0x19C8
    // is 6600, the page size from SetUp.
    const Bytes clip = {0x10, 0, 5,    0,    40,   0,    0,    0,    0,    0,    0, 0, 0, 0,
                        0,    0, 0xC0, 0x12, 0,    0,    0xC8, 0x19, 0,    0,    0, 0, 0, 0,
                        0,    0, 0,    0,    0xC0, 0x12, 0,    0,    0xC8, 0x19, 0, 0};
    const Bytes rop = {0x31, 0xCC, 0, 0};
    const Bytes brush = {0x40, 0, 0, 0, 0, 0, 0, 0};
    const Bytes red = {0x30, 8, 0x41, 0, 255, 0, 0, 0};
    wmk_.WMKFONTCOLORRED = 255;

    ASSERT_EQ(QWMK_AddCtrlPreCmd(ctx_, dev_, &wmk_, &work_), 1);
    ASSERT_EQ(QWMK_AddCtrlPostCmd(ctx_, dev_, &wmk_, &work_), 1);
    std::vector<Bytes> plain = records();
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(hex(plain[0]), hex(rop));
    EXPECT_EQ(hex(plain[1]), hex(brush));
    EXPECT_EQ(hex(plain[2]), hex(red));
    EXPECT_EQ(hex(plain[3]), hex(clip));

    // Starts the second half with an empty list, so that its records count from 0 again. Both ends
    // are cleared because the blocks they point to are gone.
    dl_page_free(dev_, ctx_->sdl_head);
    ctx_->sdl_head = ctx_->sdl_tail = nullptr;
    ASSERT_EQ(drv_dl_sheet_start(&dispatch_, ctx_), 1);
    // The flag is set in the device state and in the work record alike before the sequence is
    // repeated.
    dev_->two_color = 1;
    work_.two_color = 1;
    ASSERT_EQ(QWMK_AddCtrlPreCmd(ctx_, dev_, &wmk_, &work_), 1);
    ASSERT_EQ(QWMK_AddCtrlPostCmd(ctx_, dev_, &wmk_, &work_), 1);
    std::vector<Bytes> twin = records();
    ASSERT_EQ(twin.size(), 6u);
    EXPECT_EQ(hex(twin[0]), hex(rop));
    EXPECT_EQ(hex(twin[1]), hex(brush));
    EXPECT_EQ(hex(twin[2]), hex(clip));
    EXPECT_EQ(hex(twin[3]), hex(Bytes{0x62, 1, 1, 0}));
    EXPECT_EQ(hex(twin[4]), hex(red));
    EXPECT_EQ(hex(twin[5]), hex(Bytes{0x62, 2, 1, 0}));
}

TEST_F(WatermarkRecords, TheAlgorithmChoosesRasterOperationAndBrush) {
    wmk_.WMKALG = WMKALG_TRANSPARENT;
    ASSERT_EQ(QWMK_AddCtrlPreCmd(ctx_, dev_, &wmk_, &work_), 1);
    wmk_.WMKALG = WMKALG_SEMITRANSPARENT;
    ASSERT_EQ(QWMK_AddCtrlPreCmd(ctx_, dev_, &wmk_, &work_), 1);
    const std::vector<Bytes> all = records();
    // Each opening adds four records, so the second begins at index 4 and its brush is at 5.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(hex(all[0]), hex(Bytes{0x31, 0x88, 0, 0}));
    EXPECT_EQ(hex(all[4]), hex(Bytes{0x31, 0xCC, 0, 0}));
    const Bytes& pattern = all[5];
    // An 8-byte head and 32 rows of 4 bytes make 136; the 128 in the head is the length of the
    // rows.
    ASSERT_EQ(pattern.size(), 136u);
    EXPECT_EQ(hex(Bytes(pattern.begin(), pattern.begin() + 8)),
              hex(Bytes{0x40, 0x80, 0x20, 1, 128, 0, 0, 0}));
    // Odd rows are all ones. Even rows are zero, except rows 0, 8, 18 and 28, where the lowest bit
    // of each byte is set.
    for (int row = 0; row < 32; ++row) {
        const BYTE expected = row % 2                                            ? 0xFF
                              : (row == 0 || row == 8 || row == 18 || row == 28) ? 0x01
                                                                                 : 0x00;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pattern[8 + 4 * row + k], expected) << "row " << row << " byte " << k;
    }
}

// During form recording one opening is split: brush and colour stay in the page list, raster
// operation and clip go to the form list. Each list has its own counter, so both end at 2.
TEST_F(WatermarkRecords, WhileAFormIsRecordedRopAndClipGoToTheFormList) {
    ASSERT_EQ(drv_dl_form_start(ctx_), 1);
    dev_->form_recording = 1;
    ASSERT_EQ(QWMK_AddCtrlPreCmd(ctx_, dev_, &wmk_, &work_), 1);
    EXPECT_EQ(ids(), (std::vector<int>{0x40, 0x30}));
    std::vector<int> form;
    for (const Bytes& r : formRecords())
        form.push_back(r[0]);
    EXPECT_EQ(form, (std::vector<int>{0x31, 0x10}));
    EXPECT_EQ(dev_->form_sdl_count, 2u);
    EXPECT_EQ(dev_->sdl_count, 2u);

    // The captions keep theirs in the page list and leave the flag as it was.
    CAPWORK cap = {};
    cap.device_width = 100;
    cap.device_height = 200;
    cap.black_text = 1;
    ASSERT_EQ(QCAP_AddCtrlPreCmd(ctx_, dev_, &cap), 1);
    EXPECT_EQ(dev_->form_recording, 1);
    // The caption's four records follow the watermark's two in the page list, in an order of their
    // own: brush, colour, raster operation, clip.
    EXPECT_EQ(ids(), (std::vector<int>{0x40, 0x30, 0x40, 0x30, 0x31, 0x10}));
    // Index 3 is the caption's colour record, black because black_text is set.
    EXPECT_EQ(hex(records()[3]), hex(Bytes{0x30, 8, 0x41, 0, 0, 0, 0, 0}));
    EXPECT_EQ(formRecords().size(), 2u);
}

// The three records must come in this order; the pen width is the 21 in the middle one.
TEST_F(WatermarkRecords, LineAttributesCarryThePenWidthOfTheFontSize) {
    ASSERT_EQ(QWMK_AddLineAttr(ctx_, dev_, &wmk_, &work_), 1);  // 72 points at 600 dpi: 21
    const std::vector<Bytes> all = records();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(hex(all[0]), hex(Bytes{0x36, 2, 0, 0, 0x00, 0x0A, 0, 0}));
    EXPECT_EQ(hex(all[1]), hex(Bytes{0x33, 0, 21, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(hex(all[2]), hex(Bytes{0x35, 2, 0, 0}));
}

// At 90 a point (x, y) goes to (200 - y, x), at 180 to (100 - x, 200 - y) and at 270 to (y, 100 -
// x). The corners are then put back in order, so left stays below right: at 90 the old bottom 50
// gives the left edge 150 and the old top 20 gives the right edge 180.
TEST_F(WatermarkRecords, BoxesMapFromDocumentToDevice) {
    struct Case {
        WORD rotation;
        int32_t expected[4];
    };
    // A 100 x 200 document page, box (10, 20)-(30, 50).
    const Case cases[] = {
        {0, {10, 20, 30, 50}},
        {90, {150, 10, 180, 30}},
        {180, {70, 150, 90, 180}},
        {270, {20, 70, 50, 90}},
    };
    for (const Case& c : cases) {
        // The box is rewritten in place, so each case needs a new one.
        int32_t box[4] = {10, 20, 30, 50};
        QWMK_RotateBox(box, 100, 200, c.rotation);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box[i], c.expected[i]) << "rotation " << c.rotation << " field " << i;
    }
    // Two half turns must restore the box exactly, with no drift by a dot.
    int32_t twice[4] = {10, 20, 30, 50};
    QWMK_RotateBox(twice, 100, 200, 180);
    QWMK_RotateBox(twice, 100, 200, 180);
    EXPECT_EQ(std::vector<int32_t>(twice, twice + 4), (std::vector<int32_t>{10, 20, 30, 50}));
}

TEST_F(WatermarkRecords, PathPointsMapOverEverySubPathOfTheRecord) {
    // Two sub-paths: start and a line; start and a Bezier segment. Document 100 x 200.
    const std::vector<int32_t> body = {1, 16, 32, 0, 48, 64, 1, 0, 0, 1, 1, 2, 3, 4, 5, 6};
    Bytes record(28 + 4 * body.size());
    record[0] = 0x12;
    // The record states its own length at offset 4, which is what bounds the walk.
    putU32(record.data() + 4, static_cast<uint32_t>(record.size()));
    for (size_t i = 0; i < body.size(); ++i)
        putI32(record.data() + 28 + 4 * i, body[i]);
    // Points are in sixteenths of a dot, so the height of 200 counts as 3200. The further 16 is
    // one dot, which the mapping of boxes does not subtract: (16, 32) becomes (3200 - 32 - 16, 16)
    // = (3152, 16).
    setPage(100, 200, 90);
    ASSERT_EQ(QWMK_RotatePathRecord(ctx_, dev_, record.data(), &work_), 1);
    // 90: (x, y) -> (3200 - y - 16, x).
    const std::vector<int32_t> expected = {1, 3152, 16,   0, 3120, 48, 1,    3184,
                                           0, 1,    3182, 1, 3180, 3,  3178, 5};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(i32At(record.data() + 28 + 4 * i), expected[i]) << "word " << i;

    // A segment count that runs past the record stops the walk without touching what follows.
    Bytes cut = record;
    // The first sub-path now claims nine segments where the record has room for far fewer. The
    // call still returns 1, so a cut record is no error to the caller.
    putU32(cut.data() + 28, 9);
    ASSERT_EQ(QWMK_RotatePathRecord(ctx_, dev_, cut.data(), &work_), 1);
}

// Each case changes one field of a fresh copy, so a field left out of the comparison shows up
// under its own name. The new value has to differ from the one in the fixture's block, or the case
// would test nothing.
TEST_F(WatermarkRecords, WatermarkBlocksCompareFieldByField) {
    using Change = std::function<void(WMKINFO&)>;
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"WATERMARK", [](WMKINFO& w) { w.WATERMARK = QIJL_OFF; }},
        {"WMKALG", [](WMKINFO& w) { w.WMKALG = WMKALG_BACK; }},
        {"WMKTHICKNESS", [](WMKINFO& w) { w.WMKTHICKNESS = 3; }},
        {"WMKPAGEEND", [](WMKINFO& w) { w.WMKPAGEEND = 9; }},
        {"reserved byte", [](WMKINFO& w) { w.copyGuardFlags = 2; }},
        {"WMKANGLE", [](WMKINFO& w) { w.WMKANGLE = 45; }},
        {"WMKINITNUM", [](WMKINFO& w) { w.WMKINITNUM = 4; }},
        {"WMKSHIFTY", [](WMKINFO& w) { w.WMKSHIFTY = -1; }},
        {"WMKFONTCOLORBLUE", [](WMKINFO& w) { w.WMKFONTCOLORBLUE = 1; }},
        {"WMKBACKGROUNDCOLORGREEN", [](WMKINFO& w) { w.WMKBACKGROUNDCOLORGREEN = 1; }},
        {"WMKCHAR", [](WMKINFO& w) { w.WMKCHAR[2] = 'x'; }},
        {"WMKIMAGE", [](WMKINFO& w) { w.WMKIMAGE[0] = 'C'; }},
        {"WMKFONTNAME", [](WMKINFO& w) { w.WMKFONTNAME[0] = 'B'; }},
    };
    WMKINFO same = wmk_;
    EXPECT_EQ(WMKINFO_IsEqual(&wmk_, &same), 1);
    // Text counts up to its NUL, so blocks that differ in leftover bytes are still equal. A plain
    // memory comparison would fail here.
    same.WMKCHAR[100] = 'z';  // behind the NUL
    EXPECT_EQ(WMKINFO_IsEqual(&wmk_, &same), 1);
    for (const Case& c : cases) {
        WMKINFO other = wmk_;
        c.change(other);
        EXPECT_EQ(WMKINFO_IsEqual(&wmk_, &other), 0) << c.name;
    }
}

}  // namespace
