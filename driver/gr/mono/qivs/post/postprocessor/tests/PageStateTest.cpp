// The graphics states' start values and the colour-matching choices of page start.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"

TEST(PageState, BothGraphicsStatesStartFromTheirDefaults) {
    auto dev = std::make_unique<DEVSTATE>();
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
    const Case cases[] = {{1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {27, 4},  {6, 17},
                          {7, 12},  {8, 14},  {33, 14}, {9, 20},  {10, 21}, {11, 33}, {13, 35},
                          {18, 40}, {19, 11}, {20, 49}, {25, 54}, {26, 55}, {28, 5},  {29, 6},
                          {30, 7},  {31, 8},  {32, 9},  {0, 0},   {34, 0},  {255, 0}};
    for (const Case& c : cases) {
        CMMCTRL control = {};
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
    for (const Case& c : {Case{1, 1, 1}, Case{2, 1, 4}, Case{3, 1, 2}, Case{4, 1, 8}, Case{5, 0, 0},
                          Case{0, 0, 0}}) {
        CMMCTRL control = {};
        EXPECT_EQ(setICMParam(nullptr, nullptr, &control, c.method), c.result)
            << "method " << int(c.method);
        EXPECT_EQ(control.icm_intent, c.intent) << "method " << int(c.method);
    }
}
