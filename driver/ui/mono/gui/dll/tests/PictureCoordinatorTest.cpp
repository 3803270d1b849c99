/*
 * Checks three coordinators behind picture controls: one picks a named picture for a feature and
 * its value, one opens a web page for an address in the model, and one has a renderer paint a
 * configuration picture. The first two need no real window; a recording box and the recorded shell
 * calls show what they did. For the third, an update collects the values the renderer asks for,
 * and a changed value queues a repaint, in which the renderer erases and paints. The renderer has
 * to be set before the update, or no values are collected.
 */
#include "driver/ui/mono/gui/dll/coordinators/ImageCoordinator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ConfigImageCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/NetPanelView.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/ItemModel.h"
#include "platform/testing/Recorder.h"

namespace pt = platform::testing;

namespace {

using guitest::ItemModel;

// An image box that reports what it was asked to draw and finds only the pictures it knows.
class RecordingImageBox : public ImageBoxComponent {
  public:
    explicit RecordingImageBox(std::set<std::wstring> pictures)
        : ImageBoxComponent(L"box", GeometryRecord{}, kNoId, nullptr, {}, nullptr, nullptr, nullptr,
                            Image{}),
          pictures_(std::move(pictures)) {}
    bool drawNamedImage(const std::wstring& name, const std::wstring& suffix) override {
        const std::wstring picture = suffix.empty() ? name : name + L"_" + suffix;
        // Noted before the lookup, so that names that are not found appear too, in the order they
        // were tried.
        asked.push_back(picture);
        return pictures_.count(picture) != 0;
    }

    std::vector<std::wstring> asked;

  private:
    std::set<std::wstring> pictures_;
};

// For a disabled feature the names go from the most to the least specific:
// staple_topleft_disabled, staple_disabled, staple_topleft, staple. The search ends at the first
// picture found, and an enabled feature skips the two disabled names. If nothing is found, the
// list simply ends after staple.
TEST(ImageCoordinators, ADisabledFeatureFallsBackThroughItsPictures) {
    auto model = std::make_shared<ItemModel>();
    model->set(L"staple", L"topleft", true);
    const struct {
        std::set<std::wstring> pictures;
        std::wstring prefix;
        bool disabled;
        std::vector<std::wstring> asked;
    } cases[] = {
        {{L"staple_topleft_disabled"}, L"", true, {L"staple_topleft_disabled"}},
        {{L"staple_disabled", L"staple_topleft"},
         L"",
         true,
         {L"staple_topleft_disabled", L"staple_disabled"}},
        {{L"staple_topleft"},
         L"",
         true,
         {L"staple_topleft_disabled", L"staple_disabled", L"staple_topleft"}},
        {{},
         L"",
         true,
         {L"staple_topleft_disabled", L"staple_disabled", L"staple_topleft", L"staple"}},
        {{}, L"", false, {L"staple_topleft", L"staple"}},
        {{L"big_staple_topleft"}, L"big", false, {L"big_staple_topleft"}},
    };
    for (const auto& c : cases) {
        // The third argument is the disabled flag; it replaces the state set before the loop.
        model->set(L"staple", L"topleft", c.disabled);
        auto coordinator =
            ImageCoordinator::create(L"picture", model, nullptr, L"staple", c.prefix);
        auto box = std::make_shared<RecordingImageBox>(c.pictures);
        coordinator->setGui(box);
        coordinator->setGui(std::make_shared<RecordingImageBox>(c.pictures));  // ignored
        coordinator->onModelUpdate();
        // The update and this call together may give only one round of tries, since the lists are
        // compared whole.
        coordinator->execute();
        EXPECT_EQ(box->asked, c.asked);
    }
}

TEST(ImageCoordinators, TheWebPageOpensOnlyForAPlainAddress) {
    auto model = std::make_shared<ItemModel>();
    auto view = NetPanelView::create(L"netpanel", model);
    ASSERT_NE(view, nullptr);
    const struct {
        const wchar_t* address;
        const wchar_t* page;  // null: nothing opens
    } cases[] = {
        {L"192.168.0.5", L"http://192.168.0.5"},
        {L"printer-3.example.com", L"http://printer-3.example.com"},
        {L"fe80::1", L"http://[fe80::1]"},
        {L"fe80::1%eth0", L"http://[fe80::1%eth0]"},
        {L"a b", nullptr},
        {L"x/../y", nullptr},
        {L"host\" --new-window", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        model->set(L"npvportname", c.address);
        // The record keeps growing from case to case, so only the difference to this count tells
        // what one case opened.
        const size_t before = platform::recordedShellExecutes().size();
        view->execute();
        const auto opened = platform::recordedShellExecutes();
        if (!c.page) {
            EXPECT_EQ(opened.size(), before) << c.address;
            continue;
        }
        // Must hold before back() is used: the list could be empty, or its last entry could belong
        // to an earlier case.
        ASSERT_EQ(opened.size(), before + 1) << c.address;
        const auto& record = opened.back();
        EXPECT_EQ(record.owner, nullptr);
        EXPECT_EQ(record.operation, L"open");
        EXPECT_EQ(record.file, c.page);
        EXPECT_EQ(record.parameters, L"");
        EXPECT_EQ(record.directory, L"");
        EXPECT_EQ(record.show, SW_SHOWNORMAL);
    }
}

// The renderer the configuration picture gets, as a test double.
class RendererDouble : public RenderPlugin {
  public:
    // Both items are collected, but only documentsize is also an erase trigger. The repaint test
    // relies on that difference.
    std::vector<std::wstring> getItemList() override { return {L"documentsize", L"copies"}; }
    std::vector<std::wstring> getEraseTriggerList() override { return {L"documentsize"}; }
    bool paint(const Values& values, HDC dc) override {
        // Keeps a copy of the values for each paint, so the size of the list is the number of
        // paints.
        painted.push_back(values);
        // A black square in the middle of the picture.
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        RECT r{10, 10, 20, 20};
        FillRect(dc, &r, black);
        DeleteObject(black);
        return answer;
    }
    void eraseBackground(HDC, const RECT& rect) override { erased.push_back(rect); }

    std::vector<Values> painted;
    std::vector<RECT> erased;
    bool answer = true;
};

}  // namespace

namespace {

class ConfigImages : public guitest::ControlMachine {
  protected:
    void SetUp() override {
        ControlMachine::SetUp();
        // A fatal failure in the base's SetUp returns only from that function; without this check
        // the code below would go on with a window that may not exist.
        if (HasFatalFailure())
            return;
        model->set(L"documentsize", L"a4");
        model->set(L"copies", L"2");
        coordinator = ConfigImageCoordinator::create(L"config", nullptr, model, window(), storage,
                                                     nullptr, L"local:preview/config.json",
                                                     L"renderer.dll", false, true);
        ASSERT_NE(coordinator, nullptr);
        box = ImageBoxComponent::create(L"config", GeometryRecord{10, 10, 60, 40, 0}, window(),
                                        coordinator, ids, &metaData, storage, false);
        ASSERT_NE(box, nullptr);
        // The box was created with the coordinator and the coordinator now gets the box, so the
        // coordinator has to be made first.
        coordinator->setGui(box);
        screen.root = box;
        box->show();
    }
    // Gives up the coordinator and the renderer before the base's teardown, the reverse of the
    // order in SetUp.
    void TearDown() override {
        coordinator.reset();
        renderer.reset();
        ControlMachine::TearDown();
    }
    void update() {
        coordinator->onModelUpdate();
        coordinator->onValueChanged();
    }

    // Puts the double in the place of the plug-in. This also works after updates that found no
    // renderer, as the first test shows.
    void useRenderer() {
        renderer = std::make_shared<RendererDouble>();
        coordinator->setRenderer(renderer);
    }

    std::shared_ptr<ItemModel> model = std::make_shared<ItemModel>();
    std::shared_ptr<RendererDouble> renderer;
    std::shared_ptr<ConfigImageCoordinator> coordinator;
    std::shared_ptr<ImageBoxComponent> box;
};

TEST_F(ConfigImages, WithoutARendererNothingIsCollected) {
    // No plug-in archive beside this program: the renderer cannot be made.
    update();
    update();
    EXPECT_TRUE(coordinator->values().empty());
    useRenderer();
    update();
    // The paper size adds two entries of its own, the width and height the model answers for a4:
    // 210 and 297.
    const ConfigImageCoordinator::Values expected{{L"copies", L"2"},
                                                  {L"documentsize", L"a4"},
                                                  {L"documentsize_x", L"210"},
                                                  {L"documentsize_y", L"297"}};
    EXPECT_EQ(coordinator->values(), expected);
    ASSERT_FALSE(model->paperAsked.empty());
    EXPECT_EQ(model->paperAsked.back(), std::make_pair(std::wstring(L"a4"), 0));
}

TEST_F(ConfigImages, OnlyAnEraseTriggerRepaintsWithErasing) {
    useRenderer();
    screen.keepRepaintLists = true;
    update();
    // Empties the queues, so that the counts below come from the one change that follows.
    screen.repaint(window());
    // The renderer asks for copies but does not list it as a trigger, so the old picture is
    // painted over without erasing.
    model->set(L"copies", L"3");
    coordinator->onValueChanged();
    EXPECT_EQ(screen.queuedWithErase().size(), 0u);
    EXPECT_EQ(screen.queuedWithoutErase().size(), 1u);
    screen.repaint(window());
    coordinator->onValueChanged();  // nothing changed: no repaint
    EXPECT_TRUE(screen.queuedWithoutErase().empty());
    model->set(L"documentsize", L"a3");
    coordinator->onValueChanged();
    EXPECT_EQ(screen.queuedWithErase().size(), 1u);
}

TEST_F(ConfigImages, ThePictureKeepsItsFirstSize) {
    useRenderer();
    update();
    LONG width = 0;
    // Rows follow each other in this array, and the call also sets width, which the index below
    // needs.
    const std::vector<uint32_t> pixels = controlPixels(box->getHandle(), width);
    ASSERT_FALSE(renderer->painted.empty());
    RECT r{};
    GetWindowRect(box->getHandle(), &r);
    EXPECT_EQ(coordinator->drawingWidth(), r.right - r.left);
    EXPECT_EQ(coordinator->drawingHeight(), r.bottom - r.top);
    ASSERT_FALSE(renderer->erased.empty());
    EXPECT_EQ(renderer->erased.back().right, r.right - r.left);
    // The double's black square reached the box.
    EXPECT_EQ(pixels[static_cast<size_t>(15 * width + 15)], 0u);

    // The window grows to 200 x 150, but the drawing size and the erased area must stay those of
    // r, measured before.
    SetWindowPos(box->getHandle(), nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    box->invalidate(true);
    controlPixels(box->getHandle(), width);
    // Shows that the box really painted again, so the checks below do not just see the first
    // paint's figures.
    EXPECT_GT(renderer->painted.size(), 1u);
    EXPECT_EQ(coordinator->drawingWidth(), r.right - r.left);
    EXPECT_EQ(renderer->erased.back().bottom, r.bottom - r.top);
}

}  // namespace
