// The selection of the controls whose items carry value ids as item data (list boxes and combo
// boxes), by their own family of messages.
#pragma once

#include <string>

#include <windows.h>

class GuiComponent;
class ValueIdTable;

struct ItemListMessages {
    UINT getCurSel;
    UINT setCurSel;
    UINT getCount;
    UINT getItemData;
};

extern const ItemListMessages kListBoxMessages;
extern const ItemListMessages kComboBoxMessages;

// The value of the selected item; empty when none is selected.
std::wstring selectedItemValue(HWND window, const ItemListMessages& messages,
                               const ValueIdTable& ids);
// With a coordinator and while enabled: the item after the selected one (the first after the
// last, or when none is selected) is selected, the control takes the focus, and the
// coordinator runs.
void selectNextItem(GuiComponent& component, const ItemListMessages& messages);
