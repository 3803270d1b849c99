/*
 * Builds printer pictures from a small archive and checks which entries become the machine base,
 * its trays and its option chains, and in which order. A test adds its entries first and opens the
 * archive afterwards, because opening writes the file and sets the two storages that layouts and
 * models are created from. The layout holds the arranged parts, while the model answers questions
 * about an entry by option name. The last test calls a static position calculation and needs no
 * archive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/machineimage/MachineImageLayout.h"
#include "driver/ui/mono/gui/dll/machineimage/SideOptionPart.h"
#include "driver/ui/mono/gui/dll/machineimage/TrayInfoItem.h"
#include "driver/ui/mono/gui/dll/tests/MachineImageFixture.h"

namespace {

using picturetest::entry;

// Holds the special cases of a base in one entry: two fixed positions, the same tray twice, a tray
// with an output arrow but no square, and a tray with an empty name. Tests about options reuse it
// simply to have a base.
const std::string baseEntry = entry("base_machine", "body",
                                    R"("offset":[10,70],
    "position_list":[{"condition":"fixed_position","position":[1,2]},
                     {"condition":"fixed_position","position":[30,40]}],
    "trayinfo":[{"trayname":"tray1","traysquare":{"lefttop":[100,50],"rightbottom":[140,90]}},
                {"trayname":"tray1","traysquare":{"lefttop":[100,50],"rightbottom":[140,90]}},
                {"trayname":"bin","outputarrow":{"position":[5,5]}},
                {"trayname":"","traysquare":{"lefttop":[0,0],"rightbottom":[4,4]}}])");

class MachineImageLayoutTest : public picturetest::PictureArchive {
  protected:
    // Opening writes the archive, so entries have to be added before this call. The storages stay
    // set afterwards, and a test can create a further layout or model from them.
    std::shared_ptr<MachineImageLayout> build(const std::wstring& model = L"QIVS 4536") {
        open();
        return MachineImageLayout::create(settings, pictures, model);
    }
    // Takes the storages as they stand, so build() or open() has to run first.
    std::shared_ptr<MachineImageModel> model() {
        return MachineImageModel::create(settings, pictures, L"QIVS 4536");
    }
    // Lists a chain from its head onwards. The pointer is taken by value, so stepping along it
    // leaves the layout's own chain unchanged; a null head gives an empty list.
    static std::vector<std::wstring> names(std::shared_ptr<OptionChainPart> part) {
        std::vector<std::wstring> result;
        for (; part; part = part->getNext())
            result.push_back(part->getName());
        return result;
    }
    // Its presence is what counts, as the tests here do not look at pixels. Passing an empty
    // vector instead makes addEntry write no image.
    const std::vector<uint8_t> image = picturetest::solidBmp(4, 4, 0x808080);
};

TEST_F(MachineImageLayoutTest, TheBaseTakesTheLastFixedPositionAndItsTrays) {
    addEntry("body", baseEntry, image);
    auto layout = build();
    ASSERT_NE(layout, nullptr);
    const auto& base = layout->machineBase();
    EXPECT_EQ(base->getName(), L"body");
    EXPECT_EQ(base->position().x, 30);
    EXPECT_EQ(base->position().y, 40);
    ASSERT_EQ(base->trayItems().size(), 3u);  // the unnamed tray is left out
    EXPECT_EQ(base->trayItems()[0]->trayName(), L"tray1");
    // The entry gives tray1 no input arrow, yet a tray with a square gets one. The bin has an
    // output arrow and no square, so it ends up with the output picture alone.
    EXPECT_NE(base->trayItems()[1]->square(), nullptr);
    EXPECT_NE(base->trayItems()[1]->inputArrow(), nullptr);
    EXPECT_EQ(base->trayItems()[2]->square(), nullptr);
    EXPECT_EQ(base->trayItems()[2]->inputArrow(), nullptr);
    EXPECT_NE(base->trayItems()[2]->outputPicture(), nullptr);
}

TEST_F(MachineImageLayoutTest, NoPictureWithoutGroupBaseOrImage) {
    // The document itself is the same one that loads elsewhere; leaving out its image is enough to
    // get no layout.
    addEntry("body", baseEntry, {});
    EXPECT_EQ(build(), nullptr);
    EXPECT_EQ(MachineImageLayout::create(settings, pictures, L"qivs 4536"), nullptr);
}

TEST_F(MachineImageLayoutTest, AnEntryThatIsNoJsonEndsTheLoad) {
    addEntry("body", baseEntry, image);
    addEntry("broken", "{not json", image);
    open();
    // Creation throws instead of returning null, even though the base entry is readable. Opening
    // is done separately so that the expectation covers creation alone.
    EXPECT_THROW(MachineImageLayout::create(settings, pictures, L"QIVS 4536"), std::bad_alloc);
}

TEST_F(MachineImageLayoutTest, InsideOptionsOrderTheSideChainInEitherModelOrder) {
    const std::string a = entry("left_option", "A", R"("offset":[0,4])");
    const std::string b = entry("left_option", "B", R"("offset":[0,4],"inside_options":["A"])");
    const std::string c = entry("left_option", "C", R"("offset":[0,4])");
    addEntry("body", baseEntry, image);
    // The names b1, c2 and z3 put B ahead of the A it lists as inside, both by file name and by
    // the order of adding. The chain must still start with A, with B behind it and C last.
    addEntry("b1", b, image, "B");
    addEntry("c2", c, image, "C");
    addEntry("z3", a, image, "A");
    auto layout = build();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(names(layout->machineBase()->chains().left),
              (std::vector<std::wstring>{L"A", L"B", L"C"}));
}

TEST_F(MachineImageLayoutTest, AnInsideOptionListedFirstStaysNearerTheMachine) {
    // Here A comes before the B that lists it, so the order of the entries already agrees with the
    // chain expected.
    addEntry("a1", entry("right_option", "A", R"("offset":[0,4])"), image, "A");
    addEntry("b2", entry("right_option", "B", R"("offset":[0,4],"inside_options":["A"])"), image,
             "B");
    addEntry("body", baseEntry, image);
    auto layout = build();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(names(layout->machineBase()->chains().right),
              (std::vector<std::wstring>{L"A", L"B"}));
}

TEST_F(MachineImageLayoutTest, SideOptionsNeedAnOffsetOfExactlyTwoNumbers) {
    addEntry("a", entry("left_option", "one", R"("offset":[4])"), image);
    addEntry("b", entry("left_option", "three", R"("offset":[1,2,3])"), image);
    addEntry("body", baseEntry, image);
    auto layout = build();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->machineBase()->chains().left, nullptr);
    POINT offset{};
    EXPECT_FALSE(model()->getOffset(L"one", offset));
}

TEST_F(MachineImageLayoutTest, CommonOptionsChainBehindTheHeadAndNeedAConditionalOffset) {
    const std::string position = R"("position_list":[{"condition":"x-on","position":[1,1]}])";
    addEntry("body", baseEntry, image);
    addEntry("c1", entry("common_option", "A", position), image, "A");
    addEntry("c2", entry("common_option", "B", position), image, "B");
    addEntry("c3", entry("common_option", "C", position), image, "C");
    addEntry("c4",
             entry("common_option", "fixed",
                   R"("position_list":[{"condition":"fixed_position","position":[1,1]}])"),
             image);
    addEntry("c5",
             entry("common_option", "nocondition",
                   R"("position_list":[{"condition":"","position":[1,1]}])"),
             image);
    auto layout = build();
    ASSERT_NE(layout, nullptr);
    // The first option stays the head and each later one goes in directly behind it: A, then A B,
    // then A C B.
    EXPECT_EQ(names(layout->machineBase()->chains().common),
              (std::vector<std::wstring>{L"A", L"C", L"B"}));
}

TEST_F(MachineImageLayoutTest, DescriptionGettersReadWhatCounts) {
    addEntry("body", baseEntry, image);
    addEntry("opt", entry("common_option", "opt", R"("trayinfo":[{"trayname":"t",
        "outputarrow":{"position":[1,2],"direction":"","condition":"a-1"},
        "inputarrow":[{"position":[3,4],"pointer":true,"tippos":"Up"},{"position":[5]},
                      {"position":[6,7],"tippos":"left"}]}])"),
             image);
    addEntry("noimage", entry("common_option", "noimage"), {});
    open();
    auto description = model();
    // The option "noimage" has an entry but no image, so it is not listed. The base counts among
    // all option types.
    EXPECT_EQ(description->getOptionNames(L"all_option_type"),
              (std::vector<std::wstring>{L"body", L"opt"}));
    EXPECT_EQ(description->getBaseMachineName(), L"body");
    OutputArrow arrow;
    ASSERT_TRUE(description->getOutputArrow(L"opt", L"t", arrow));
    // The entry gives an empty direction, which reads as "down".
    EXPECT_EQ(arrow.direction, L"down");
    EXPECT_EQ(arrow.condition, L"a-1");
    std::vector<InputArrowPosition> inputs;
    ASSERT_TRUE(description->getInputArrows(L"opt", L"t", inputs));
    // Of the three input arrows the middle one has a single coordinate and is dropped, so index 1
    // below is the arrow at (6, 7).
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(inputs[0].pointer);
    // The entry says "Up", which is not taken over, unlike "left" in the other arrow.
    EXPECT_EQ(inputs[0].tipSide, L"unknown");
    EXPECT_EQ(inputs[1].x, 6);
    EXPECT_EQ(inputs[1].tipSide, L"left");
    EXPECT_EQ(description->getTrayNames(L"body"),
              (std::vector<std::wstring>{L"tray1", L"tray1", L"bin"}));
}

TEST_F(MachineImageLayoutTest, DefaultInputPositionsCentreTheFirstPictureOnTheSquare) {
    const auto positions =
        MachineImageLayout::defaultInputArrowPositions({100, 50}, {140, 90}, {16, 16});
    ASSERT_EQ(positions.size(), 5u);
    // With a picture 16 wide and the square's left edge at 100, the first x is 100 - 16 - 2 = 82
    // and the second 16 further left, 66. The others start 2 inside the edge at 102 and go right
    // in steps of 16. The shared y centres the height: 50 + (40 - 16) / 2 = 62.
    const int32_t xs[] = {82, 66, 102, 118, 134};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(positions[i].x, xs[i]);
        EXPECT_EQ(positions[i].y, 62);
    }
    EXPECT_TRUE(positions[0].pointer);
    EXPECT_EQ(positions[0].tipSide, L"left");
    EXPECT_EQ(positions[2].tipSide, L"right");
    EXPECT_FALSE(positions[4].pointer);
}

}  // namespace
