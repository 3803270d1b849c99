/*
 * Checks how the machine image coordinator turns settings into a picture of the printer, first
 * over a small hand-made archive and then over the sample printer's own. The coordinator reads a
 * model when told that values changed, keeps or rebuilds its picture, and asks its image box to
 * repaint if something differs. The small model lets a test replace settings, options and model
 * name directly, and nothing is noticed until the test calls onValueChanged. Painted results are
 * read back as pixels, with the trays' roles and the repaint count checked separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/include/CdbRecords.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineImage.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineImageCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"
#include "driver/ui/mono/gui/dll/tests/MachineImageFixture.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"
#include "platform/testing/WindowScript.h"

namespace {

// A settings model whose items are the values the test sets; the device options are the
// names it lists.
class PictureModel : public Application {
  public:
    // The base gets no collaborators; the overrides below answer from the public members, which
    // tests change freely between calls.
    PictureModel() : Application(nullptr, nullptr, nullptr) {}
    // A setting that the test has not listed answers null, as opposed to one listed with an empty
    // value. The records live in a map, whose elements keep their address when others are added,
    // so a pointer handed out earlier stays valid. The current value is set again on each call, so
    // a change in the settings shows when the item is next asked for.
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        auto found = values.find(name);
        if (found == values.end())
            return nullptr;
        CDB_Item_S& item = items_[name];
        item.currentValue = found->second.data();
        return &item;
    }
    std::vector<std::wstring> getOptionNames() override { return options; }
    std::wstring getModelName() override { return modelName; }

    std::map<std::wstring, std::wstring> values;
    std::vector<std::wstring> options;
    std::wstring modelName = L"QIVS 4536";

  private:
    std::map<std::wstring, CDB_Item_S> items_;
};

class MachineImageCoordinatorTest : public guitest::ControlMachine {
  protected:
    void SetUp() override {
        ControlMachine::SetUp();
        // A grey body with a black key pixel; tray "tray1" has a square.
        const auto body = picturetest::bmpBytes(
            40, 20, [](int32_t x, int32_t y) { return x + y == 0 ? 0 : 0x404040; });
        zip.file("g1/bmpinfo/body.json", picturetest::entry("base_machine", "body", R"(
            "trayinfo":[{"trayname":"tray1",
                         "traysquare":{"lefttop":[2,2],"rightbottom":[20,16]}}])"));
        zip.file("g1/bmpdata/body.bmp", picturetest::text(body));
        // Both the description and the bitmap must be in the archive before it is opened here.
        picturetest::openPictures(zip, pictures, settings);
    }
    // Each call makes a new coordinator over the shared model, so it has no earlier values to
    // compare with.
    std::shared_ptr<MachineImageCoordinator> coordinator(bool displaySelectedTray = true) {
        return MachineImageCoordinator::create(L"machine", model, window(), settings, pictures,
                                               displaySelectedTray);
    }
    // What the coordinator paints into its box, as 0x00RRGGBB.
    std::vector<uint32_t> painted(const std::shared_ptr<MachineImageCoordinator>& drawer) {
        auto box = ImageBoxComponent::create(L"machine", GeometryRecord{0, 0, 40, 20}, window(),
                                             drawer, ids, &metaData, storage, false);
        // The box is given the coordinator when created, but the coordinator learns of its box
        // only here, and the two must be joined before drawing. The draw call is then made by hand
        // into a white canvas of the same 40 by 20 size.
        drawer->setGui(box);
        box->show();
        picturetest::Canvas canvas(40, 20, RGB(255, 255, 255));
        box->onDrawItem(canvas.dc());
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const COLORREF c = canvas.at(x, y);
                // A COLORREF keeps red in its lowest byte, so the channels are put in the order
                // the expected colours use.
                pixels.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
            }
        return pixels;
    }
    static size_t count(const std::vector<uint32_t>& pixels, uint32_t colour) {
        return size_t(std::count(pixels.begin(), pixels.end(), colour));
    }

    testsupport::ZipBuilder zip;
    std::shared_ptr<LocalStorage> pictures;
    std::shared_ptr<LocalStorage> settings;
    std::shared_ptr<PictureModel> model = std::make_shared<PictureModel>();
};

// Each case maps a tray to the roles it plays. With slip sheets on, the standard role goes to the
// transparency tray, tray2, and tray1 is not listed. A cover shares its tray with the body pages,
// and two chapters on tray4 add their role once. A switch counts only if it reads exactly "on", so
// "On" and "on " give no roles.
TEST_F(MachineImageCoordinatorTest, TrayRolesFollowTheTrayAndCoverSettings) {
    struct Case {
        const char* what;
        std::map<std::wstring, std::wstring> values;
        TrayRoles expected;
    };
    const std::vector<Case> cases = {
        {"slip sheets",
         {{L"slipsheet", L"on"},
          {L"transparency_inputtray", L"tray2"},
          {L"slipsheet_inputtray", L"tray3"},
          {L"standardpages_inputtray", L"tray1"}},
         {{L"tray2", {L"standard_inputtray"}}, {L"tray3", {L"slipsheet_inputtray"}}}},
        {"front cover on the body's tray",
         {{L"standardpages_inputtray", L"tray1"},
          {L"frontcover", L"on"},
          {L"frontcover_inputtray", L"tray1"},
          {L"outputtray", L"bin"}},
         {{L"tray1", {L"standard_inputtray", L"frontcover_inputtray"}}, {L"bin", {L"outputtray"}}}},
        {"two chapters on one tray",
         {{L"chapterpages", L"on"},
          {L"chapterpages_setting", L"1:a:tray4;5:a:tray4;"},
          {L"backcover", L"on"},
          {L"backcover_inputtray", L"tray5"}},
         {{L"tray4", {L"chapterpages_inputtray"}}, {L"tray5", {L"backcover_inputtray"}}}},
        {"switches are exactly on",
         {{L"chapterpages", L"On"},
          {L"chapterpages_setting", L"1:a:tray4;"},
          {L"frontcover", L"on "},
          {L"frontcover_inputtray", L"tray1"}},
         {}},
        {"an empty tray adds nothing", {{L"standardpages_inputtray", L""}}, {}},
    };
    for (const Case& c : cases) {
        model->values = c.values;
        EXPECT_EQ(coordinator()->collectTrayRoles(), c.expected) << c.what;
    }
}

TEST_F(MachineImageCoordinatorTest, ValuesRepaintAndTheModelNameRebuilds) {
    model->options = {L"option_lct"};
    model->values = {{L"option_lct", L"notinstalled"}};
    auto drawer = coordinator();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->getTypeName(), L"MachineImageCoordinator");
    drawer->onValueChanged();
    const auto first = drawer->picture();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isValid());
    EXPECT_TRUE(drawer->hasChanged());
    // The same values a second time are no change, so the flag falls back to false.
    drawer->onValueChanged();
    EXPECT_FALSE(drawer->hasChanged());

    model->values[L"option_lct"] = L"installed";
    drawer->onValueChanged();
    EXPECT_TRUE(drawer->hasChanged());
    // A changed option keeps the picture object and only alters what it shows.
    EXPECT_EQ(drawer->picture(), first);
    EXPECT_EQ(drawer->featureValues().at(L"option_lct"), L"installed");

    // Another model name builds a new picture, which is not valid because the archive has none for
    // it. An empty name leaves no picture at all, so callers need to test for null as well as
    // validity.
    model->modelName = L"QIVS 9999";
    drawer->onValueChanged();
    EXPECT_TRUE(drawer->hasChanged());
    ASSERT_NE(drawer->picture(), nullptr);
    EXPECT_FALSE(drawer->picture()->isValid());
    model->modelName = L"";
    drawer->onValueChanged();
    EXPECT_EQ(drawer->picture(), nullptr);
}

TEST_F(MachineImageCoordinatorTest, TheSelectedTrayIsFramedOnlyWhenAsked) {
    model->values = {{L"standardpages_inputtray", L"tray1"}};
    constexpr uint32_t frame = 0x3D89F6;
    for (bool display : {false, true}) {
        auto drawer = coordinator(display);
        drawer->onValueChanged();
        const auto pixels = painted(drawer);
        EXPECT_GT(count(pixels, 0x404040), 0u) << display;
        // Frame pixels must be present exactly when display is asked for, so one comparison serves
        // both passes.
        EXPECT_EQ(count(pixels, frame) > 0, display) << display;
        EXPECT_EQ(pixels[0], 0xFFFFFFu) << display;  // the key pixel lets the background through
    }
}

TEST_F(MachineImageCoordinatorTest, OnlyAChangeAsksTheBoxToRepaint) {
    model->options = {L"option_lct"};
    model->values = {{L"option_lct", L"notinstalled"}, {L"standardpages_inputtray", L"tray1"}};
    auto drawer = coordinator();
    auto box = ImageBoxComponent::create(L"machine", GeometryRecord{0, 0, 40, 20}, window(), drawer,
                                         ids, &metaData, storage, false);
    drawer->setGui(box);
    // Set before the box is shown, so that repaint requests are kept and can be counted. The count
    // after showing is the baseline, which leaves the box's own first painting out.
    screen.keepRepaintLists = true;
    box->show();
    const size_t shown = screen.queuedWithErase().size();
    // The expected repaints are running totals, not numbers per step: the first look gives 1, the
    // unchanged step stays at 1, the option makes 2, the tray 3, and the last step adds none.
    const struct {
        const char* what;
        std::map<std::wstring, std::wstring> values;
        size_t repaints;
    } steps[] = {
        {"first look", model->values, 1},
        {"nothing changed", model->values, 1},
        {"an option", {{L"option_lct", L"installed"}, {L"standardpages_inputtray", L"tray1"}}, 2},
        {"a tray", {{L"option_lct", L"installed"}, {L"standardpages_inputtray", L"tray2"}}, 3},
        {"nothing again",
         {{L"option_lct", L"installed"}, {L"standardpages_inputtray", L"tray2"}},
         3},
    };
    for (const auto& step : steps) {
        model->values = step.values;
        drawer->onValueChanged();
        EXPECT_EQ(screen.queuedWithErase().size() - shown, step.repaints) << step.what;
    }
}

// The sample printer's own picture archive and tray pictures over its settings model.
class SamplePrinterPicture : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A failed ASSERT in the base leaves only the base's function, so it has to be asked about
        // here before going on with a half-built machine.
        if (HasFatalFailure())
            return;
        CreateDirectoryW(L"C:\\drivers", nullptr);
        // The archives must be on the machine's disk before the two stores below open them by
        // path.
        ASSERT_TRUE(testsupport::samplePictureArchive().write(L"C:\\drivers\\QIVS4536.miz"));
        ASSERT_TRUE(testsupport::SampleDriverData().write(L"C:\\drivers\\QIVSPICTURE.cfz"));
        pictures.reset(
            LocalStorage::create(L"QIVS Test", L"p1", L"C:\\drivers\\QIVS4536.miz", {}, L"miz"));
        settings.reset(
            LocalStorage::create(L"QIVS Test", L"p1", L"C:\\drivers\\QIVSPICTURE.cfz", {}, L"cfz"));
        ASSERT_NE(pictures, nullptr);
        ASSERT_NE(settings, nullptr);
        dialog = std::make_unique<guitest::StandInDialog>(&screen, 240, 160);
        ASSERT_NE(dialog->window(), nullptr);
    }
    // Goes from the inside out: the box's window is a child of the dialog, so the screen lets go
    // of it first, then the dialog and the stores follow, and the base comes last.
    void TearDown() override {
        screen.root.reset();
        dialog.reset();
        pictures.reset();
        settings.reset();
        SampleModelMachine::TearDown();
    }

    // The box's pixels (0x00RRGGBB) once the coordinator has painted it, written as a picture.
    std::vector<uint32_t> show(const std::string& pictureName, LONG& width) {
        auto drawer = MachineImageCoordinator::create(L"machine", model, dialog->window(), settings,
                                                      pictures, true);
        auto box =
            ImageBoxComponent::create(L"machine", GeometryRecord{0, 0, 176, 120}, dialog->window(),
                                      drawer, ids, metaData.get(), settings, false);
        drawer->setGui(box);
        screen.root = box;
        box->show();
        // The box is already showing, but the coordinator reads the model only now, so this must
        // come before the picture is written and the pixels are taken.
        drawer->onValueChanged();
        EXPECT_TRUE(drawer->picture() && drawer->picture()->isValid());
        EXPECT_TRUE(platform::testing::writeWindowPicture(box->getHandle(),
                                                          guitest::guiPicturePath(pictureName)));
        LONG height = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::testing::windowPixels(box->getHandle(), width, height, pixels));
        return pixels;
    }

    std::shared_ptr<ControlIdPool> ids = std::make_shared<ControlIdPool>();
    guitest::ScreenDouble screen;
    std::unique_ptr<guitest::StandInDialog> dialog;
    std::shared_ptr<LocalStorage> pictures;
    std::shared_ptr<LocalStorage> settings;
};

// Points are probed in the shown box with the unit absent and then installed, while tray 1 stays
// selected, so the frame must not depend on the unit.
TEST_F(SamplePrinterPicture, TheFeedUnitShowsOnlyWhileInstalledAndTheSelectedTrayIsFramed) {
    constexpr uint32_t body = 0xE8E8E8;
    constexpr uint32_t frame = 0x3D89F6;
    ASSERT_TRUE(model->setValue(L"standardpages_inputtray", L"tray1", false));
    for (bool installed : {false, true}) {
        ASSERT_TRUE(model->setValue(L"option_papertray", installed ? L"installed" : L"notinstalled",
                                    false));
        LONG width = 0;
        const auto pixels =
            show(installed ? "machine_with_feed_unit.png" : "machine_without_feed_unit.png", width);
        // Guarantees 120 full rows, so the probes below, which go no lower than row 102, stay
        // within the vector; a shorter result ends the test before any indexing.
        ASSERT_GE(pixels.size(), size_t(120 * width));
        auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
        EXPECT_EQ(at(100, 50), body) << installed;               // the body
        // Comparing two truth values covers both passes: the body colour must be at this point
        // when the unit is installed and must not be there otherwise.
        EXPECT_EQ(at(50, 102) == body, installed) << installed;  // the feed unit below it
        EXPECT_EQ(at(55, 66), frame) << installed;               // tray 1's frame
        EXPECT_NE(at(55, 78), frame) << installed;               // tray 2 is not framed
    }
}

}  // namespace
