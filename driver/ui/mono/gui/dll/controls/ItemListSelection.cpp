/*
 * Reads and advances the selection of a list box or combo box through a table of message numbers,
 * so the same two functions serve both kinds of control. A selection travels from the item's index
 * to its item data, which is an id, and from there through the id table to the value.
 */
#include "driver/ui/mono/gui/dll/controls/ItemListSelection.h"

#include <memory>

#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/ValueIdTable.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

const ItemListMessages kListBoxMessages{LB_GETCURSEL, LB_SETCURSEL, LB_GETCOUNT, LB_GETITEMDATA};
const ItemListMessages kComboBoxMessages{CB_GETCURSEL, CB_SETCURSEL, CB_GETCOUNT, CB_GETITEMDATA};

std::wstring selectedItemValue(HWND window, const ItemListMessages& messages,
                               const ValueIdTable& ids) {
    const LRESULT index = SendMessageW(window, messages.getCurSel, 0, 0);
    // Both message families answer -1 when nothing is selected.
    if (index < 0)
        return std::wstring();
    const LRESULT id = SendMessageW(window, messages.getItemData, WPARAM(index), 0);
    return ids.valueFor(static_cast<int32_t>(id));
}

void selectNextItem(GuiComponent& component, const ItemListMessages& messages) {
    std::shared_ptr<Coordinator> target = component.coordinator();
    if (!target || !component.isEnabled())
        return;
    HWND window = component.getHandle();
    const LRESULT current = SendMessageW(window, messages.getCurSel, 0, 0);
    const LRESULT count = SendMessageW(window, messages.getCount, 0, 0);
    // With 3 items, 2 wraps to 0; with none selected, -1 gives 0.
    const LRESULT next = current == count - 1 ? 0 : current + 1;
    SendMessageW(window, messages.setCurSel, WPARAM(next), 0);
    component.setFocus();
    // Setting the selection by message sends no change notification, so the coordinator has to be
    // run here.
    target->execute();
}
