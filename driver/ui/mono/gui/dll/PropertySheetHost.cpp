/*
 * Gathers the reports of a property sheet's pages into one outcome for the caller. Pages are
 * counted as they are built, and the apply report that brings the applied count level with that
 * number validates the pages and tells the caller. A page window's creation installs a mouse hook
 * for the thread and its destruction removes it; the static hook procedure finds its handle again
 * through the module-wide map. The counts carry no lock, so the calls must stay on the sheet's
 * thread.
 */
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"

#include <map>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/LocalStorage.h"
#include "common/script/Command.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/ThisModule.h"

namespace {

// The wheel hooks of every sheet of the module, by thread, and the caller's lock that guards
// them (the same object for every sheet).
struct WheelHooks {
    std::map<DWORD, HHOOK> byThread;
    CriticalSectionLock* lock = nullptr;
};

WheelHooks& wheelHooks() {
    static auto* hooks = new WheelHooks;
    return *hooks;
}

HHOOK threadHook() {
    WheelHooks& hooks = wheelHooks();
    CriticalSectionLock::Scope scope(hooks.lock);
    auto found = hooks.byThread.find(GetCurrentThreadId());
    return found != hooks.byThread.end() ? found->second : nullptr;
}

// Screen coordinates, each cut to 16 bits, as the wheel message carries them.
LPARAM pointParameter(POINT point) {
    // The cut keeps negative coordinates, which occur left of or above the primary monitor: x = -5
    // becomes 0xFFFB, which a receiver reading a signed 16-bit value turns back into -5.
    return MAKELPARAM(static_cast<WORD>(point.x & 0xFFFF), static_cast<WORD>(point.y & 0xFFFF));
}

}  // namespace

PropertySheetHost::PropertySheetHost(MetaDataIF* metaData,
                                     std::shared_ptr<LocalStorage> localStorage,
                                     std::wstring scopeName, CriticalSectionLock* lock,
                                     PropertySheetCallback callback, void* callbackContext)
    : metaData(metaData),
      localStorage(std::move(localStorage)),
      lock(lock),
      scopeName(std::move(scopeName)),
      callback(callback),
      callbackContext(callbackContext) {}

PropertySheetHost::~PropertySheetHost() = default;

void PropertySheetHost::registerPage(const std::shared_ptr<Screen>& page) {
    try {
        pages.insert(page);
        ++pageCount;
    } catch (...) {
    }
}

// Only the count falls; the page stays in the set and is still asked by allPagesValid.
void PropertySheetHost::lowerPageCount() {
    --pageCount;
}

void PropertySheetHost::onPageApplied() {
    try {
        // With three built pages the first two reports return here, and the third, making 3 equal
        // 3, completes the apply.
        if (++appliedCount != pageCount)
            return;
        completeApply();
    } catch (...) {
    }
}

// The count starts again and the close command runs whether or not the pages were valid.
void PropertySheetHost::completeApply() {
    try {
        if (metaData && allPagesValid()) {
            if (callback) {
                callback(callbackContext, 1, 0, 0);
                // Reached only when the callback has returned; one that throws leaves the flag
                // false and skips the save.
                applied = true;
            }
            if (localStorage) {
                const auto document = localStorage->getDefaultDocument();
                localStorage->saveDocument(document.first, document.second, false);
            }
        }
    } catch (...) {
    }
    appliedCount = 0;
    runCloseCommand();
}

bool PropertySheetHost::allPagesValid() {
    try {
        for (const std::shared_ptr<Screen>& page : pages)
            if (page && !page->validate(false))
                return false;
        return true;
    } catch (...) {
        // A page that throws counts as invalid, which withholds the callback and the save.
        return false;
    }
}

void PropertySheetHost::onPageReset() {
    try {
        if (callback)
            callback(callbackContext, 0, 0, 0);
    } catch (...) {
    }
}

void PropertySheetHost::onPageInitDialog(HWND pageWindow) {
    try {
        DialogUnits::measure(pageWindow);
        sheetWindow = GetParent(pageWindow);
        WheelHooks& hooks = wheelHooks();
        CriticalSectionLock::Scope scope(lock);
        // The static hook procedure has no host to ask and takes the lock from here, so this is
        // set before the hook is installed.
        hooks.lock = lock;
        const DWORD thread = GetCurrentThreadId();
        if (hooks.byThread.count(thread) != 0)
            return;
        // A hook that cannot be installed leaves the wheel to the focused control.
        if (HHOOK hook = SetWindowsHookExW(WH_MOUSE, &mouseWheelHook, thisModule(), thread))
            hooks.byThread[thread] = hook;
    } catch (...) {
    }
}

void PropertySheetHost::onPageDestroy() {
    try {
        sheetWindow = nullptr;
        {
            // The inner block gives the lock back before the close command runs, so that the
            // command does not execute under it.
            WheelHooks& hooks = wheelHooks();
            CriticalSectionLock::Scope scope(lock);
            auto found = hooks.byThread.find(GetCurrentThreadId());
            if (found != hooks.byThread.end()) {
                UnhookWindowsHookEx(found->second);
                hooks.byThread.erase(found);
            }
        }
        runCloseCommand();
    } catch (...) {
    }
}

// Released before it runs, so that a command that ends the sheet finds none left.
void PropertySheetHost::runCloseCommand() {
    // The local reference keeps the command alive while it executes, and no member is touched
    // afterwards.
    std::shared_ptr<Command> command = std::move(closeCommand);
    closeCommand.reset();
    if (command)
        command->execute();
}

LRESULT CALLBACK PropertySheetHost::mouseWheelHook(int code, WPARAM wParam, LPARAM lParam) {
    try {
        HHOOK hook = threadHook();
        if (hook == nullptr)
            return 0;
        if (code < 0 || wParam != WM_MOUSEWHEEL || lParam == 0)
            return CallNextHookEx(hook, code, wParam, lParam);
        const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(lParam);
        HWND target = WindowFromPoint(mouse->base.pt);
        // mouseData holds the wheel delta in its high word, where WM_MOUSEWHEEL has it in wParam.
        // A target that answers nonzero also takes the focus.
        if (target && SendMessageW(target, WM_MOUSEWHEEL, mouse->mouseData,
                                   pointParameter(mouse->base.pt)) != 0)
            SetFocus(target);
        // Nonzero swallows the original message, or the focused control would scroll too.
        return 1;
    } catch (...) {
        return 0;
    }
}
