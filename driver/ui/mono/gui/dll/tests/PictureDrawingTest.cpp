/*
 * Checks how a machine picture is put together from bitmap parts, by drawing on a small canvas and
 * reading single pixels back. The first tests take one part through loading, turning and leaving
 * out its key colour. The chain tests link options with insertNext and hang them on a body: side
 * options join where the previous drawn one ends, common options are placed from the body itself,
 * and tray frames go on top in a second pass. The arrow tests check the pointer's geometry as
 * numbers and then as drawn. A part is loaded before it is drawn; if loading fails, it draws
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/CommonOptionPart.h"
#include "driver/ui/mono/gui/dll/machineimage/ConditionalOffset.h"
#include "driver/ui/mono/gui/dll/machineimage/InputArrow.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineBasePart.h"
#include "driver/ui/mono/gui/dll/machineimage/OutputTrayPicture.h"
#include "driver/ui/mono/gui/dll/machineimage/PictureCondition.h"
#include "driver/ui/mono/gui/dll/machineimage/SideOptionPart.h"
#include "driver/ui/mono/gui/dll/machineimage/TrayInfoItem.h"
#include "driver/ui/mono/gui/dll/machineimage/TrayPicturePart.h"
#include "driver/ui/mono/gui/dll/machineimage/TraySquare.h"
#include "driver/ui/mono/gui/dll/tests/MachineImageFixture.h"

namespace {

using picturetest::Canvas;
using picturetest::ref;
using picturetest::solidBmp;

constexpr COLORREF background = RGB(0, 128, 0);
// These are 0xRRGGBB, while a COLORREF such as background has red in the lowest byte. Pixels read
// from a canvas therefore compare with ref(red), not with red.
constexpr uint32_t red = 0xFF0000;
constexpr uint32_t blue = 0x0000FF;
constexpr uint32_t white = 0xFFFFFF;

// The result of loadBitmap is dropped on purpose of use: a part with bad bytes is returned as
// well, which the test of a failing option needs.
template <class Part, class... Args>
std::shared_ptr<Part> loaded(Args&&... args) {
    auto part = std::make_shared<Part>(std::forward<Args>(args)...);
    part->loadBitmap();
    return part;
}

// Red upper-left block, blue lower-left block, white elsewhere.
std::vector<uint8_t> cornerImage(int32_t width, int32_t height, int32_t block) {
    return picturetest::bmpBytes(width, height, [=](int32_t x, int32_t y) {
        if (x < block && y < block)
            return red;
        if (x < block && y >= height - block)
            return blue;
        return white;
    });
}

// One colour with a black top-left pixel, the key colour of transparent drawing.
std::vector<uint8_t> keyedBmp(int32_t width, int32_t height, uint32_t colour) {
    // Neither coordinate is negative, so the sum is 0 at the pixel (0, 0) alone.
    return picturetest::bmpBytes(width, height,
                                 [=](int32_t x, int32_t y) { return x + y == 0 ? 0 : colour; });
}

// The three points are where the picture's upper-left, upper-right and lower-left corners go. For
// turn 1 in a 40 x 20 box the upper-left corner goes to (40, 0), the upper-right to (40, 20) and
// the lower-left to (0, 0). A number outside the table, such as 7, gives the unturned points.
TEST(PictureDrawingTest, RotationPointsFollowTheTable) {
    struct Case {
        int rotation;
        POINT expected[3];
    };
    const Case cases[] = {{1, {{40, 0}, {40, 20}, {0, 0}}},
                          {2, {{40, 20}, {0, 20}, {40, 0}}},
                          {3, {{0, 20}, {0, 0}, {40, 20}}},
                          {0, {{0, 0}, {40, 0}, {0, 20}}},
                          {7, {{0, 0}, {40, 0}, {0, 20}}}};
    PicturePart part({});
    for (const Case& c : cases) {
        POINT p[3];
        part.rotationPoints(p, 40, 20, c.rotation);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p[i].x, c.expected[i].x) << c.rotation << " " << i;
            EXPECT_EQ(p[i].y, c.expected[i].y) << c.rotation << " " << i;
        }
    }
}

TEST(PictureDrawingTest, AQuarterTurnPutsTheUpperLeftCornerAtTheTopRight) {
    Canvas canvas(60, 40, background);
    PicturePart part(cornerImage(40, 20, 4));
    ASSERT_TRUE(part.loadBitmap());
    ASSERT_TRUE(part.draw(canvas.dc(), {0, 0}, 1, false));
    // The turned picture is squeezed into the same box. The 4 x 4 block is a tenth of the width
    // and a fifth of the height, so it becomes 8 wide and 2 high: x 32 to 39, y 0 and 1.
    EXPECT_EQ(canvas.at(38, 1), ref(red));
    EXPECT_EQ(canvas.at(1, 1), ref(blue));
    EXPECT_EQ(canvas.at(20, 10), ref(white));
    EXPECT_EQ(canvas.at(45, 5), background);  // the box stays 40 x 20
}

TEST(PictureDrawingTest, TheTopLeftColourIsTransparentAlsoAfterATurn) {
    // A red frame around a white middle: the frame is the key colour.
    const auto framed = picturetest::bmpBytes(8, 8, [](int32_t x, int32_t y) {
        return (x == 0 || y == 0 || x == 7 || y == 7) ? red : white;
    });
    for (int rotation : {0, 2}) {
        Canvas canvas(20, 20, background);
        PicturePart part(framed);
        ASSERT_TRUE(part.loadBitmap());
        // Drawn at (5, 5), the 8 x 8 picture ends at (12, 12). Both corners belong to the frame
        // and must let the background through, while (8, 8) is in the white middle.
        ASSERT_TRUE(part.draw(canvas.dc(), {5, 5}, rotation, true));
        EXPECT_EQ(canvas.at(5, 5), background) << rotation;
        EXPECT_EQ(canvas.at(12, 12), background) << rotation;
        EXPECT_EQ(canvas.at(8, 8), ref(white)) << rotation;
    }
}

// Each damages a sound 4 x 4 image; none may be read outside its bytes.
TEST(PictureDrawingTest, DamagedImagesDrawNothingAndMeasureNothing) {
    const std::vector<uint8_t> sound = solidBmp(4, 4, red);
    // Overwrites four bytes at an offset in the file. In a BMP header 10 holds the start of the
    // pixels, 18 the width, 22 the height and 28 the bit depth.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    std::vector<std::vector<uint8_t>> damaged;
    // Ten bytes end inside the file header. This is entry 0; the sound copies added next are
    // entries 1 to 5, each damaged in one place.
    damaged.push_back(std::vector<uint8_t>(sound.begin(), sound.begin() + 10));
    for (int i = 0; i < 5; ++i)
        damaged.push_back(sound);
    put32(damaged[1], 10, 0x7FFFFFF0);  // pixels past the end
    put32(damaged[2], 18, 0);           // width 0
    put32(damaged[3], 22, 400);         // more rows than present
    damaged[4][28] = 3;                 // a depth nothing draws
    damaged[5][0] = 'X';                // no BMP at all
    for (size_t i = 0; i < damaged.size(); ++i) {
        Canvas canvas(8, 8, background);
        PicturePart part(damaged[i]);
        EXPECT_FALSE(part.loadBitmap()) << i;
        EXPECT_EQ(part.getSize().cx, 0) << i;
        EXPECT_EQ(part.getSize().cy, 0) << i;
        // Drawing after a failed load has to report failure and leave the canvas as it was.
        EXPECT_FALSE(part.draw(canvas.dc(), {0, 0}, 0, false)) << i;
        EXPECT_EQ(canvas.at(1, 1), background) << i;
    }
}

TEST(PictureDrawingTest, TheDeviceBitmapSizeIsTheSelectedSurfaces) {
    Canvas canvas(12, 7, background);
    PicturePart part({});
    SIZE size{};
    ASSERT_TRUE(part.getDeviceBitmapSize(canvas.dc(), size));
    EXPECT_EQ(size.cx, 12);
    EXPECT_FALSE(part.getDeviceBitmapSize(nullptr, size));
}

class ChainTest : public ::testing::Test {
  protected:
    // Makes a 10 x 10 option whose left and right attach offsets are 2 and 8. With sound false it
    // gets a single byte as its image, so it exists in the chain but cannot be drawn.
    std::shared_ptr<SideOptionPart> side(const std::wstring& name, uint32_t colour, int where,
                                         bool sound = true) {
        return loaded<SideOptionPart>(sound ? keyedBmp(10, 10, colour) : std::vector<uint8_t>{1},
                                      name, TrayItems{}, 2, 8, where);
    }
    // The body is a grey 20 x 10 block at x 30 to 49. Its attach offsets 0 and 20 make left
    // options join at x 30 and right ones at x 50. The chains are given in the order common, left,
    // right.
    std::shared_ptr<MachineBasePart> base(OptionChains chains, TrayItems items = {}) {
        return loaded<MachineBasePart>(solidBmp(20, 10, 0x404040), L"body", std::move(items),
                                       POINT{30, 0}, 0, 20, std::move(chains));
    }
    Canvas canvas{80, 20, background};
};

TEST_F(ChainTest, ALeftOptionThatIsOffLetsTheNextJoinAtTheSamePoint) {
    auto first = side(L"first", red, SideOptionPart::left);
    auto second = side(L"second", blue, SideOptionPart::left);
    first->insertNext(second);
    auto body = base({nullptr, first, nullptr});
    ASSERT_TRUE(body->drawPictures(canvas.dc(), {{L"first", L"off"}, {L"second", L"on"}}));
    // Joined at x 30 at its right attach offset 8: from x 22.
    EXPECT_EQ(canvas.at(22, 5), ref(blue));
    EXPECT_EQ(canvas.at(21, 5), background);
    // The option covers x 22 to 31, so 32 is the first column that belongs to the body alone.
    EXPECT_EQ(canvas.at(32, 5), RGB(0x40, 0x40, 0x40));
}

TEST_F(ChainTest, LeftOptionsGrowOutwardsFromTheirAttachOffsets) {
    auto first = side(L"first", red, SideOptionPart::left);
    first->insertNext(side(L"second", blue, SideOptionPart::left));
    auto body = base({nullptr, first, nullptr});
    ASSERT_TRUE(body->drawPictures(canvas.dc(), {{L"first", L"on"}, {L"second", L"on"}}));
    EXPECT_EQ(canvas.at(27, 5), ref(red));   // first from 22; its left attach 24
    EXPECT_EQ(canvas.at(16, 5), ref(blue));  // second from 24 - 8 = 16 to 25
    // Both options cover x 22 to 25; the second one is seen there.
    EXPECT_EQ(canvas.at(25, 5), ref(blue));
    EXPECT_EQ(canvas.at(15, 5), background);
}

// Unlike an option that is off, one that should be drawn and cannot be makes the whole call fail,
// and the option after it is left out although it is on.
TEST_F(ChainTest, AFailingRightOptionEndsTheRightChain) {
    auto broken = side(L"broken", red, SideOptionPart::right, false);
    broken->insertNext(side(L"after", blue, SideOptionPart::right));
    auto body = base({nullptr, nullptr, broken});
    EXPECT_FALSE(body->drawPictures(canvas.dc(), {{L"broken", L"on"}, {L"after", L"on"}}));
    // All columns to the right of the body, up to the canvas edge.
    for (int x = 50; x < 80; ++x)
        EXPECT_EQ(canvas.at(x, 5), background) << x;
}

TEST_F(ChainTest, CommonOptionsArePlacedFromTheBaseEvenAfterAnUnplacedOne) {
    auto tokens = ConditionTokens::create();
    auto offsets = [&](const wchar_t* condition, POINT at) {
        return ConditionalOffsets{
            ConditionalOffset::create(at, PictureCondition::create(condition, tokens))};
    };
    // No value is given for x, so the condition fails and this option gets no place. That is not
    // an error: the chain goes on and the call returns true.
    auto head =
        loaded<CommonOptionPart>(keyedBmp(4, 4, red), L"a", TrayItems{}, offsets(L"x-1", {0, 0}));
    head->insertNext(
        loaded<CommonOptionPart>(keyedBmp(4, 4, blue), L"b", TrayItems{}, offsets(L"y-1", {5, 2})));
    auto body = base({head, nullptr, nullptr});
    EXPECT_TRUE(body->drawPictures(canvas.dc(), {{L"y", L"1"}}));
    // The second option starts at 30 + 5 = 35 and 0 + 2 = 2, counted from the body and not from
    // the option before it.
    EXPECT_EQ(canvas.at(36, 3), ref(blue));
    EXPECT_EQ(canvas.at(35, 2), RGB(0x40, 0x40, 0x40));  // its key pixel
    // The first option would have covered this pixel if it had been drawn at offset (0, 0).
    EXPECT_EQ(canvas.at(31, 1), RGB(0x40, 0x40, 0x40));
}

TEST_F(ChainTest, TheSquareFramesOnlyTheBodysTray) {
    auto item = std::make_shared<TrayInfoItem>(
        L"tray1", std::make_shared<TraySquare>(POINT{2, 0}, POINT{16, 10}), nullptr, nullptr);
    auto body = base({}, {item});
    ASSERT_TRUE(body->drawPictures(canvas.dc(), {}));
    // The tray is listed, but only with an output picture, so no frame appears.
    body->drawOverlays(canvas.dc(), {}, {{L"tray1", {L"outputtray"}}});
    EXPECT_EQ(canvas.at(33, 5), RGB(0x40, 0x40, 0x40));
    body->drawOverlays(canvas.dc(), {}, {{L"tray1", {L"standard_inputtray"}}});
    // The square begins at 30 + 2 = 32. From there the frame is one near-white column, two blue
    // ones at 33 and 34 and one near-white at 35; inside it the body stays visible.
    EXPECT_EQ(canvas.at(32, 5), ref(0xFEFEFE));  // outer line near-white
    EXPECT_EQ(canvas.at(33, 5), RGB(0x3D, 0x89, 0xF6));
    EXPECT_EQ(canvas.at(34, 5), RGB(0x3D, 0x89, 0xF6));
    EXPECT_EQ(canvas.at(35, 5), ref(0xFEFEFE));
    EXPECT_EQ(canvas.at(36, 5), RGB(0x40, 0x40, 0x40));
}

TEST_F(ChainTest, TheOutputPictureShowsWhereListedTurnedByItsDirection) {
    auto outputPicture = loaded<TrayPicturePart>(cornerImage(6, 6, 2), L"outputtray");
    auto tokens = ConditionTokens::create();
    auto up = std::make_shared<OutputTrayPicture>(POINT{0, 0}, L"up", outputPicture,
                                                  PictureCondition::create(L"bin-on", tokens));
    // The item has no square and no arrow here, just the output picture.
    auto item = std::make_shared<TrayInfoItem>(L"bin", nullptr, nullptr, up);
    Canvas out(10, 10, background);
    // The tray is listed in both calls; only the condition bin-on differs, so being listed is not
    // enough.
    item->draw(out.dc(), {0, 0}, {{L"bin", {L"outputtray"}}}, {{L"bin", L"off"}});
    EXPECT_EQ(out.at(2, 2), background);
    item->draw(out.dc(), {0, 0}, {{L"bin", {L"outputtray"}}}, {{L"bin", L"on"}});
    EXPECT_EQ(out.at(5, 0), ref(blue));   // upside down: the lower-left corner at the top right
    EXPECT_EQ(out.at(5, 5), background);  // the red upper-left block is the key colour
    EXPECT_EQ(out.at(2, 2), ref(white));
}

TEST(InputArrowTest, TipsLieAThirdInsideTheSquare) {
    InputArrow arrow({}, {}, {100, 50}, {140, 90});
    // A third of the 40 pixel side is 13 in whole numbers: 100 + 13 = 113 and 140 - 13 = 127
    // across, 50 + 13 = 63 and 90 - 13 = 77 down. The order is left, right, top, bottom, and the
    // other coordinate is the centre, 120 or 70.
    const POINT expected[] = {{113, 70}, {127, 70}, {120, 63}, {120, 77}};
    for (int side = 0; side < 4; ++side) {
        const POINT tip = arrow.tipPoint({100, 50}, {140, 90}, side);
        EXPECT_EQ(tip.x, expected[side].x) << side;
        EXPECT_EQ(tip.y, expected[side].y) << side;
    }
}

TEST(InputArrowTest, TheCentreAndStartFollowThePicture) {
    InputArrow arrow({}, {}, {100, 50}, {140, 90});
    // The square's two diagonals divide the plane into four sides, and the point's place among
    // them decides.
    EXPECT_EQ(arrow.sideOf({90, 70}, {100, 50}, {140, 90}), InputArrow::left);
    EXPECT_EQ(arrow.sideOf({150, 70}, {100, 50}, {140, 90}), InputArrow::right);
    EXPECT_EQ(arrow.sideOf({120, 40}, {100, 50}, {140, 90}), InputArrow::top);
    EXPECT_EQ(arrow.sideOf({120, 100}, {100, 50}, {140, 90}), InputArrow::bottom);
    // On the left-top diagonal and above the other: top.
    EXPECT_EQ(arrow.sideOf({110, 60}, {100, 50}, {140, 90}), InputArrow::top);
    // The start stays in the centre's row and moves 5 towards the square, less than half of the 16
    // pixel picture, so the line begins within the picture.
    const POINT start = arrow.startPoint({90, 70}, {16, 16}, InputArrow::left);
    EXPECT_EQ(start.x, 95);
    EXPECT_EQ(start.y, 70);
    // A vertical line has no slope to divide by and still needs an answer.
    EXPECT_EQ(arrow.lineSide({0, 0}, {0, 5}, {3, 3}), 3);
}

TEST(InputArrowTest, SnapKeepsAOnePixelOffPointerStraight) {
    InputArrow arrow({}, {}, {0, 0}, {10, 10});
    // The tip is one column off the start at x 90. Moved to 90 the line is exactly vertical; y
    // keeps its value.
    POINT tip{91, 40};
    arrow.snap({90, 70}, tip);
    EXPECT_EQ(tip.x, 90);
    EXPECT_EQ(tip.y, 40);
}

TEST(InputArrowTest, ListedPicturesTakeThePositionsInTurn) {
    auto front = loaded<TrayPicturePart>(keyedBmp(4, 4, red), L"frontcover_inputtray");
    auto back = loaded<TrayPicturePart>(keyedBmp(4, 4, 0x00FF00), L"backcover_inputtray");
    auto chapters = loaded<TrayPicturePart>(keyedBmp(4, 4, blue), L"chapterpages_inputtray");
    // There are fewer positions than pictures. The one not listed uses none up, so the third
    // picture takes the second position at x 10.
    std::vector<InputArrowPosition> positions = {{0, 0, false, L""}, {10, 0, false, L""}};
    InputArrow arrow(positions, {front, back, chapters}, {20, 0}, {30, 10});
    Canvas canvas(40, 10, background);
    arrow.draw(canvas.dc(), {0, 0}, {L"frontcover_inputtray", L"chapterpages_inputtray"});
    // Read at (1, 1) because the corner pixel is the key colour and stays transparent.
    EXPECT_EQ(canvas.at(1, 1), ref(red));
    EXPECT_EQ(canvas.at(11, 1), ref(blue));
}

TEST(InputArrowTest, APointerDrawsItsDotAndLineIntoTheSquare) {
    auto front = loaded<TrayPicturePart>(keyedBmp(16, 16, red), L"frontcover_inputtray");
    // The 16 x 16 picture at (82, 62) has its centre at (90, 70), left of the square, so the
    // pointer runs along row 70 to the tip at x 113.
    InputArrow arrow({{82, 62, true, L"left"}}, {front}, {100, 50}, {140, 90});
    Canvas canvas(160, 120, background);
    arrow.draw(canvas.dc(), {0, 0}, {L"frontcover_inputtray"});
    EXPECT_EQ(canvas.at(113, 70), RGB(0x3D, 0x89, 0xF6));  // the dot at the tip
    EXPECT_EQ(canvas.at(100, 70), RGB(0x3D, 0x89, 0xF6));  // the line on its way
    // Ten rows above the line nothing is drawn, neither pointer nor square.
    EXPECT_EQ(canvas.at(100, 60), background);
}

}  // namespace
