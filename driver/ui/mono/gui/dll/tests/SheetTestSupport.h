// What the tests of pages in the stand-in property sheet share besides the sheet's pages: a
// watch on the dialogs made and the messages sent to the sheet, and a settings model that
// notes its device update.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <prsht.h>
#include <windows.h>

#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "driver/ui/mono/gui/dll/tests/ScriptProbe.h"
#include "driver/ui/mono/gui/dll/tests/SheetPages.h"

namespace guitest {

// While it lives: the dialog windows ("#32770") made on the thread, and the messages from
// WM_USER on that were sent to the watched window.
class DialogWatch {
  public:
    DialogWatch() {
        current() = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, &DialogWatch::afterCall, nullptr,
                                  GetCurrentThreadId());
    }
    ~DialogWatch() {
        UnhookWindowsHookEx(hook_);
        current() = nullptr;
    }
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

    bool lastOpen() const { return !dialogs.empty() && IsWindow(dialogs.back()); }

    HWND watched = nullptr;
    std::vector<HWND> dialogs;
    std::vector<UINT> sentToWatched;

  private:
    static DialogWatch*& current() {
        static DialogWatch* watch = nullptr;
        return watch;
    }
    static LRESULT CALLBACK afterCall(int code, WPARAM wParam, LPARAM lParam) {
        DialogWatch* watch = current();
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code >= 0 && watch) {
            wchar_t className[16] = {};
            if (call->hwnd == watch->watched && call->message >= WM_USER)
                watch->sentToWatched.push_back(call->message);
            if (call->message == WM_NCCREATE && GetClassNameW(call->hwnd, className, 16) > 0 &&
                std::wstring(className) == L"#32770")
                watch->dialogs.push_back(call->hwnd);
        }
        return CallNextHookEx(watch ? watch->hook_ : nullptr, code, wParam, lParam);
    }

    HHOOK hook_ = nullptr;
};

// A settings model that notes its update from the device.
class QueryModel : public ModelDouble {
  public:
    explicit QueryModel(Journal& journal) : journal_(journal) {}
    int32_t updateNow() override {
        journal_.push_back(L"update");
        return 0;
    }

  private:
    Journal& journal_;
};

}  // namespace guitest
