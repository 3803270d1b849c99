// Property pages shown on the stand-in sheet through the common property-sheet call.
#pragma once

#include <memory>
#include <vector>

#include <compstui.h>
#include <windows.h>

namespace guitest {

template <class Page>
struct SheetPages {
    std::vector<std::shared_ptr<Page>> pages;

    // The sheet function: adds every page that could be made, with function 0.
    static LONG CALLBACK addPages(PPROPSHEETUI_INFO info, LPARAM) {
        if (info->Reason != PROPSHEETUI_REASON_INIT)
            return 1;
        auto* sheet = reinterpret_cast<SheetPages*>(info->lParamInit);
        for (const auto& page : sheet->pages)
            if (HPROPSHEETPAGE handle = page->createPage(nullptr))
                info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                      reinterpret_cast<LPARAM>(handle), 0);
        return 1;
    }
    // The sheet's answer once it has closed.
    LONG show() {
        return CommonPropertySheetUIW(nullptr, &addPages, reinterpret_cast<LPARAM>(this), nullptr);
    }
};

}  // namespace guitest
