/*
 * Presents a Screen as one page of a Windows property sheet. createPage hands the sheet a record
 * carrying the page's address; on WM_INITDIALOG the dialog procedure stores that address with the
 * window, and later messages find the page through it. Sheet notifications then drive validation,
 * committing and the calls to the host. The host is held weakly, so each use locks it first and
 * skips the host's part when it is gone.
 */
#include "driver/ui/mono/gui/dll/PropertyPage.h"

#include <stdexcept>

#include "common/foundation/DriverInfo.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"

namespace {

// PSP_USETITLE and PSP_USEFUSIONCONTEXT make the sheet heed pszTitle and hActCtx; without them
// those fields are ignored.
constexpr DWORD kPageFlags = PSP_USETITLE | PSP_HASHELP | PSP_USEFUSIONCONTEXT;
constexpr LONG_PTR kStayOnPage = 2;  // PSNRET_INVALID_NOCHANGEPAGE

}  // namespace

PropertyPage::PropertyPage(std::wstring name, const ScreenEnvironment& environment,
                           HMODULE resourceModule,
                           const std::weak_ptr<PropertySheetHost>& sheetHost)
    : Screen(std::move(name), environment, L"Screen::PropertyPage", false),
      sheetHost(sheetHost),
      resourceModule(resourceModule) {}

PropertyPage::~PropertyPage() = default;

std::wstring PropertyPage::pageTitle() const {
    LangDB* wordings = metaData != nullptr ? metaData->getLangDB() : nullptr;
    const wchar_t* text = wordings != nullptr ? wordings->getText(name.c_str(), 0) : nullptr;
    // A missing or empty wording falls back to the screen's name, so the tab is not left blank.
    return text != nullptr && *text != L'\0' ? std::wstring(text) : name;
}

std::wstring PropertyPage::templateName() const {
    std::shared_ptr<PropertySheetHost> host = sheetHost.lock();
    // The host's scope name doubles as the name of the dialog template in the resource module.
    return host ? host->getScopeName() : std::wstring(L"documentproperties");
}

// The sheet copies the title and the template name, so both may go when this returns.
HPROPSHEETPAGE PropertyPage::createPage(HANDLE activationContext) {
    // One handle per page: a repeated call gets the same one, while a failed creation leaves it
    // null and the next call tries again.
    if (pageHandle != nullptr)
        return pageHandle;
    try {
        const std::wstring title = pageTitle();
        const std::wstring resource = templateName();
        PROPSHEETPAGEW record{};
        record.dwSize = sizeof record;
        record.dwFlags = kPageFlags;
        record.hInstance = resourceModule;
        record.pszTemplate = resource.c_str();
        record.pszTitle = title.c_str();
        record.pfnDlgProc = &dialogProc;
        // A bare address that keeps nothing alive: the page must outlive its use by the sheet.
        record.lParam = reinterpret_cast<LPARAM>(this);
        record.hActCtx = activationContext;
        pageHandle = CreatePropertySheetPageW(&record);
        if (pageHandle == nullptr)
            throw std::runtime_error("CreatePropertuSheetPage() is failed.");
    } catch (...) {
        return nullptr;
    }
    return pageHandle;
}

// The record is the sheet's copy of the page's; its lParam is the page.
void PropertyPage::attachWindow(HWND window, LPARAM record) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(record);
    auto* self = page != nullptr ? reinterpret_cast<PropertyPage*>(page->lParam) : nullptr;
    // Stored as a Screen pointer, the base type from which dialogProc casts back to the page.
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(static_cast<Screen*>(self)));
    if (self == nullptr)
        return;
    std::shared_ptr<PropertySheetHost> host = self->sheetHost.lock();
    // Only a host that does not know its sheet window yet is told, normally by the first page to
    // be initialised.
    if (host && host->getSheetWindow() == nullptr)
        host->onPageInitDialog(window);
}

INT_PTR CALLBACK PropertyPage::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    try {
        if (message == WM_INITDIALOG)
            attachWindow(window, lParam);
        auto* page = dynamic_cast<PropertyPage*>(Screen::of(window));
        // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG; no page is
        // attached then, and 0 leaves them to default handling.
        if (page == nullptr)
            return 0;
        std::shared_ptr<PropertySheetHost> host = page->sheetHost.lock();
        if (message == WM_DESTROY && host)
            host->onPageDestroy();
        // Exceptions stop at this procedure because they must not travel through the Windows code
        // that called it.
        page->handleMessage(window, message, wParam, lParam, result);
    } catch (...) {
    }
    return result;
}

void PropertyPage::build(HWND dialogWindow) {
    try {
        provideOwnRegistryAndIds();
        Screen::build(dialogWindow);
        std::shared_ptr<PropertySheetHost> host = sheetHost.lock();
        std::shared_ptr<Screen> self = weak_from_this().lock();
        if (host && self && !counted) {
            // The flag is set only after registration succeeds, so if registerPage throws, the
            // teardown below does not lower a count for this page.
            host->registerPage(self);
            counted = true;
        }
    } catch (...) {
        teardown();
    }
}

void PropertyPage::teardown() {
    try {
        std::shared_ptr<PropertySheetHost> host = sheetHost.lock();
        if (host && counted)
            host->lowerPageCount();
        // Cleared so that a second teardown does not lower the host's count again.
        counted = false;
    } catch (...) {
    }
    // Outside the try block, so the base class is torn down even when the host's part fails.
    Screen::teardown();
}

bool PropertyPage::handleOwnMessage(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    if (message != WM_NOTIFY || lParam == 0)
        return false;
    try {
        switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
            case PSN_SETACTIVE:
                onSetActive();
                result = 0;
                return true;
            case PSN_KILLACTIVE:
                // A dialog procedure answers a notification through DWLP_MSGRESULT, which
                // onKillActive sets; the nonzero result here marks the message as handled so that
                // the sheet reads it.
                result = onKillActive() ? 0 : kStayOnPage;
                return true;
            case PSN_APPLY:
                onApply();
                result = 0;
                return true;
            case PSN_RESET:
                onReset();
                result = 0;
                return true;
            case PSN_HELP:
                showHelp();
                return true;
            default:
                return false;
        }
    } catch (...) {
        return false;
    }
}

// A user without the right to change the printer's data sees the device pages disabled.
void PropertyPage::onSetActive() {
    std::shared_ptr<PropertySheetHost> host = sheetHost.lock();
    // All three conditions must hold: without driver information, or in another scope, the page
    // stays editable. This runs at each activation.
    if (host && host->getScopeName() == L"deviceproperties" && driverInfo &&
        !driverInfo->isRegistryWritable())
        lockReadOnly();
}

bool PropertyPage::onKillActive() {
    try {
        if (!validate(true)) {
            SetWindowLongPtrW(window, DWLP_MSGRESULT, kStayOnPage);
            return false;
        }
        SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
        // Settings are committed only once validation has passed, so a refused page change leaves
        // them uncommitted.
        commitSettings(true);
        return true;
    } catch (...) {
        return false;
    }
}

void PropertyPage::onApply() {
    // No validation here: the sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, and
    // a refusal there stops the apply.
    commitSettings(false);
    if (std::shared_ptr<PropertySheetHost> host = sheetHost.lock())
        host->onPageApplied();
}

void PropertyPage::onReset() {
    if (std::shared_ptr<PropertySheetHost> host = sheetHost.lock())
        host->onPageReset();
}

bool PropertyPage::ok() {
    try {
        if (!validate(true))
            return false;
        // The page's parent is the sheet, which takes this as a press of its OK button. True means
        // the command was sent, not that the sheet closed.
        SendMessageW(GetParent(window), WM_COMMAND, IDOK, 0);
        return true;
    } catch (...) {
        return false;
    }
}

void PropertyPage::cancel() {
    try {
        // Cancelling skips validation, so invalid input cannot keep the user in the sheet.
        SendMessageW(GetParent(window), WM_COMMAND, IDCANCEL, 0);
    } catch (...) {
    }
}
