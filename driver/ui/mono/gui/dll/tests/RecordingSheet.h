// A stand-in property sheet that notes the pages that told it they changed (PSM_CHANGED), with
// one page on it: a stand-in dialog whose screen the test gives.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"

namespace guitest {

class RecordingSheet {
  public:
    explicit RecordingSheet(Screen* pageScreen, int16_t width = 240, int16_t height = 150) {
        changes().clear();
        sheet_ = CreateWindowExW(0, L"Static", L"sheet", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&procedure));
        page_ = std::make_unique<StandInDialog>(pageScreen, width, height, sheet_);
    }
    ~RecordingSheet() {
        page_.reset();
        if (sheet_)
            DestroyWindow(sheet_);
    }
    RecordingSheet(const RecordingSheet&) = delete;
    RecordingSheet& operator=(const RecordingSheet&) = delete;

    HWND page() const { return page_->window(); }
    // The page windows named by each PSM_CHANGED, in order.
    const std::vector<WPARAM>& changed() const { return changes(); }

  private:
    static std::vector<WPARAM>& changes() {
        static std::vector<WPARAM> recorded;
        return recorded;
    }
    static LRESULT CALLBACK procedure(HWND, UINT message, WPARAM wParam, LPARAM) {
        if (message == 0x468)  // PSM_CHANGED
            changes().push_back(wParam);
        return 0;
    }

    HWND sheet_ = nullptr;
    std::unique_ptr<StandInDialog> page_;
};

}  // namespace guitest
