// Doubles for the screen tests: a root component and its agent that note what the screen asks
// of them, a screen of the base class with its members in reach, and a modeless dialog whose
// messages go to a screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/AgentFactory.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"

namespace guitest {

using Journal = std::vector<std::wstring>;

// A message the test screen answers itself.
constexpr UINT kOwnMessage = WM_USER + 1;

// Replaces the container's behaviour completely: the overrides journal the call and do nothing
// else, so no child controls or drawing are involved. The journal is held by reference and must
// outlive the component.
class RootDouble : public GuiContainer {
  public:
    RootDouble(const std::wstring& name, Journal& journal)
        : GuiContainer(name, GeometryRecord{}, kNoId, nullptr, nullptr, nullptr, Plain, L""),
          journal_(journal) {}
    void show() override { journal_.push_back(L"show"); }
    void paint(HDC) override { journal_.push_back(L"paint"); }
    // Leaves the result untouched; tests choose the answer through handles.
    bool handleMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override {
        journal_.push_back(L"message");
        return handles;
    }
    void restoreDefaults() override { journal_.push_back(L"restoreDefaults"); }
    void invalidateContainers() override { journal_.push_back(L"invalidateContainers"); }
    void setDisabled(bool) override { journal_.push_back(L"setDisabled"); }
    // An empty name means the window is unknown here, which leaves the sub-screen to name the
    // control in the help test.
    std::wstring findNameByWindow(HWND) override { return L""; }

    bool handles = false;

  private:
    Journal& journal_;
};

// Hands out a component that is already complete, so link and build have nothing to do.
class RootAgent : public AgentFactory {
  public:
    explicit RootAgent(std::shared_ptr<RootDouble> root) : root_(std::move(root)) {}
    std::shared_ptr<void> getComponent() override { return root_; }
    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring&, const std::shared_ptr<DI::Set::Hash>&) override {}

  private:
    std::shared_ptr<RootDouble> root_;
};

// Every root the factory makes is kept in roots.
inline void registerRoot(LayoutRepository& layouts, const std::wstring& type, Journal& journal,
                         std::vector<std::shared_ptr<RootDouble>>& roots) {
    // The factory captures journal and roots by reference, so both must live as long as layouts
    // are still built. Because roots keeps its share after a teardown, its size counts the builds.
    layouts.registerFactory(
        type, [&journal, &roots](const std::wstring& name, const std::shared_ptr<DI::Set::Hash>&) {
            roots.push_back(std::make_shared<RootDouble>(name, journal));
            return std::make_shared<RootAgent>(roots.back());
        });
}

// Notes the calls it receives and then forwards them to Screen, so the real order of work shows in
// the journal. The accessors open up protected members for the tests.
class TestScreen : public Screen {
  public:
    TestScreen(const std::wstring& name, const ScreenEnvironment& environment, Journal& journal,
               bool withIds = true)
        : Screen(name, environment, L"Screen::PropertyPage", false), journal_(journal) {
        // Has to be there before the window is created, because the build runs on WM_INITDIALOG
        // and does nothing without the pool.
        if (withIds)
            controlIds = std::make_shared<ControlIdPool>();
    }
    std::wstring getTypeName() const override { return L"PropertyPage"; }
    // Journals every message it is asked about but lists only those from WM_USER on, and claims
    // just kOwnMessage; false lets the message go on to the components.
    bool handleOwnMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT&) override {
        journal_.push_back(L"own");
        if (message >= WM_USER)
            messages.push_back(message);
        return message == kOwnMessage;
    }
    void commitSettings(bool notify) override {
        // Written before the base call, so a page's entry precedes that of its sub-screen, as in
        // "commit page 1", "commit sub 0".
        journal_.push_back(L"commit " + name + (notify ? L" 1" : L" 0"));
        Screen::commitSettings(notify);
    }
    void restoreDefaults() override {
        journal_.push_back(L"restoreDefaults " + name);
        Screen::restoreDefaults();
    }
    void lockReadOnly() override {
        journal_.push_back(L"lockReadOnly " + name);
        Screen::lockReadOnly();
    }
    // With valid set to false the base check is skipped altogether, so no message box can come
    // from this screen.
    bool validate(bool showMessage) override { return valid && Screen::validate(showMessage); }
    std::wstring findNameByWindow(HWND window) override {
        return controlName.empty() ? Screen::findNameByWindow(window) : controlName;
    }

    const std::shared_ptr<Application>& model() const { return settingsModel; }
    const std::shared_ptr<InputValidator>& validator() const { return inputValidator; }
    const std::shared_ptr<GuiComponent>& root() const { return rootComponent; }
    const std::shared_ptr<Screen>& sub() const { return subScreen; }
    const std::shared_ptr<ApplicationRegistry>& pages() const { return pageRegistry; }
    bool hasHelp() const { return helpLauncher != nullptr; }
    // The tests that use a window call this after creating it, when the build has already set its
    // own model.
    void useModel(const std::shared_ptr<Application>& model) { settingsModel = model; }

    bool valid = true;
    std::wstring controlName;
    // The messages from WM_USER on that reached handleOwnMessage.
    std::vector<UINT> messages;

  private:
    Journal& journal_;
};

// Stores the screen passed at creation and then routes the same WM_INITDIALOG to it. Messages that
// arrive earlier, such as WM_SETFONT, find no screen yet and get the default handling.
inline INT_PTR CALLBACK screenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    Screen* screen = Screen::of(window);
    if (screen == nullptr)
        return message == WM_INITDIALOG;
    LRESULT result = 0;
    const bool handled = screen->handleMessage(window, message, wParam, lParam, result);
    // A dialog procedure's return value only says whether the message was handled; the actual
    // result has to be left in this slot.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return handled;
}

// A modeless dialog of 200 x 120 dialog units (unless given) whose messages go to the screen (none:
// a plain dialog).
class ScreenWindow {
  public:
    // The dialog is created synchronously, so the screen has been built, if it can be, when the
    // constructor returns. The pointer is not owned, and the screen must outlive the window
    // because WM_DESTROY still goes to it.
    explicit ScreenWindow(Screen* screen, WORD width = 200, WORD height = 120) {
        const DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
        // The order is fixed by the dialog template format: style and extended style as two words
        // each, the control count, x, y, width and height, then empty menu, class and title, and
        // the point size that DS_SETFONT calls for.
        template_ = {LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, width, height, 0, 0, 0, 8};
        for (char c : std::string("MS Shell Dlg"))
            template_.push_back(static_cast<WORD>(c));
        // Ends the font name, which is read as a zero-terminated wide string.
        template_.push_back(0);
        window_ =
            CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(template_.data()),
                                       nullptr, screenWindowProc, reinterpret_cast<LPARAM>(screen));
    }
    ~ScreenWindow() {
        // A test may have destroyed the window already, so the handle is checked first.
        if (window_ != nullptr && IsWindow(window_))
            DestroyWindow(window_);
    }
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;
    HWND window() const { return window_; }

  private:
    std::vector<WORD> template_;
    HWND window_ = nullptr;
};

}  // namespace guitest
