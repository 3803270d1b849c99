// Page orientation and tray feed: the layout, feed and rotation of a page and its geometry.
#include <gtest/gtest.h>

#include <string>

#include "driver/gr/mono/qivs/post/qijllib/tests/ReaderFixture.h"

namespace {

class PageOrientationTest : public ReaderFixture {
  protected:
    // A job with the selection's paper replaced, then one page.
    int printPage(const std::string& job, const std::string& pageText) {
        if (readJob(job) != 0)
            return -1;
        return readPage(pageText);
    }
};

TEST_F(PageOrientationTest, ACustomPageWiderThanLongIsLandscape) {
    ASSERT_EQ(printPage("@PJL SET PAPER = SAME\n",
                        "@PJL SET APLPAGESIZE = CUSTOM\n@PJL SET APLPAGELAYOUT = PORTRAIT\n"
                        "@PJL SET SRCPAPERWIDTHDOT = 2970\n@PJL SET SRCPAPERLENGTHDOT = 2100\n"
                        "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n"),
              0);
    EXPECT_EQ(page.APLPAGELAYOUT, 2);
    EXPECT_EQ(page.outputPaperSize, 24);
}

TEST_F(PageOrientationTest, FeedFollowsTheTrayOrItsDefault) {
    struct Case {
        const char* job;
        BYTE layout;
        BYTE feed;
        BYTE rotate;
    } cases[] = {
        // Tray 1 holds its paper short edge first: a portrait page is fed as it is laid out.
        {"@PJL SET TRAYPAPERORIENT1 = PORTRAIT\n", 1, 1, 0},
        {"@PJL SET TRAYPAPERORIENT1 = LANDSCAPE\n", 1, 2, 1},
        // Without an orientation of the tray, the default feed.
        {"@PJL SET DEFAULTPAPERFEED = LEF\n", 1, 2, 1},
        // Rotation switched off: fed as laid out.
        {"@PJL SET ROTATIONENABLE = OFF\n@PJL SET TRAYPAPERORIENT1 = LANDSCAPE\n", 1, 1, 0},
        // A 2-up page is laid out across the sheet.
        {"@PJL SET NUP = 2IN1P1\n@PJL SET TRAYPAPERORIENT1 = LANDSCAPE\n", 2, 2, 0},
    };
    for (const Case& c : cases) {
        PJL_ParseEnd(parser);
        parser = PJL_ParseStart(nullptr);
        ASSERT_EQ(printPage(c.job, "@PJL SET APLPAGELAYOUT = PORTRAIT\n@PJL SET APLPAGESIZE = A4\n"
                                   "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n"),
                  0)
            << c.job;
        EXPECT_EQ(page.outputOrientation, c.layout) << c.job;
        EXPECT_EQ(page.feedOrientation, c.feed) << c.job;
        EXPECT_EQ(page.rotate, c.rotate) << c.job;
    }
}

TEST_F(PageOrientationTest, AutomaticTraySearchTakesTheOtherOrientation) {
    ASSERT_EQ(printPage("@PJL SET TRAY = ALL\n@PJL SET DEFAULTPAPERFEED = LEF\n"
                        "@PJL SET TRAYPAPER3 = A4\n@PJL SET TRAYPAPERORIENT3 = PORTRAIT\n"
                        "@PJL SET TRAYPAPERMEDIA3 = PLAIN\n",
                        "@PJL SET APLPAGELAYOUT = LANDSCAPE\n@PJL SET APLPAGESIZE = A4\n"
                        "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n"),
              0);
    EXPECT_EQ(page.feedOrientation, 1);  // tray 3 holds it short edge first
    EXPECT_EQ(page.outputOrientation, 2);
    EXPECT_EQ(page.rotate, 1);
}

TEST_F(PageOrientationTest, TurnedGeometrySwapsSizesAndOffsets) {
    ASSERT_EQ(printPage("@PJL SET QIVSMODE = MODE1\n@PJL SET TRAYPAPERORIENT1 = LANDSCAPE\n",
                        "@PJL SET APLPAGELAYOUT = PORTRAIT\n@PJL SET APLPAGESIZE = A4\n"
                        "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n"),
              0);
    // Mode 1 turns the geometry to the feed: landscape.
    EXPECT_EQ(page.pageWidth, 7016);
    EXPECT_EQ(page.pageLength, 4960);
    EXPECT_EQ(page.xOffset, 7016 - 120 - 6776);
    EXPECT_EQ(page.yOffset, 120);
    EXPECT_EQ(page.printableWidth, 6776);
}

TEST_F(PageOrientationTest, MixedDirectionResults) {
    struct Case {
        const char* value;
        BYTE result;
    } cases[] = {{"RIGHT", 2}, {"LEFT", 1}, {"OFF", 3}};
    for (const Case& c : cases) {
        PJL_ParseEnd(parser);
        parser = PJL_ParseStart(nullptr);
        ASSERT_EQ(printPage(std::string("@PJL SET MIXEDDIRROTATION = ") + c.value + "\n",
                            "@PJL SET APLPAGESIZE = A4\n@PJL SET APLPAGELAYOUT = PORTRAIT\n"
                            "@PJL SET SRCRESOLUTIONW = 600\n@PJL SET SRCRESOLUTIONH = 600\n"),
                  0);
        EXPECT_EQ(page.mixedDirRotation, c.result) << c.value;
    }
    parser->selection.MIXEDDIRROTATION = 7;
    ASSERT_EQ(readPage("@PJL SET APLPAGESIZE = A4\n"), 0);
    EXPECT_EQ(page.mixedDirRotation, 0);
    EXPECT_NE(log().find("Invalid MIXEDDIRROTATION Value (7)"), std::string::npos) << log();
}

}  // namespace
