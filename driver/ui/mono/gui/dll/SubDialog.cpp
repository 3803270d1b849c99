/*
 * Shows a screen as a dialog box made from an in-memory template and lets its changes be rolled
 * back until the user decides. runModal() and openModeless() pass the object as the creation
 * parameter to dialogProc(), which stores it on the window and hands messages to the screen.
 * build() isolates the model, sets title and size and opens a storage snapshot; accept(), cancel()
 * and teardown() end that snapshot, and snapshotOpen lets only the first of them act on it. The
 * free functions at the end choose between a plug-in's dialog hook and a modal box of this kind.
 */
#include "driver/ui/mono/gui/dll/SubDialog.h"

#include <boost/xpressive/xpressive_dynamic.hpp>

#include <cstring>
#include <stdexcept>

#include "common/foundation/DriverContext.h"
#include "common/foundation/LocalStorage.h"
#include "common/include/HookDispatcherIF.h"
#include "common/include/LangDB.h"
#include "common/script/Command.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/controls/PropertyPageWindow.h"

namespace {

constexpr SIZE_T kTemplateSize = 256;
constexpr DWORD kTemplateStyle = 0x94C820C4;
constexpr DWORD kTemplateExStyle = 0x10501;
constexpr DWORD kModelessCleared = WS_SYSMENU | DS_CONTEXTHELP | DS_3DLOOK;
constexpr DWORD kOwnedWindows = 0x80;
// The groups tell the two forms apart: "plugin::M" fills group 1, "plugin::M::D" fills groups 2
// and 3. Neither part may hold a colon, so "plugin::A:B" matches nothing and is taken for an
// ordinary dialog name.
constexpr wchar_t kPluginDialog[] = L"(?:^plugin::([^:]+)$)|(?:^plugin::([^:]+)::([^:]+)$)";

void put16(unsigned char* block, size_t offset, uint16_t value) {
    std::memcpy(block + offset, &value, sizeof value);
}

void put32(unsigned char* block, size_t offset, uint32_t value) {
    std::memcpy(block + offset, &value, sizeof value);
}

HINSTANCE instanceOf(HWND window) {
    return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
}

// Swallows whatever the step throws. A return inside the step leaves only the step, not the method
// around it.
template <class Step>
void quietly(Step step) {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

SubDialog::SubDialog(std::wstring name, const ScreenEnvironment& environment, HWND parentWindow)
    : Screen(std::move(name), environment, L"Screen::Dialog", false), parentWindow(parentWindow) {}

SubDialog::~SubDialog() {
    // A window that outlives its dialog must no longer reach it.
    if (shownWindow != nullptr && IsWindow(shownWindow) &&
        GetWindowLongPtrW(shownWindow, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
        SetWindowLongPtrW(shownWindow, GWLP_USERDATA, 0);
    // The template is owned by this object, so a pointer from buildTemplate() is valid only while
    // the dialog object lives.
    if (dialogTemplate != nullptr)
        GlobalFree(dialogTemplate);
    closeCommand.reset();
}

// An exception at any step ends in teardown(), which also closes a snapshot that was already
// pushed.
void SubDialog::build(HWND dialogWindow) {
    try {
        provideOwnRegistryAndIds();
        Screen::build(dialogWindow);
        // The isolation comes after the base build; accept() reverses both calls by handing
        // `applications` back.
        if (settingsModel)
            settingsModel->setRegistry(nullptr);
        if (subScreen)
            subScreen->setApplicationRegistry(nullptr);
        LangDB* wordings = metaData != nullptr ? metaData->getLangDB() : nullptr;
        const wchar_t* title = wordings != nullptr ? wordings->getText(name.c_str(), 0) : nullptr;
        SetWindowTextW(dialogWindow, title != nullptr && *title != L'\0' ? title : name.c_str());
        resizeWindow();
        // The flag keeps a second build from pushing another snapshot, which the single pop or
        // restore in endSnapshot() would not balance.
        if (localStorage && !snapshotOpen) {
            localStorage->pushTempSnapshot();
            snapshotOpen = true;
        }
    } catch (...) {
        teardown();
    }
}

// width and height describe the client area, so the caption and borders are added here. The style
// is read from the template rather than the constant because openModeless() changes it there. The
// position is left to centerOnParent().
void SubDialog::resizeWindow() {
    RECT frame{0, 0, width, height};
    const DLGTEMPLATE* tmpl = buildTemplate();
    AdjustWindowRect(&frame, tmpl != nullptr ? tmpl->style : kTemplateStyle, FALSE);
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    if (topmost())
        SetWindowPos(window, HWND_TOPMOST, 0, 0, frameWidth, frameHeight,
                     SWP_NOOWNERZORDER | SWP_NOMOVE);
    else
        SetWindowPos(window, nullptr, 0, 0, frameWidth, frameHeight, SWP_NOMOVE);
}

bool SubDialog::topmost() const {
    DriverContext* context = metaData != nullptr ? metaData->getContext() : nullptr;
    return context != nullptr && context->has(kOwnedWindows);
}

// A message the screen handled with the result 0 answers TRUE: the dialog manager would
// otherwise take it up as well, and its WM_CLOSE becomes IDCANCEL, which closes again.
INT_PTR CALLBACK SubDialog::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    bool handled = false;
    try {
        if (message == WM_INITDIALOG) {
            // The creation parameter is the SubDialog itself. It has to be stored before the
            // lookup below, or the dialog would miss its own WM_INITDIALOG.
            SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
            DialogUnits::measure(window);
        }
        if (auto* dialog = static_cast<SubDialog*>(Screen::of(window))) {
            // Recorded before the message is handled, so dialogWindow() has a handle even when
            // `window` stays null.
            if (message == WM_INITDIALOG)
                dialog->shownWindow = window;
            handled = dialog->handleMessage(window, message, wParam, lParam, result);
            if (message == WM_INITDIALOG)
                dialog->centerOnParent();
            if (message == WM_NCDESTROY && dialog->shownWindow == window)
                dialog->shownWindow = nullptr;
        }
    } catch (...) {
    }
    return handled && result == 0 ? TRUE : result;
}

void SubDialog::runModal() {
    if (window != nullptr)
        return;
    quietly([&] {
        // Clears the answer of an earlier run, so a box that fails to open does not count as
        // accepted.
        accepted = false;
        const DLGTEMPLATE* tmpl = buildTemplate();
        if (tmpl == nullptr)
            return;
        // Blocks in a message loop of its own until the box ends, so isAccepted() holds the final
        // answer when runModal() returns.
        DialogBoxIndirectParamW(instanceOf(parentWindow), tmpl, parentWindow, &dialogProc,
                                reinterpret_cast<LPARAM>(this));
        window = nullptr;
    });
}

HWND SubDialog::openModeless() {
    if (window != nullptr)
        return window;
    HWND opened = nullptr;
    // `opened` lives outside the step, so a window that was created is still returned if a later
    // call in the step throws.
    quietly([&] {
        accepted = false;
        auto* tmpl = const_cast<DLGTEMPLATE*>(buildTemplate());
        if (tmpl == nullptr)
            return;
        // Changes the cached template in place, and before the creation, because the window takes
        // its styles from it.
        tmpl->style &= ~kModelessCleared;
        opened = CreateDialogIndirectParamW(instanceOf(parentWindow), tmpl, parentWindow,
                                            &dialogProc, reinterpret_cast<LPARAM>(this));
        if (opened == nullptr)
            return;
        ShowWindow(opened, SW_SHOWNORMAL);
        UpdateWindow(opened);
        SetFocus(opened);
    });
    return opened;
}

void SubDialog::closeModeless() {
    quietly([&] {
        HWND open = dialogWindow();
        if (open == nullptr)
            return;
        // A modeless box is destroyed directly; EndDialog() is meant for modal ones. WM_NCDESTROY
        // arrives during this call, so dialogProc() may already have cleared shownWindow.
        DestroyWindow(open);
        window = nullptr;
        shownWindow = nullptr;
    });
}

HWND SubDialog::dialogWindow() const {
    return window != nullptr ? window : shownWindow;
}

bool SubDialog::isAccepted() {
    return accepted;
}

void SubDialog::setSize(int32_t widthUnits, int32_t heightUnits) {
    // Converted once, with the scale in force at this call; the fields hold pixels from here on.
    width = DialogUnits::scaleX(widthUnits);
    height = DialogUnits::scaleY(heightUnits);
}

void SubDialog::setContextHelp(bool show) {
    if (show || window == nullptr)
        return;
    // The "?" button hangs on both bits: DS_CONTEXTHELP asks for it at creation, and
    // WS_EX_CONTEXTHELP is what an existing window carries.
    SetWindowLongPtrW(window, GWL_STYLE,
                      GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(DS_CONTEXTHELP));
    SetWindowLongPtrW(window, GWL_EXSTYLE,
                      GetWindowLongPtrW(window, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CONTEXTHELP));
}

void SubDialog::centerOnParent() {
    HWND reference = parentWindow != nullptr ? parentWindow : GetDesktopWindow();
    if (reference == nullptr || reference == window)
        return;
    RECT own{}, other{};
    GetWindowRect(window, &own);
    GetWindowRect(reference, &other);
    // Parent's centre minus half the box's own size. A box 200 wide over a parent from 100 to 500
    // gives (-200 + 600) / 2 = 200, so it covers 200 to 400 around the centre 300.
    const int32_t x = (own.left - own.right + other.left + other.right) / 2;
    const int32_t y = (own.top - own.bottom + other.top + other.bottom) / 2;
    if (topmost())
        SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0,
                     SWP_NOOWNERZORDER | SWP_SHOWWINDOW | SWP_NOSIZE);
    else
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE);
}

const DLGTEMPLATE* SubDialog::buildTemplate() {
    if (dialogTemplate != nullptr)
        return static_cast<const DLGTEMPLATE*>(dialogTemplate);
    try {
        // Without GMEM_MOVEABLE the handle is the address itself, so no GlobalLock() is needed.
        // The zero fill supplies the fields not written below: no controls, position 0, and empty
        // menu, class and title.
        dialogTemplate = GlobalAlloc(GMEM_ZEROINIT, kTemplateSize);
        if (dialogTemplate == nullptr)
            throw std::runtime_error("GlobalAlloc() is Failed.");
    } catch (...) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(dialogTemplate);
    // Byte offsets of a DLGTEMPLATE: styles at 0 and 4, size at 14 and 16, three zero words for
    // menu, class and title from 18, then point size at 24 and typeface at 26. The seven units of
    // "Tahoma" with its terminator end at byte 40, well inside the block.
    put32(block, 0, kTemplateStyle);
    put32(block, 4, kTemplateExStyle);
    put16(block, 14, static_cast<uint16_t>(width));
    put16(block, 16, static_cast<uint16_t>(height));
    put16(block, 24, 8);
    const char16_t face[] = u"Tahoma";
    for (size_t i = 0; i < sizeof face / sizeof face[0]; ++i)
        put16(block, 26 + 2 * i, static_cast<uint16_t>(face[i]));
    return static_cast<const DLGTEMPLATE*>(dialogTemplate);
}

void SubDialog::setCloseCommand(const std::shared_ptr<Command>& command) {
    closeCommand = command;
}

bool SubDialog::handleOwnMessage(HWND dialogWindow, UINT message, WPARAM wParam, LPARAM,
                                 LRESULT& result) {
    try {
        if (message == WM_CLOSE) {
            // Runs before the rollback. If the command itself cancels the dialog, the cancel()
            // below finds `cancelled` set and does nothing.
            if (closeCommand)
                closeCommand->execute();
            cancel();
            result = 0;
            return true;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            // Turned into WM_CLOSE so that Escape and a Cancel button take the same way out, close
            // command included.
            SendMessageW(dialogWindow, WM_CLOSE, 0, 0);
            result = 0;
            return true;
        }
    } catch (...) {
    }
    return false;
}

bool SubDialog::ok() {
    try {
        if (!inputValidator || !inputValidator->validate(true))
            return false;
        accept();
        notifyPageChanged(parentWindow);
        return true;
    } catch (...) {
        return false;
    }
}

// The order matters: the model gets its registry back before it is marked and committed, so the
// pending values are written with the sheet connected. The snapshot is dropped last, after the
// commit; teardown() then finds it closed.
void SubDialog::accept() {
    if (settingsModel)
        settingsModel->setRegistry(applications);
    if (subScreen)
        subScreen->setApplicationRegistry(applications);
    if (settingsModel)
        settingsModel->markAllForRefresh();
    accepted = true;
    commitSettings(true);
    EndDialog(dialogWindow(), IDOK);
    endSnapshot(true);
}

void SubDialog::cancel() {
    if (cancelled)
        return;
    quietly([&] {
        // Set first, so that a WM_CLOSE arriving during the steps below cannot start a second
        // rollback.
        cancelled = true;
        // The storage is restored before the model reapplies, so reapply() runs over the old
        // contents.
        endSnapshot(false);
        if (settingsModel)
            settingsModel->reapply();
        EndDialog(dialogWindow(), 0);
    });
}

// A window that goes without OK or Cancel keeps what the dialog changed in the storage.
void SubDialog::teardown() {
    // Guarded by itself so that a failing storage cannot keep Screen::teardown() from running.
    // After OK or Cancel it does nothing.
    quietly([&] { endSnapshot(true); });
    Screen::teardown();
}

void SubDialog::endSnapshot(bool keep) {
    if (!snapshotOpen || !localStorage)
        return;
    // Cleared before the storage call, so a call that throws is not repeated by a later
    // teardown().
    snapshotOpen = false;
    if (keep)
        localStorage->popTempSnapshot();
    else
        localStorage->restoreTempSnapshot();
}

namespace {

// Module and dialog name of a plug-in's dialog ("plugin::M" or "plugin::M::D"); false for any
// other name.
bool pluginDialog(const std::wstring& dialogName, std::wstring& module, std::wstring& dialog) {
    using namespace boost::xpressive;
    // Compiled on first use and kept for later calls.
    static const wsregex expression = wsregex::compile(kPluginDialog);
    wsmatch match;
    if (!regex_match(dialogName, match, expression))
        return false;
    // "plugin::Foo" gives module "Foo" and an empty dialog name; "plugin::Foo::Bar" gives "Foo"
    // and "Bar".
    module = match[1].matched ? match[1].str() : match[2].str();
    dialog = match[3].matched ? match[3].str() : std::wstring();
    return true;
}

void showPluginDialog(const std::wstring& module, const std::wstring& dialog,
                      const ScreenEnvironment& environment, HWND owner,
                      const std::shared_ptr<Application>& opener) {
    DialogHookIF* hooks =
        environment.metaData != nullptr ? environment.metaData->getDialogHook() : nullptr;
    if (hooks == nullptr)
        return;
    // The dialog call, which alone gets the owner window and the metadata, is bracketed by two
    // calls naming just the module.
    hooks->event300(module.c_str());
    hooks->event302(module.c_str(), dialog.c_str(), owner, environment.metaData);
    hooks->event301(module.c_str());
    // The plug-in may have changed settings behind the models, so every registered one is marked,
    // while the opener is refreshed and broadcast at once.
    if (std::shared_ptr<ApplicationRegistry> registry = environment.applications.lock())
        registry->markAllForRefresh();
    if (opener) {
        opener->refresh(false, true);
        opener->broadcast();
    }
}

}  // namespace

void openDialogByName(const std::wstring& dialogName, const ScreenEnvironment& environment,
                      HWND owner, const std::shared_ptr<Application>& opener) {
    std::wstring module, dialog;
    if (pluginDialog(dialogName, module, dialog)) {
        showPluginDialog(module, dialog, environment, owner, opener);
        return;
    }
    // The local reference keeps the dialog alive through runModal(), which blocks until the box
    // has ended. `opener` matters only to the plug-in branch.
    auto subDialog = std::make_shared<SubDialog>(dialogName, environment, owner);
    subDialog->runModal();
}
