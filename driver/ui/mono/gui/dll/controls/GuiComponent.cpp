/*
 * Takes a component from layout record to live window and back. The constructor only records
 * position, style and id; activate creates the window and gives it the recorded display state, and
 * the destructor unhooks and destroys it. Two message paths meet here: the dialog's messages pass
 * through handleMessage to onCommand, while the window's own messages reach runWindowMessage once
 * subclass has installed componentWindowProc. Changes made before the window exists are kept in
 * the members and applied when it is created or shown.
 */
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

#include <stdexcept>

#include "common/include/LangDB.h"
#include "common/script/Command.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

// Layout units become pixels once, here; later moves and rectangles work in pixels.
GuiComponent::GuiComponent(std::wstring name, const GeometryRecord& geometry, uint16_t id,
                           HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                           std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData)
    : coordinator_(std::move(coordinator)),
      parentWindow_(parentWindow),
      x_(DialogUnits::scaleX(geometry.x)),
      y_(DialogUnits::scaleY(geometry.y)),
      width_(DialogUnits::scaleX(geometry.width)),
      height_(DialogUnits::scaleY(geometry.height)),
      style_(static_cast<uint32_t>(geometry.style)),
      id_(id),
      name_(std::move(name)),
      idPool_(std::move(idPool)),
      metaData_(metaData) {}

GuiComponent::~GuiComponent() {
    try {
        if (idPool_)
            idPool_->free(id_);
        // The original procedure must be back before DestroyWindow, which sends further messages
        // to the window; they would otherwise run on an object that is being destroyed.
        if (window_ && savedWindowProc_)
            restoreWindowProc();
        savedWindowProc_ = nullptr;
        if (window_)
            DestroyWindow(window_);
    } catch (...) {
    }
}

bool GuiComponent::handleMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    try {
        // The low word of wParam is the control id and the high word the notification code. A
        // component that is disabled, hidden or without a window leaves the message unhandled.
        if (message != WM_COMMAND || LOWORD(wParam) != id_ || !isEnabled())
            return false;
        onCommand(HIWORD(wParam));
        result = 0;
        return true;
    } catch (...) {
        return false;
    }
}

void GuiComponent::paint(HDC) {}

void GuiComponent::onCommand(uint16_t) {}

bool GuiComponent::hitTest(int32_t x, int32_t y) {
    if (!window_)
        return false;
    RECT r{};
    if (!GetWindowRect(window_, &r))
        return false;
    // The window rectangle is in screen coordinates; a null source window means the screen, and
    // the rectangle is converted as two points.
    MapWindowPoints(nullptr, parentWindow_, reinterpret_cast<POINT*>(&r), 2);
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

void GuiComponent::show() {
    try {
        activate();
        // The caption is settled in order: a text already set, the wording stored under the
        // component's name, then the name itself. Once filled it is not looked up again.
        if (caption_.empty() && metaData_) {
            LangDB* wordings = metaData_->getLangDB();
            const wchar_t* text =
                wordings ? wordings->getText(name_.c_str(), labelText_ ? 2 : 0) : nullptr;
            if (text)
                caption_ = text;
        }
        if (caption_.empty())
            caption_ = name_;
        if (!window_)
            return;
        // Hooks the window for actions that were added before it existed.
        if (!messageActions_.empty())
            subclass();
        SetWindowTextW(window_, caption_.c_str());
    } catch (...) {
    }
}

void GuiComponent::invalidate(bool erase) {
    try {
        if (!window_)
            return;
        RECT r{};
        GetWindowRect(window_, &r);
        MapWindowPoints(nullptr, parentWindow_, reinterpret_cast<POINT*>(&r), 2);
        // The rectangle is already in the parent's client coordinates; the repaint is queued with
        // the screen rather than forced on the window.
        if (Screen* screen = Screen::of(parentWindow_))
            screen->queueRepaint(r, erase);
    } catch (...) {
    }
}

void GuiComponent::moveBy(int32_t dx, int32_t dy) {
    try {
        x_ += dx;
        y_ += dy;
        // Passing the window's own predecessor as the insert-after window keeps its place in the
        // z-order, which is also the dialog's tab order.
        if (window_)
            SetWindowPos(window_, GetWindow(window_, GW_HWNDPREV), x_, y_, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOSIZE);
    } catch (...) {
    }
}

void GuiComponent::activate() {
    try {
        if (!window_) {
            window_ = createWindow();
            if (window_) {
                // A new control starts with the system font, so it is given the dialog's.
                const LRESULT font = SendMessageW(parentWindow_, WM_GETFONT, 0, 0);
                SendMessageW(window_, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
            }
        }
        // Only the step from inactive to active applies the state; it brings in changes that were
        // merely recorded while the component was inactive.
        if (window_ && !active_)
            applyState(displayState_);
        active_ = true;
    } catch (...) {
    }
}

bool GuiComponent::isActive() {
    return active_;
}

// displayState_ is left alone, so the next activate brings the window back as it was, including
// any state set in between.
void GuiComponent::deactivate() {
    try {
        if (window_ && active_) {
            EnableWindow(window_, FALSE);
            ShowWindow(window_, SW_HIDE);
            invalidate(true);
        }
        active_ = false;
    } catch (...) {
    }
}

// The caller must make sure that the window exists. Hidden also disables the window, so it cannot
// take input; Disabled leaves it visible.
void GuiComponent::applyState(int32_t state) {
    ShowWindow(window_, state == Hidden ? SW_HIDE : SW_SHOWNORMAL);
    EnableWindow(window_, state == Enabled ? TRUE : FALSE);
    invalidate(true);
}

void GuiComponent::changeState(int32_t state) {
    try {
        const int32_t old = displayState_;
        // Recorded even when there is no window or the component is inactive; activate applies it
        // later.
        displayState_ = state;
        if (window_ && active_ && old != state)
            applyState(state);
    } catch (...) {
    }
}

void GuiComponent::setHidden() {
    changeState(Hidden);
}

void GuiComponent::setEnabled() {
    changeState(Enabled);
}

// The argument has no effect here: the window stays visible.
void GuiComponent::setDisabled(bool) {
    changeState(Disabled);
}

// Answers from the recorded state and the window, not from the active flag, so a deactivated
// component can still count as enabled. Without a window a component counts as hidden and as
// neither enabled nor disabled.
bool GuiComponent::isEnabled() {
    return displayState_ == Enabled && window_;
}

bool GuiComponent::isDisabled() {
    return displayState_ == Disabled && window_;
}

bool GuiComponent::isHidden() {
    return displayState_ == Hidden || !window_;
}

void GuiComponent::restoreDefaults() {}

// Without a window the system call fails without throwing, and the caption still takes the text.
void GuiComponent::setText(const std::wstring& text) {
    try {
        SetWindowTextW(window_, text.c_str());
        caption_ = text;
    } catch (...) {
    }
}

bool GuiComponent::setFocus() {
    try {
        if (!window_ || !isEnabled())
            return false;
        SetFocus(window_);
        return true;
    } catch (...) {
        return false;
    }
}

bool GuiComponent::focusNext(const std::shared_ptr<GuiComponent>& child) {
    try {
        std::shared_ptr<GuiContainer> container = parent();
        // A plain component has no children to step through. Asked without a child, it has its
        // container go on from itself; asked with one, it answers false.
        if (container && !child)
            return container->focusNext(self());
    } catch (...) {
    }
    return false;
}

// An inactive, hidden or zero-sized component gives an empty rectangle. Otherwise x 10, y 20,
// width 100 and height 14 give 10, 20, 110, 34.
RECT GuiComponent::getRect() {
    if (active_ && !isHidden() && width_ > 0 && height_ > 0)
        return RECT{x_, y_, x_ + width_, y_ + height_};
    return RECT{0, 0, 0, 0};
}

void GuiComponent::setStyle(uint32_t bits, bool replace) {
    try {
        style_ = replace ? bits : (style_ | bits);
        if (!window_)
            return;
        const auto current = static_cast<uint32_t>(GetWindowLongPtrW(window_, GWL_STYLE));
        // Merging starts from the window's own style, which holds creation bits that style_ lacks.
        // Adding 0x20 to a window with 0x50000000 gives 0x50000020, while a style_ of 0 becomes
        // 0x20. Replacing drops all bits not passed in.
        SetWindowLongPtrW(window_, GWL_STYLE,
                          static_cast<LONG_PTR>(replace ? bits : current | bits));
    } catch (...) {
    }
}

// Only the live window loses the bits; style_ keeps them for a window created later.
void GuiComponent::clearStyle(uint32_t bits) {
    try {
        if (!window_)
            return;
        const auto current = static_cast<uint32_t>(GetWindowLongPtrW(window_, GWL_STYLE));
        SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(current & ~bits));
    } catch (...) {
    }
}

std::wstring GuiComponent::getName() const {
    return name_;
}

uint16_t GuiComponent::getId() {
    return id_;
}

HWND GuiComponent::getHandle() {
    return window_;
}

// An empty argument matches anything, so two empty ones match every component.
std::shared_ptr<GuiComponent> GuiComponent::findComponent(const std::wstring& typeName,
                                                          const std::wstring& name) {
    if ((name.empty() || name == name_) && (typeName.empty() || typeName == getTypeName()))
        return self();
    return nullptr;
}

// The name is compared with this component's name, the type with the coordinator's. A coordinator
// that no longer exists is not found.
std::shared_ptr<Coordinator> GuiComponent::findCoordinator(const std::wstring& typeName,
                                                           const std::wstring& name) {
    std::shared_ptr<Coordinator> found = coordinator_.lock();
    if (found && (name.empty() || name == name_) &&
        (typeName.empty() || typeName == found->getTypeName()))
        return found;
    return nullptr;
}

std::wstring GuiComponent::findNameByWindow(HWND window) {
    // The null test keeps a component without a window from matching a null handle.
    return window && window == window_ ? name_ : std::wstring();
}

void GuiComponent::addMessageAction(MessageMatcher matcher,
                                    const std::shared_ptr<Command>& command) {
    try {
        if (window_)
            subclass();
        // Commands under the same matcher run in the order they were added; between matchers the
        // order follows the map's function-pointer keys and should not be relied on.
        messageActions_[matcher].push_back(command);
    } catch (...) {
    }
}

void GuiComponent::suppressMessage(UINT message) {
    try {
        if (window_)
            subclass();
        // The message is kept from the control's original procedure only; matching actions still
        // run, and the result is 0.
        suppressedMessages_.insert(message);
    } catch (...) {
    }
}

HWND GuiComponent::createChildWindow(const wchar_t* windowClass, const std::wstring& text,
                                     uint32_t style, uint32_t exStyle) {
    // For a child window the menu parameter carries the control id, which comes back in WM_COMMAND
    // for handleMessage to compare.
    return CreateWindowExW(exStyle, windowClass, text.c_str(), style_ | style, x_, y_, width_,
                           height_, parentWindow_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id_)), nullptr, nullptr);
}

void GuiComponent::subclassForActions() {
    if (window_ && !messageActions_.empty())
        subclass();
}

HWND GuiComponent::swapWindow(HWND replacement) {
    HWND old = window_;
    // The old window leaves with its own procedure, so messages sent while the caller destroys it
    // no longer reach this component.
    if (old && savedWindowProc_)
        restoreWindowProc();
    // The saved procedure belonged to the old window, and subclass would return at once if it were
    // still set.
    savedWindowProc_ = nullptr;
    window_ = replacement;
    subclassForActions();
    return old;
}

void GuiComponent::subclass() {
    // Hooking twice would save componentWindowProc as the original procedure, and each message
    // would then call itself without end.
    if (savedWindowProc_)
        return;
    savedWindowProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window_, GWLP_WNDPROC));
    // The object pointer goes in before the procedure, which looks it up on every message;
    // restoreWindowProc undoes the two in reverse order for the same reason.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&componentWindowProc));
}

void GuiComponent::restoreWindowProc() {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(savedWindowProc_));
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

LRESULT GuiComponent::runWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    try {
        // The control handles the message first, so an action sees the window as the message left
        // it.
        if (savedWindowProc_ && suppressedMessages_.count(message) == 0)
            result = CallWindowProcW(savedWindowProc_, window, message, wParam, lParam);
        // Copies: an action may add actions or release this component's last reference holder.
        const auto actions = messageActions_;
        for (const auto& entry : actions) {
            if (!entry.first(message, wParam, lParam))
                continue;
            for (const auto& command : entry.second)
                if (command)
                    command->execute();
        }
    } catch (...) {
    }
    return result;
}

LRESULT CALLBACK GuiComponent::componentWindowProc(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
    // No exception may leave a window procedure into the system code that called it, so a failure
    // is answered with 0.
    try {
        auto* component = reinterpret_cast<GuiComponent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!component)
            throw std::runtime_error("obj is NULL.");
        return component->runWindowMessage(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}
