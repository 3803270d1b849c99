// CommonPropertySheetUIW: the module function's start, its header, the sheet of the pages it
// added through pfnComPropSheet, and its end. The sheet handle a module gets is checked
// against the sheets that run.
#include <map>
#include <mutex>
#include <set>

#include "platform/compstui/CommonSheet.h"
#include "platform/module/module.h"
#include "platform/window/PropertySheet.h"

namespace platform::compstui {

namespace {

// Runs the property sheet of a module function: runCommonSheet calls the function to add pages,
// shows them and calls it once more to end. The function reaches its sheet through comPropSheet,
// with the address of a CommonSheet as the handle, and liveSheet looks that address up in a locked
// set before it is used. The CommonSheet is a local of runCommonSheet, and LiveSheet keeps its
// address in the set while it exists. A failure answers ERR_CPSUI_GETLASTERROR with the last error
// set.
struct CommonSheet {
    std::vector<HPROPSHEETPAGE> pages;
    // The handle function 0 or 3 answers for a page: the address of its entry here.
    std::vector<std::unique_ptr<size_t>> pageHandles;
    // Page records hold raw pointers into these objects, so they stay until the sheet itself goes,
    // after the function's DESTROY call.
    std::vector<OptionTreePtr> trees;
    size_t startPage = 0;
    // Tells a result of 0 that the function set from no result at all.
    bool resultSet = false;
    LONG_PTR result = 0;
};

struct Sheets {
    std::mutex mutex;
    std::set<CommonSheet*> live;
};
Sheets& sheets() {
    // Made on first use and never deleted, so the set and its mutex stay usable during static
    // destruction.
    static Sheets* s = new Sheets;
    return *s;
}

// Compares the address only and does not read through it, so a stale or foreign handle gives null.
// The lock covers the lookup, not the later use of the sheet.
CommonSheet* liveSheet(HANDLE handle) {
    auto* sheet = static_cast<CommonSheet*>(handle);
    Sheets& s = sheets();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.live.count(sheet) ? sheet : nullptr;
}

// Registers the sheet while it runs.
struct LiveSheet {
    explicit LiveSheet(CommonSheet* sheet) : sheet_(sheet) {
        std::lock_guard<std::mutex> lock(sheets().mutex);
        sheets().live.insert(sheet_);
    }
    ~LiveSheet() {
        std::lock_guard<std::mutex> lock(sheets().mutex);
        sheets().live.erase(sheet_);
    }
    CommonSheet* sheet_;
};

// The handle is the address of a heap cell with the page's index, so it does not move when the
// vectors grow and is never 0, the failure answer. The third page's cell holds 2.
LONG_PTR addPage(CommonSheet& sheet, HPROPSHEETPAGE page) {
    sheet.pages.push_back(page);
    sheet.pageHandles.push_back(std::make_unique<size_t>(sheet.pages.size() - 1));
    return reinterpret_cast<LONG_PTR>(sheet.pageHandles.back().get());
}

// Matches the caller's value against the known cells without following it; an unknown handle
// answers 0 and leaves startPage as it was.
LONG_PTR setStartPage(CommonSheet& sheet, LPARAM pageHandle) {
    for (const std::unique_ptr<size_t>& handle : sheet.pageHandles)
        if (reinterpret_cast<LPARAM>(handle.get()) == pageHandle) {
            sheet.startPage = *handle;
            return 1;
        }
    return 0;
}

LONG_PTR CALLBACK comPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
    CommonSheet* sheet = liveSheet(handle);
    if (!sheet)
        return 0;
    switch (function) {
        case CPSFUNC_ADD_HPROPSHEETPAGE: {
            auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
            // Stored pages are later shown or destroyed, so a handle that is not live must not get
            // into the list.
            return platform::window::livePage(page) ? addPage(*sheet, page) : 0;
        }
        case CPSFUNC_ADD_PCOMPROPSHEETUIW: {
            HPROPSHEETPAGE page = nullptr;
            OptionTreePtr tree =
                makeOptionTreePage(reinterpret_cast<const COMPROPSHEETUI*>(lParam1), page);
            if (!tree)
                return 0;
            sheet->trees.push_back(std::move(tree));
            // The count is optional; one record makes one page.
            if (lParam2)
                *reinterpret_cast<DWORD*>(lParam2) = 1;
            return addPage(*sheet, page);
        }
        case CPSFUNC_SET_HSTARTPAGE:
            return setStartPage(*sheet, lParam1);
        case CPSFUNC_SET_RESULT:
            sheet->resultSet = true;
            sheet->result = lParam2;
            return 1;
        default:
            return 0;
    }
}

LONG callFunction(PFNPROPSHEETUI function, PROPSHEETUI_INFO& info, WORD reason, LPARAM lParam) {
    info.Reason = reason;
    return function(&info, lParam);
}

// An empty title counts as none, and the fallback gets no suffix. A title "Printer" with
// PSUIHDRF_PROPTITLE gives "Printer Properties".
std::wstring captionOf(const PROPSHEETUI_INFO_HEADER& header, const std::wstring& fallback) {
    if (!header.pTitle || !*header.pTitle)
        return fallback;
    std::wstring caption = header.pTitle;
    if (header.Flags & PSUIHDRF_PROPTITLE)
        caption += L" Properties";
    return caption;
}

void dropPages(CommonSheet& sheet) {
    for (HPROPSHEETPAGE page : sheet.pages)
        platform::window::destroyPage(page);
    sheet.pages.clear();
}

}  // namespace

LONG runCommonSheet(HWND owner, PFNPROPSHEETUI function, LPARAM lParam, LPDWORD result,
                    const std::wstring& defaultCaption) {
    if (!function) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_GETLASTERROR;
    }
    CommonSheet sheet;
    // Declared after sheet, so it is destroyed first: the address leaves the set before the sheet
    // dies, on each return path.
    LiveSheet live(&sheet);
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Flags = PSUIINFO_UNICODE;
    info.hComPropSheet = &sheet;
    info.pfnComPropSheet = &comPropSheet;
    info.lParamInit = lParam;
    // Cleared so that an error read after INIT comes from that call and not from earlier work.
    SetLastError(ERROR_SUCCESS);
    // INIT has to answer above 0 and leave at least one page. Otherwise the pages are destroyed,
    // and the function gets no DESTROY call.
    if (callFunction(function, info, PROPSHEETUI_REASON_INIT, lParam) <= 0 || sheet.pages.empty()) {
        // Read before dropPages, whose calls may change the last error.
        const DWORD error = GetLastError();
        dropPages(sheet);
        SetLastError(error ? error : ERROR_INVALID_DATA);
        return ERR_CPSUI_GETLASTERROR;
    }
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = owner;
    // The answer is not looked at: a function that fills in nothing leaves pTitle null and gets
    // the default caption.
    callFunction(function, info, PROPSHEETUI_REASON_GET_INFO_HEADER,
                 reinterpret_cast<LPARAM>(&header));
    platform::window::SheetRequest request;
    request.owner = owner;
    request.caption = captionOf(header, defaultCaption);
    request.pages = sheet.pages;
    request.startPage = sheet.startPage;
    const platform::window::SheetOutcome outcome = platform::window::runPropertySheet(request);
    // Saved here because the DESTROY call runs the module's code, which may change it.
    const DWORD error = GetLastError();
    sheet.pages.clear();
    // The sheet is still registered, so the function can set its result as late as this call.
    callFunction(function, info, PROPSHEETUI_REASON_DESTROY, 1);
    if (!outcome.shown) {
        SetLastError(error ? error : ERROR_INVALID_DATA);
        return ERR_CPSUI_GETLASTERROR;
    }
    // An applied change counts as OK even when the sheet was then cancelled.
    const LONG answer = outcome.closedByOk || outcome.applied ? CPSUI_OK : CPSUI_CANCEL;
    // A result the function set goes to the caller's DWORD only, cut to 32 bits; the return value
    // stays OK or cancel.
    if (result)
        *result = static_cast<DWORD>(sheet.resultSet ? sheet.result : answer);
    return answer;
}

}  // namespace platform::compstui

extern "C" LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM lParam,
                                       LPDWORD result) {
    return platform::compstui::runCommonSheet(owner, function, lParam, result, L"Properties");
}

namespace {

platform::SystemModuleRegistrar g_compstui(L"compstui.dll",
                                           {{"CommonPropertySheetUIW",
                                             reinterpret_cast<void*>(&CommonPropertySheetUIW)}});

}  // namespace
