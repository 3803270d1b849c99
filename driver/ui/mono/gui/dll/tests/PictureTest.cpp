// A dialog built of the components directly, captured as a picture under the build folder: a
// group box with a push button, a meter at 50, and a balloon beside a disabled group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/BalloonIconComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/RangeMeter.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"

namespace {

constexpr uint32_t kIndicator = 0x0000C0;
constexpr uint32_t kMeterInside = 0xE0E0E0;
constexpr uint32_t kBalloonEdge = 0x202060;

class Picture : public guitest::ControlMachine {};

TEST_F(Picture, ADialogOfComponents) {
    // The value 50 is the middle of the range, which puts the indicator near the middle of the 110
    // pixel meter.
    auto model = std::make_shared<guitest::RangeModel>(0, 100);
    model->setCurrent(L"50");
    auto root = GuiContainer::create(L"root", window());
    auto settings =
        GuiContainer::createGroupBox(L"settings", GeometryRecord{8, 8, 160, 50}, window(), ids,
                                     &metaData, GuiContainer::GroupBox, L"Settings");
    settings->addChild(PushButtonComponent::create(L"Apply", GeometryRecord{16, 26, 60, 20},
                                                   window(), {}, ids, &metaData,
                                                   GuiComponent::kNoId));
    // The box takes the meter as its coordinator, so the meter is made first and gets its box
    // afterwards.
    auto meter = RangeMeter::create(L"density", model, window(), storage, L"meter_background");
    auto gauge = ImageBoxComponent::create(L"density", GeometryRecord{8, 70, 110, 6}, window(),
                                           meter, ids, &metaData, storage, false);
    meter->setGui(gauge);
    auto locked = GuiContainer::create(L"locked", window());
    auto duplex = PushButtonComponent::create(L"Duplex", GeometryRecord{8, 90, 80, 18}, window(),
                                              {}, ids, &metaData, GuiComponent::kNoId);
    auto balloon = BalloonIconComponent::create(L"balloon", GeometryRecord{92, 90, 14, 14},
                                                window(), {}, ids, &metaData, storage, false);
    locked->addChild(duplex);
    locked->addChild(balloon);
    // The target is set once both controls exist. They share one group, so its state reaches the
    // button and the balloon together.
    balloon->setBalloonTarget(duplex);
    for (const auto& child : std::vector<std::shared_ptr<GuiComponent>>{settings, gauge, locked})
        root->addChild(child);
    screen.root = root;
    root->show();
    // After this call with false the button is disabled and the balloon shown, as the last two
    // checks expect.
    locked->setDisabled(false);
    // Passes the model's value on to its observers before the picture is taken.
    model->notifyObservers();

    // Written ahead of the pixel checks, so the picture is there to look at when one of them
    // fails.
    EXPECT_TRUE(
        platform::testing::writeWindowPicture(window(), guitest::guiPicturePath("components.png")));

    // The indicator covers the meter's columns 51 to 58 (rows 1 to 4 are whole).
    LONG width = 0;
    const auto meterPixels = controlPixels(gauge->getHandle(), width);
    // The index below is computed from the width, so a wrong one must stop the test.
    ASSERT_EQ(width, 110);
    const size_t row = 2 * static_cast<size_t>(width);
    // The columns tested reach 11 beyond the indicator on each side, so a shifted one or one of
    // another width fails.
    for (LONG x = 40; x < 70; ++x) {
        const bool indicator = x >= 51 && x <= 58;
        EXPECT_EQ(meterPixels[row + x], indicator ? kIndicator : kMeterInside) << x;
    }

    // The balloon starts 1 pixel in: its left edge at column 1, its third row at row 3.
    const auto balloonPixels = controlPixels(balloon->getHandle(), width);
    // The second capture has overwritten width, and the lambda reads it by reference: it fits the
    // balloon's pixels, no longer the meter's.
    auto at = [&](LONG x, LONG y) { return balloonPixels[size_t(y) * size_t(width) + x]; };
    EXPECT_EQ(at(1, 3), kBalloonEdge);
    EXPECT_NE(at(0, 3), kBalloonEdge);
    // The same for the top edge, with row and column exchanged.
    EXPECT_EQ(at(3, 1), kBalloonEdge);
    EXPECT_NE(at(3, 0), kBalloonEdge);
    // Its corner's colour was transparent.
    EXPECT_NE(at(1, 1), 0xFF00FFu);
    EXPECT_TRUE(IsWindowVisible(balloon->getHandle()));
    // The group's state has to reach the real window of its child, not only the component.
    EXPECT_FALSE(IsWindowEnabled(duplex->getHandle()));
}

}  // namespace
