// A dialog of the list-like components, captured as a picture under the build folder: a
// checked check box, a radio group, a combo box with paper-size icons and a two-column list
// view with menu icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/RadioButtonContainer.h"
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonComponent.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"

namespace {

// The blue of the paper-size marks and the frame of the menu icons.
constexpr uint32_t kPaperMark = 0x2040C0;
constexpr uint32_t kMenuFrame = 0x203040;

class ListPicture : public guitest::ListMachine {
  protected:
    // One pixel of exactly this colour is enough; a blended shade does not count.
    static bool shows(HWND control, uint32_t colour) {
        LONG width = 0;
        const auto pixels = controlPixels(control, width);
        return std::find(pixels.begin(), pixels.end(), colour) != pixels.end();
    }
};

// The controls are built and hung under one root, shown, and only then filled and selected. The
// picture is taken after the pending selection has been applied, and the checks after it look at
// both component state and drawn pixels.
TEST_F(ListPicture, ADialogOfListControls) {
    // Options are looked up as group, underscore, option: the combo box named "documentsize" finds
    // "a4" under "documentsize_a4". The two menu entries title the columns "name" and "note" of
    // the list view.
    wordingData.wordings.texts = {{L"staple", L"Staple"},
                                  {L"orientation_portrait", L"Portrait"},
                                  {L"orientation_landscape", L"Landscape"},
                                  {L"documentsize_a4", L"A4"},
                                  {L"documentsize_a3", L"A3"},
                                  {L"documentsize_letter", L"Letter"},
                                  {L"menu_name", L"Page"},
                                  {L"menu_note", L"Contents"}};
    auto root = GuiContainer::create(L"root", window());
    auto staple = TwoStateButtonComponent::create(L"staple", GeometryRecord{8, 6, 100, 14},
                                                  window(), reader, ids, &wordingData);
    auto orientation = RadioButtonContainer::create(L"orientation", GeometryRecord{8, 24, 100, 32},
                                                    window(), reader, ids, &wordingData);
    // The buttons are placed in the dialog's coordinates, not the group's: the first starts at the
    // group's own corner (8, 24), and the second ends at 40 + 14 = 54, inside the group's lower
    // edge of 56.
    orientation->addButton(L"portrait", GeometryRecord{8, 24, 100, 14});
    orientation->addButton(L"landscape", GeometryRecord{8, 40, 100, 14});
    auto size = ComboBoxComponent::create(L"documentsize", GeometryRecord{120, 6, 110, 14},
                                          window(), reader, ids, &wordingData, storage);
    auto menu = ListViewComponent::create(L"menu", GeometryRecord{8, 62, 222, 70}, window(), reader,
                                          ids, &wordingData, storage, ListViewComponent::ReportView,
                                          {{L"name", 90}, {L"note", 128}});
    // The children have different types, so the vector names their common base to let one loop add
    // them in order.
    for (const std::shared_ptr<GuiComponent>& child :
         std::vector<std::shared_ptr<GuiComponent>>{staple, orientation, size, menu})
        root->addChild(child);
    screen.root = root;
    root->show();

    staple->check();
    orientation->setEnabled();
    orientation->enableOption(L"portrait");
    orientation->enableOption(L"landscape");
    orientation->select(L"landscape");
    for (const wchar_t* value : {L"a4", L"a3", L"letter"})
        size->addItemKey(value);
    size->selectValue(L"a4");
    menu->addItemTexts(L"basic", {L"Basic", L"Copies, duplex"});
    menu->addItemTexts(L"paper", {L"Paper", L"Size, source, type"});
    menu->selectValue(L"paper");
    // The list view holds a selection back until its dialog gets a message that is not a
    // notification. Without this one the picture would lack the selected row and the last check
    // would not find "paper".
    SendMessageW(window(), WM_USER, 0, 0);

    // A picture that cannot be written fails the test but does not end it, so the state checks
    // below still report.
    EXPECT_TRUE(
        platform::testing::writeWindowPicture(window(), guitest::guiPicturePath("lists.png")));

    EXPECT_TRUE(staple->isChecked());
    EXPECT_EQ(orientation->getSelected(), L"landscape");
    // Finding these colours proves that the icons were really drawn, which the components' state
    // alone would not show.
    EXPECT_TRUE(shows(size->getHandle(), kPaperMark));
    EXPECT_TRUE(shows(menu->getHandle(), kMenuFrame));
    EXPECT_EQ(menu->getSelectedValue(), L"paper");
}

}  // namespace
