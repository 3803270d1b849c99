/*
 * Links a sub-screen into its host's component tree. The first activation builds the sub-screen's
 * windows, painting draws its title bar, and messages reach it once the base class has declined
 * them. Exceptions stop inside these three calls: a failed message counts as not handled, and the
 * other failures are dropped.
 */
#include "driver/ui/mono/gui/dll/SubScreenMsgInterceptor.h"

#include <new>

#include "driver/ui/mono/gui/dll/SubScreen.h"

namespace {

class WrapFailure : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "Bad Allocation : GuiContainer."; }
};

}  // namespace

std::shared_ptr<SubScreenMsgInterceptor> SubScreenMsgInterceptor::create(
    const std::wstring& name, HWND hostWindow, const std::shared_ptr<SubScreen>& target) {
    SubScreenMsgInterceptor* made = nullptr;
    try {
        made = new SubScreenMsgInterceptor(name, hostWindow, target);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return nullptr;
    }
    try {
        // If the control block cannot be allocated, the shared_ptr deletes the object itself. The
        // WrapFailure thrown then is still a bad_alloc to callers.
        std::shared_ptr<SubScreenMsgInterceptor> shared(made);
        shared->setSelf(shared);
        return shared;
    } catch (const std::bad_alloc&) {
        throw WrapFailure();
    }
}

SubScreenMsgInterceptor::SubScreenMsgInterceptor(const std::wstring& name, HWND hostWindow,
                                                 std::shared_ptr<SubScreen> target)
    : GuiComponent(name, GeometryRecord{}, kNoId, hostWindow, {}, nullptr, nullptr),
      target_(std::move(target)) {}

SubScreenMsgInterceptor::~SubScreenMsgInterceptor() = default;

bool SubScreenMsgInterceptor::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT& result) {
    try {
        if (GuiComponent::handleMessage(window, message, wParam, lParam, result))
            return true;
        if (!target_)
            return false;
        const bool handled = target_->handleMessage(window, message, wParam, lParam, result);
        // A dialog's reply is read from the window that received the message, so it is copied over
        // from the sub-screen's own window, handled or not.
        if (HWND own = target_->getWindow())
            SetWindowLongPtrW(window, DWLP_MSGRESULT, GetWindowLongPtrW(own, DWLP_MSGRESULT));
        return handled;
    } catch (...) {
        return false;
    }
}

void SubScreenMsgInterceptor::paint(HDC dc) {
    try {
        if (target_)
            target_->paintTitleBar(dc);
    } catch (...) {
    }
}

void SubScreenMsgInterceptor::activate() {
    try {
        if (!windowsCreated_ && target_) {
            // Set before the call, so that neither a nested activation nor one after a throw
            // creates the windows again.
            windowsCreated_ = true;
            target_->createWindows();
        }
        GuiComponent::activate();
    } catch (...) {
    }
}
