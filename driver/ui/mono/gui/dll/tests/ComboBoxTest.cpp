/*
 * Checks a combo box with icons as a pair of windows, the outer control and the combo box inside
 * it. Tests fill it directly or through its accessor, then read it back with window messages: item
 * count, image indexes, window text and width of the dropped list. A recording reader counts the
 * coordinator runs, which separates choices that must be reported from selections set by the
 * program.
 */
#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "driver/ui/mono/gui/dll/controls/ComboBoxAccessor.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"

namespace {

// The paper-size icons at (4, 5): the blue mark, or its grey in the disabled picture.
constexpr COLORREF kMark = RGB(0x20, 0x40, 0xC0);
constexpr COLORREF kGreyMark = RGB(0x90, 0x90, 0x90);

class ComboBoxes : public guitest::ListMachine {
  protected:
    std::shared_ptr<ComboBoxComponent> combo(int32_t width = 120, bool withIcons = true) {
        auto made =
            ComboBoxComponent::create(L"documentsize", GeometryRecord{5, 5, width, 14}, window(),
                                      reader, ids, &wordingData, withIcons ? storage : nullptr);
        EXPECT_NE(made, nullptr);
        // The reader and the screen always refer to the box made last, so a test that makes a
        // second one no longer reaches the first through them.
        reader->accessor = std::make_shared<ComboBoxAccessor>(made);
        screen.root = made;
        made->show();
        return made;
    }
    static LRESULT send(const std::shared_ptr<ComboBoxComponent>& box, UINT message,
                        WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(box->getHandle(), message, wParam, lParam);
    }
    // Asks for the two image indexes only. An index of -1 means that the item has no icon.
    static COMBOBOXEXITEMW item(const std::shared_ptr<ComboBoxComponent>& box, int index) {
        COMBOBOXEXITEMW it{};
        it.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        it.iItem = index;
        send(box, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        return it;
    }
    // The pixels of an image list cannot be read directly, so the image is drawn on a 16 x 16
    // bitmap and one pixel of the mark is taken from there.
    static COLORREF markOf(HIMAGELIST list, int image) {
        HDC screenDc = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screenDc);
        HBITMAP canvas = CreateCompatibleBitmap(screenDc, 16, 16);
        HGDIOBJ old = SelectObject(memory, canvas);
        ImageList_Draw(list, image, memory, 0, 0, ILD_NORMAL);
        const COLORREF colour = GetPixel(memory, 4, 5);
        SelectObject(memory, old);
        DeleteObject(canvas);
        DeleteDC(memory);
        ReleaseDC(nullptr, screenDc);
        return colour;
    }
};

TEST_F(ComboBoxes, TheInnerBoxIsFoundAndBothWindowsAnswerForTheComponent) {
    auto box = combo();
    ASSERT_NE(box->innerWindow(), nullptr);
    EXPECT_EQ(GetParent(box->innerWindow()), box->getHandle());
    EXPECT_TRUE(GetWindowLongPtrW(box->innerWindow(), GWL_STYLE) & CBS_HASSTRINGS);
    EXPECT_EQ(box->findNameByWindow(box->innerWindow()), L"documentsize");
    EXPECT_EQ(box->findNameByWindow(box->getHandle()), L"documentsize");
    // A window that does not belong to the box gives an empty name, so callers can tell a miss
    // from a hit.
    EXPECT_EQ(box->findNameByWindow(window()), L"");
    EXPECT_TRUE(box->setFocus());
    EXPECT_EQ(GetFocus(), box->innerWindow());
    // The component's height is the field's, not the 512 pixels of the open list's room.
    RECT r{};
    GetWindowRect(box->getHandle(), &r);
    EXPECT_EQ(box->getRect().bottom - box->getRect().top, r.bottom - r.top);
    // The call disables the box whatever its argument seems to say: from here on setFocus is
    // refused, and setEnabled is what undoes it.
    box->setDisabled(false);
    EXPECT_FALSE(box->setFocus());
}

TEST_F(ComboBoxes, ItemsWithoutBitmapHaveTheTextMaskOnly) {
    auto box = combo();
    ComboBoxAccessor accessor(box);
    accessor.addItemByValue(L"custom", L"Custom", false);
    // An item without a picture does not bring the image list into being; the a4 item after it
    // does.
    EXPECT_EQ(send(box, CBEM_GETIMAGELIST), 0);
    accessor.addItemByValue(L"a4", L"A4", false);
    accessor.addItemByValue(L"a3", L"A3", true);  // not offered: left out
    accessor.addItem(L"letter", false);
    EXPECT_EQ(send(box, CB_GETCOUNT), 3);
    EXPECT_NE(send(box, CBEM_GETIMAGELIST), 0);
    EXPECT_EQ(item(box, 0).iImage, -1);
    EXPECT_EQ(item(box, 1).iImage, 0);
    EXPECT_EQ(item(box, 1).iSelectedImage, 0);
    // The a3 item was left out and used up no image, so letter gets the second one, index 1.
    EXPECT_EQ(item(box, 2).iImage, 1);

    // Without a storage no item has an icon.
    auto plain = combo(120, false);
    plain->addItemText(L"a4", L"A4");
    EXPECT_EQ(send(plain, CBEM_GETIMAGELIST), 0);
    EXPECT_EQ(item(plain, 0).iImage, -1);
}

TEST_F(ComboBoxes, ADisabledBoxShowsDisabledPicturesWhereThereAreSome) {
    auto box = combo();
    // Disabled before the items are added, so their pictures are picked for the disabled state
    // from the start.
    box->setDisabled(false);
    box->addItemText(L"a4", L"A4");
    box->addItemText(L"a3", L"A3");
    const auto list = reinterpret_cast<HIMAGELIST>(send(box, CBEM_GETIMAGELIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(markOf(list, item(box, 0).iImage), kGreyMark);
    // a3 has no disabled picture and keeps its normal blue mark.
    EXPECT_EQ(markOf(list, item(box, 1).iImage), kMark);
}

TEST_F(ComboBoxes, SelectionByValueAndSelectNext) {
    auto box = combo();
    EXPECT_EQ(box->getSelectedValue(), L"");
    for (const wchar_t* value : {L"a4", L"a3", L"letter"})
        box->addItemKey(value);
    box->selectValue(L"letter");
    EXPECT_EQ(reader->accessor->getValue(), L"letter");
    // A value that is not in the list falls back to the first item, a4, and does not keep letter.
    box->selectValue(L"b5");
    EXPECT_EQ(box->getSelectedValue(), L"a4");
    box->selectValue(L"letter");
    // From the last item the selection wraps round to the first.
    reader->accessor->selectNext();
    EXPECT_EQ(box->getSelectedValue(), L"a4");
    EXPECT_EQ(GetFocus(), box->innerWindow());
    // One entry only: the calls of selectValue above did not run the coordinator, selectNext did.
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"a4"}));
    box->setDisabled(false);
    // On a disabled box this does nothing, so the count stays at 1.
    box->selectNext();
    EXPECT_EQ(reader->runs, 1);
    // An accessor without a box must bear both calls, giving an empty value.
    ComboBoxAccessor(nullptr).selectNext();
    EXPECT_EQ(ComboBoxAccessor(nullptr).getValue(), L"");

    box->setEnabled();
    reader->accessor->clearItems();
    EXPECT_EQ(send(box, CB_GETCOUNT), 0);
    EXPECT_EQ(box->maxTextWidth(), 0);
}

TEST_F(ComboBoxes, ChoosingAnItemRunsTheCoordinator) {
    auto box = combo();
    for (const wchar_t* value : {L"a4", L"a3"})
        box->addItemKey(value);
    platform::testing::chooseItem(box->getHandle(), 1);
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"a3"}));
}

TEST_F(ComboBoxes, TheWindowTextIsTheSelectedValuesDisplayText) {
    // The wording's key is the feature's name and the value joined by an underscore.
    wordingData.wordings.texts[L"documentsize_a4"] = L"A4 (210 x 297 mm)";
    auto box = combo();
    box->addItemKey(L"a3");
    box->addItemKey(L"a4");
    box->selectValue(L"a4");
    for (HWND window : {box->getHandle(), box->innerWindow()}) {
        wchar_t text[32] = {};
        EXPECT_EQ(GetWindowTextW(window, text, 32), 17);
        EXPECT_STREQ(text, L"A4 (210 x 297 mm)");
        wchar_t cut[8] = {L'x', L'x', L'x', L'x', L'x', L'x', L'x', L'x'};
        // A buffer of 4 holds 3 characters and the terminator, and the returned length leaves the
        // terminator out.
        EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(cut)), 3);
        EXPECT_EQ(std::wstring(cut), L"A4 ");
        wchar_t untouched[2] = {L'x', L'y'};
        // With room for nothing, not even a terminator may be written.
        EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(untouched)), 0);
        EXPECT_EQ(untouched[0], L'x');
    }
    // A value without wording shows itself.
    box->selectValue(L"a3");
    wchar_t text[32] = {};
    GetWindowTextW(box->getHandle(), text, 32);
    EXPECT_STREQ(text, L"a3");
}

TEST_F(ComboBoxes, TheDroppedListWidensOnlyWhenItsItemsNeedMore) {
    struct Case {
        int32_t width;
        int items;
        bool widened;
        bool scrollBar;
    };
    // A narrow box must widen, with room for the scroll bar only when 60 items make one necessary;
    // the wide box already fits its texts and keeps its width.
    const Case cases[] = {
        {60, 3, true, false},
        {60, 60, true, true},
        {230, 3, false, false},
    };
    for (const Case& c : cases) {
        auto box = combo(c.width);
        // The first item is a4 because it has an icon: the icon size asked for below needs an
        // image list.
        for (int i = 0; i < c.items; ++i)
            box->addItemText(i == 0 ? L"a4" : L"v" + std::to_wstring(i),
                             L"A paper size of a long name " + std::to_wstring(i));
        const LRESULT before = send(box, CB_GETDROPPEDWIDTH);
        // The click opens the list, which is when the width is worked out; closing it again leaves
        // the new width to be read.
        platform::testing::click(box->getHandle());
        SendMessageW(box->getHandle(), CB_SHOWDROPDOWN, FALSE, 0);
        int cx = 0, cy = 0;
        ASSERT_TRUE(ImageList_GetIconSize(
            reinterpret_cast<HIMAGELIST>(send(box, CBEM_GETIMAGELIST)), &cx, &cy));
        // With a text of 150 and an icon of 16 this gives 150 + 16 + 4 + 7 = 177, or 194 with the
        // scroll bar's 17.
        const LRESULT expected = (c.scrollBar ? 17 : 0) + box->maxTextWidth() + cx + 4 + 7;
        EXPECT_EQ(send(box, CB_GETDROPPEDWIDTH), c.widened ? expected : before) << c.width;
        // Opening and closing without a choice must not run the coordinator.
        EXPECT_EQ(reader->runs, 0);
    }
}

}  // namespace
