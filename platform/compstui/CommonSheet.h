// Internals of the common property-sheet UI: the sheet a module function fills through
// pfnComPropSheet, and the option-tree page of a COMPROPSHEETUI.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <compstui.h>
#include <prsht.h>
#include <windows.h>

namespace platform::compstui {

// The sheet's run over a module function, with the caption a header without a title gets.
LONG runCommonSheet(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, LPDWORD result,
                    const std::wstring& defaultCaption);

// An option-tree page: a tree of the COMPROPSHEETUI's items with one control for the
// selected item. The page handle's record points at the page, which lives as long as its
// sheet.
class OptionTreePage;
struct OptionTreeDeleter {
    void operator()(OptionTreePage* page) const;
};
using OptionTreePtr = std::unique_ptr<OptionTreePage, OptionTreeDeleter>;
// Null, with the last error, for a record that is not a COMPROPSHEETUI.
OptionTreePtr makeOptionTreePage(const COMPROPSHEETUI* ui, HPROPSHEETPAGE& handle);

}  // namespace platform::compstui
