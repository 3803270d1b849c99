// The graphics states' start values, the colour-matching choices of page start and the copy
// of a job's settings into the device state.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

// Checks the values that page start puts into the device state. The first tests call one function
// each on a structure prepared by hand: the graphics states' defaults, the profile numbers and the
// rendering intents. The SettingsCopy tests change the job settings s or the global settings and
// run copy(), which returns 1 on success and 0 on failure. Repeated copies within a test go into
// the same DEVSTATE, so a value that a copy does not write keeps what it held before.
TEST(PageState, BothGraphicsStatesStartFromTheirDefaults) {
    auto dev = std::make_unique<DEVSTATE>();
    // The two states get different non-zero patterns, so a default of 0 passes just when it was
    // really written.
    std::memset(&dev->pending, 0x5A, sizeof dev->pending);
    std::memset(&dev->sent, 0xA5, sizeof dev->sent);
    drv_page_init_gstate(dev.get());
    for (const GSTATE* g : {&dev->pending, &dev->sent}) {
        EXPECT_EQ(g->dirty, 0u);
        EXPECT_EQ(g->line_pattern, 0xFFFFFFFFu);
        EXPECT_EQ(g->line_width, 1);
        EXPECT_EQ(g->style_unit, 0);
        EXPECT_EQ(g->style_shift, 0);
        EXPECT_EQ(g->line_cap, 0);
        EXPECT_EQ(g->line_join, 0);
        EXPECT_EQ(g->bk_mode, 2);
        EXPECT_EQ(g->rop, 0xCC);
        EXPECT_EQ(g->brush_id, 0);
        EXPECT_EQ(g->miter_limit, 256u);
        // The thirteen bytes not listed are zero and take part in the comparison.
        const BYTE color[16] = {0x30, 8, 9};
        EXPECT_EQ(std::memcmp(g->color, color, sizeof color), 0);
        EXPECT_EQ(g->clip_kind, 0);
        EXPECT_EQ(g->clip, nullptr);
    }
}

TEST(PageState, ProfileNumbersOfTheChoices) {
    struct Case {
        BYTE choice, profile;
    };
    // Several choices share a profile: 5 and 27 both give 4, 8 and 33 both give 14. The last three
    // are choices without an entry of their own and fall back to 0, the same number as choice 1.
    const Case cases[] = {{1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {27, 4},  {6, 17},
                          {7, 12},  {8, 14},  {33, 14}, {9, 20},  {10, 21}, {11, 33}, {13, 35},
                          {18, 40}, {19, 11}, {20, 49}, {25, 54}, {26, 55}, {28, 5},  {29, 6},
                          {30, 7},  {31, 8},  {32, 9},  {0, 0},   {34, 0},  {255, 0}};
    for (const Case& c : cases) {
        CMMCTRL control = {};
        // 99 is no expected result, so a choice that left the field alone would be noticed.
        control.profile_id = 99;
        drv_page_set_profile_id(&control, c.choice);
        EXPECT_EQ(control.profile_id, c.profile) << "choice " << int(c.choice);
    }
}

TEST(PageState, RenderingIntentsOfTheMethods) {
    struct Case {
        BYTE method;
        int result;
        BYTE intent;
    };
    // Methods 1 to 4 map to the intents 1, 4, 2 and 8, which is not in rising order. 0 and 5 lie
    // just outside the range and return 0 with the intent still 0.
    for (const Case& c : {Case{1, 1, 1}, Case{2, 1, 4}, Case{3, 1, 2}, Case{4, 1, 8}, Case{5, 0, 0},
                          Case{0, 0, 0}}) {
        CMMCTRL control = {};
        EXPECT_EQ(setICMParam(nullptr, nullptr, &control, c.method), c.result)
            << "method " << int(c.method);
        EXPECT_EQ(control.icm_intent, c.intent) << "method " << int(c.method);
    }
}

namespace {

struct SettingsCopy : ::testing::Test {
    void SetUp() override {
        // The copy reads coordinate width and mode through this pointer, so a test can change
        // global between two copies.
        ctx.qijl = &global;
        global.CDCCOORD = CDCCOORD_2BYTE;
        global.QIVSMODE = QIVSMODE_MODE1;
        s.ECONOMODE = s.ECONOMODEFILL = s.ECONOMODELINE = s.ECONOMODETEXT = s.ECONOMODEIMAGE =
            QIJL_OFF;
        s.ICMPARAM.ICM20 = 1;
        for (ICM& o : s.ICMPARAM.objects)
            o.CMMOBJ = 1;
    }
    int copy() { return drv_page_copy_settings(&ctx, dev.get(), &s); }

    DRIVERCTX ctx = {};
    GLOBALQIJL global = {};
    QIJLDATA s = {};
    // Starts zeroed and lives as long as the test, so a test can plant a value here and see
    // whether the copy touches it.
    std::unique_ptr<DEVSTATE> dev = std::make_unique<DEVSTATE>();
};

}  // namespace

TEST_F(SettingsCopy, EconomyKinds) {
    EXPECT_EQ(copy(), 1);
    EXPECT_EQ(dev->economy_kind, 0);
    s.ECONOMODE = QIJL_ON;
    EXPECT_EQ(copy(), 1);
    EXPECT_EQ(dev->economy_kind, 1);
    // The kind rises from 1 to 2 once an object has its own economy switch on beside the general
    // one.
    s.ECONOMODETEXT = QIJL_ON;
    EXPECT_EQ(copy(), 1);
    EXPECT_EQ(dev->economy_kind, 2);
}

TEST_F(SettingsCopy, PerObjectValuesAreStoredLessOneAndZeroLeavesThem) {
    // TEXTGRAYOBJ stays 0 in the settings, which means no choice was made, so this 7 must outlast
    // the copy.
    dev->gray_mode[CMM_TEXT] = 7;
    s.IMAGEGRAYOBJ = 3;
    s.LINEDITHEROBJ = 2;
    s.FILLBLACKOVERPRINT = 1;
    s.TEXTECONOMODE = 4;
    ASSERT_EQ(copy(), 1);
    EXPECT_EQ(dev->gray_mode[CMM_IMAGE], 2);
    EXPECT_EQ(dev->gray_mode[CMM_TEXT], 7);
    EXPECT_EQ(dev->dither_mode[CMM_LINE], 1);
    EXPECT_EQ(dev->black_overprint[CMM_FILL], 0);
    // The economy level is the exception among these values: it is stored as given, 4 as 4.
    EXPECT_EQ(dev->economy_level[CMM_TEXT], 4);
}

TEST_F(SettingsCopy, DeviceMemoryByCoordinateWidthAndMode) {
    struct Case {
        BYTE coord, mode;
        DWORD objects;
    };
    // Mode 3 gets one and a half times the object memory of mode 1, and 4-byte coordinates get
    // twice that of 2-byte ones: 204800 becomes 307200 or 409600, and 614400 with both. The other
    // three sizes do not depend on either.
    for (const Case& c : {Case{CDCCOORD_2BYTE, 1, 204800}, Case{CDCCOORD_2BYTE, 3, 307200},
                          Case{CDCCOORD_4BYTE, 1, 409600}, Case{CDCCOORD_4BYTE, 3, 614400}}) {
        global.CDCCOORD = c.coord;
        global.QIVSMODE = c.mode;
        ASSERT_EQ(copy(), 1);
        EXPECT_EQ(dev->image_memory, 1024000u);
        EXPECT_EQ(dev->object_memory_budget, c.objects) << int(c.coord) << "/" << int(c.mode);
        EXPECT_EQ(dev->font_memory, 512000u);
        EXPECT_EQ(dev->brush_memory, 16384u);
    }
}

TEST_F(SettingsCopy, AnUnknownDriverRenderingIntentFailsPageStart) {
    s.ICMPARAM.ICM20 = 3;
    for (ICM& o : s.ICMPARAM.objects)
        o.ICMMETHOD = 2;
    // The other objects keep a valid method, so one bad object is enough to fail the whole copy.
    s.ICMPARAM.objects[CMM_TEXT].ICMMETHOD = 5;
    EXPECT_EQ(copy(), 0);
    s.ICMPARAM.objects[CMM_TEXT].ICMMETHOD = 3;
    ASSERT_EQ(copy(), 1);
    EXPECT_EQ(dev->cmm[CMM_TEXT].mode, 1);
    EXPECT_EQ(dev->cmm[CMM_TEXT].icm_intent, 2);
    // The text object's method 3 gives intent 2 while the image keeps method 2 and its intent 4,
    // so each object is translated by itself.
    EXPECT_EQ(dev->cmm[CMM_IMAGE].icm_intent, 4);
}

TEST_F(SettingsCopy, BalanceIsBiasedBy50PerObject) {
    s.COLORMODE.objects[CMM_LINE].CLBROBJ = 0;
    s.COLORMODE.objects[CMM_LINE].CLBGOBJ = 10;
    s.COLORMODE.objects[CMM_FILL].CLBROBJ = 30;
    ASSERT_EQ(copy(), 1);
    // The biased value goes to adjust and the plain one to adjust_setting: 0 becomes 50, 10
    // becomes 60 and 30 becomes 80.
    EXPECT_EQ(dev->cmm[CMM_LINE].adjust[3], 50);
    EXPECT_EQ(dev->cmm[CMM_LINE].adjust[4], 60);
    EXPECT_EQ(dev->cmm[CMM_LINE].adjust_setting[4], 10);
    EXPECT_EQ(dev->cmm[CMM_FILL].adjust[3], 80);
}

TEST_F(SettingsCopy, MonochromeClearsProfilesAndPlanes) {
    s.COLORSELECT = 2;
    // The profiles, a plane and an adjustment are set on purpose, so the nulls and zeros below
    // come from monochrome output and not from empty settings.
    for (ICM& o : s.ICMPARAM.objects)
        std::strcpy(o.COLORPROFILE, "office.icc");
    s.COLORMODE.PLANESELECTK = QIJL_ON;
    s.COLORMODE.objects[CMM_IMAGE].LUMIOBJ = 5;
    // A marker that shows whether the copy writes the biased value; the plain setting 5 is still
    // recorded.
    dev->cmm[CMM_IMAGE].adjust[0] = 99;
    ASSERT_EQ(copy(), 1);
    EXPECT_TRUE(dev->mono);
    for (const CMMCTRL& c : dev->cmm) {
        EXPECT_EQ(c.profile_name, nullptr);
        EXPECT_EQ(c.mode, 0);
    }
    EXPECT_EQ(dev->plane_select, 0);
    EXPECT_EQ(dev->cmm[CMM_IMAGE].adjust_setting[0], 5);
    EXPECT_EQ(dev->cmm[CMM_IMAGE].adjust[0], 99) << "not written for monochrome output";
}

TEST_F(SettingsCopy, AUserProfileInPrinterEmulation) {
    s.CMMEMULATE = 2;
    s.ICMPARAM.objects[CMM_IMAGE].CMMOBJ = 13;  // USERDEFINE3
    s.ICMPARAM.objects[CMM_IMAGE].CMMINTERPOLATE = 2;
    ASSERT_EQ(copy(), 1);
    EXPECT_EQ(dev->cmm[CMM_IMAGE].profile_id, 35);
    EXPECT_EQ(dev->cmm[CMM_IMAGE].printer_side, 1);
    EXPECT_EQ(dev->cmm[CMM_IMAGE].mode, 2);
    // The interpolation choice is stored less one, 2 as 1.
    EXPECT_EQ(dev->cmm[CMM_IMAGE].method, 1);
    // Text still has the choice 1 from SetUp, so the image's user profile does not switch it on.
    EXPECT_EQ(dev->cmm[CMM_TEXT].mode, 0);
}

TEST_F(SettingsCopy, AColouredWatermarkTurnsThePageCheckOff) {
    s.CHECKPAGEMONO = QIJL_ON;
    ASSERT_EQ(copy(), 1);
    EXPECT_EQ(dev->check_page_mono, 1);
    s.WMKINFO.WATERMARK = QIJL_ON;
    s.WMKINFO.WMKKIND = WMKKIND_TEXT;
    // Equal red, green and blue make a gray, which leaves the page check on. Raising red alone to
    // 255 makes the text coloured.
    s.WMKINFO.WMKFONTCOLORRED = s.WMKINFO.WMKFONTCOLORGREEN = s.WMKINFO.WMKFONTCOLORBLUE = 128;
    ASSERT_EQ(copy(), 1);  // gray text
    EXPECT_EQ(dev->check_page_mono, 1);
    s.WMKINFO.WMKFONTCOLORRED = 255;
    ASSERT_EQ(copy(), 1);
    EXPECT_EQ(dev->check_page_mono, 0);
}

TEST_F(SettingsCopy, TextSettings) {
    s.BLACKTEXT = QIJL_ON;
    s.ENHANCEBOLD = 3;
    s.WHITEPAPERSUPPRESSMODE = 2;
    s.FONTPARAM.TTFONTMODE = 4;
    ASSERT_EQ(copy(), 1);
    EXPECT_EQ(dev->black_text, 1);
    // Bold enhancement is stored less one, 3 as 2, while the font mode 4 below is taken over
    // unchanged.
    EXPECT_EQ(dev->enhance_bold, 2);
    EXPECT_EQ(dev->white_paper_suppress, 1);
    EXPECT_EQ(dev->tt_font_mode, 4);
}
