// Internals of the property sheet: the pages CreatePropertySheetPageW made and the modal sheet
// window that shows them (run by the common property-sheet UI).
#pragma once

#include <string>
#include <vector>

#include <prsht.h>
#include <windows.h>

namespace platform::window {

// A page: the copy of its record with its own strings, and where its template lies in the
// loaded image.
struct SheetPage {
    std::vector<unsigned long long> record;  // dwSize bytes, 8-byte aligned
    std::wstring title, templateName;
    const BYTE* templateData = nullptr;
    size_t templateSize = 0;

    PROPSHEETPAGEW& page() { return *reinterpret_cast<PROPSHEETPAGEW*>(record.data()); }
    const PROPSHEETPAGEW& page() const {
        return *reinterpret_cast<const PROPSHEETPAGEW*>(record.data());
    }
};

// The page behind a handle, null when the handle is no live page.
SheetPage* livePage(HPROPSHEETPAGE handle);
void destroyPage(HPROPSHEETPAGE handle);

struct SheetRequest {
    HWND owner = nullptr;
    std::wstring caption;
    std::vector<HPROPSHEETPAGE> pages;  // live pages; the sheet frees them when it ends
    size_t startPage = 0;
};

struct SheetOutcome {
    bool shown = false;  // false: no page, or no window could be made
    bool closedByOk = false;
    bool applied = false;  // an Apply or OK went through every created page
};

// Shows the pages in a modal sheet on the calling thread's scripted loop.
SheetOutcome runPropertySheet(const SheetRequest& request);

}  // namespace platform::window
