// Property-sheet pages: CreatePropertySheetPageW copies the page record and its strings and
// finds the page's template in its module's resource section; the handles are checked
// against the live pages.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/root.h"
#include "platform/memory/extents.h"
#include "platform/module/module.h"
#include "platform/module/resources.h"
#include "platform/window/PropertySheet.h"

namespace platform::window {

namespace {

// Keeps a private copy of each property-sheet page and uses its address as the handle.
// CreatePropertySheetPageW() copies the record, points its strings at the page's own, and adds the
// page to the map once findTemplate() succeeds. Later calls look handles up in the map under its
// mutex, so an unknown one is refused without being dereferenced. The map owns the pages:
// destroyPage() or a reset ends them, and with them the pointers livePage() gave out.
struct Pages {
    std::mutex mutex;
    std::map<HPROPSHEETPAGE, std::unique_ptr<SheetPage>> live;
};

Pages& pages() {
    static Pages* p = [] {
        auto* made = new Pages;
        registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->live.clear();
        });
        return made;
    }();
    return *p;
}

// A name or an id (MAKEINTRESOURCE) kept in the page's own string.
LPCWSTR keep(LPCWSTR text, std::wstring& own) {
    // A resource id is a small number, not an address, and must not be read as text.
    if (!text || IS_INTRESOURCE(text))
        return text;
    own = text;
    return own.c_str();
}

bool findTemplate(SheetPage& page) {
    const PROPSHEETPAGEW& record = page.page();
    if (record.dwFlags & PSP_DLGINDIRECT) {
        page.templateData = reinterpret_cast<const BYTE*>(record.pResource);
        // The template stays in the caller's memory, which must outlive the page.
        page.templateSize = record.pResource ? readableFrom(record.pResource) : 0;
        return page.templateSize != 0;
    }
    ResourceSection section;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!record.hInstance || !resourceSectionOf(record.hInstance, section) ||
        !findResourceData(section, MAKEINTRESOURCEW(5), record.pszTemplate, data, size))
        return false;
    page.templateData = data;
    page.templateSize = size;
    return true;
}

}  // namespace

SheetPage* livePage(HPROPSHEETPAGE handle) {
    Pages& p = pages();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.live.find(handle);
    return it == p.live.end() ? nullptr : it->second.get();
}

void destroyPage(HPROPSHEETPAGE handle) {
    // Declared before the lock, so it is destroyed after it: the page is deleted with the mutex
    // already free.
    std::unique_ptr<SheetPage> gone;
    Pages& p = pages();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.live.find(handle);
    if (it == p.live.end())
        return;
    gone = std::move(it->second);
    p.live.erase(it);
}

}  // namespace platform::window

using namespace platform::window;

extern "C" HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW record) {
    if (!record || record->dwSize < sizeof(PROPSHEETPAGEW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto page = std::make_unique<SheetPage>();
    // Rounded up to units of 8 bytes: 104 bytes take 13, 105 take 14.
    page->record.assign((record->dwSize + 7) / 8, 0);
    std::memcpy(page->record.data(), record, record->dwSize);
    PROPSHEETPAGEW& copy = page->page();
    copy.pszTitle = keep(record->pszTitle, page->title);
    // pszTemplate shares its storage with pResource, so an indirect page's pointer must not be
    // copied as a string.
    if (!(record->dwFlags & PSP_DLGINDIRECT))
        copy.pszTemplate = keep(record->pszTemplate, page->templateName);
    if (!findTemplate(*page)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Taken before the move, which leaves page null.
    auto handle = reinterpret_cast<HPROPSHEETPAGE>(page.get());
    Pages& p = pages();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.live[handle] = std::move(page);
    return handle;
}

extern "C" BOOL DestroyPropertySheetPage(HPROPSHEETPAGE handle) {
    if (!livePage(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    destroyPage(handle);
    return TRUE;
}

namespace {

platform::SystemModuleRegistrar g_pages(
    L"comctl32.dll",
    {{"CreatePropertySheetPageW", reinterpret_cast<void*>(&CreatePropertySheetPageW)},
     {"DestroyPropertySheetPage", reinterpret_cast<void*>(&DestroyPropertySheetPage)}});

}  // namespace
