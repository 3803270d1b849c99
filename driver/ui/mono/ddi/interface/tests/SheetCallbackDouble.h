// The common property-sheet library's function as the driver is handed it: it records every
// call and answers function 0 with the page handle plus 0x1000 (0 for the pages it is told
// to refuse), function 7 with its parameter and the other functions with 1.
#pragma once

#include <set>
#include <vector>

#include <compstui.h>
#include <windows.h>

namespace interface_test {

struct SheetCall {
    HANDLE sheet;
    UINT function;
    LPARAM first;
    LPARAM second;
};

class SheetCallbackDouble {
  public:
    static constexpr LPARAM kAdded = 0x1000;

    SheetCallbackDouble() { current_ = this; }
    ~SheetCallbackDouble() { current_ = nullptr; }
    SheetCallbackDouble(const SheetCallbackDouble&) = delete;
    SheetCallbackDouble& operator=(const SheetCallbackDouble&) = delete;

    static PFNCOMPROPSHEET function() { return &answer; }
    static HANDLE sheet() { return reinterpret_cast<HANDLE>(0x5EE7); }

    // The calls of one function, in order.
    std::vector<SheetCall> of(UINT function) const {
        std::vector<SheetCall> found;
        for (const SheetCall& call : calls) {
            if (call.function == function)
                found.push_back(call);
        }
        return found;
    }

    std::vector<SheetCall> calls;
    std::set<LPARAM> refusedPages;
    // The COMPROPSHEETUI of the last function-3 call, copied while the call runs.
    COMPROPSHEETUI lastSheetUi{};
    LONG_PTR addSheetUiAnswer = 1;

  private:
    static LONG_PTR CALLBACK answer(HANDLE sheet, UINT function, LPARAM first, LPARAM second) {
        SheetCallbackDouble* self = current_;
        self->calls.push_back({sheet, function, first, second});
        switch (function) {
            case CPSFUNC_ADD_HPROPSHEETPAGE:
                return self->refusedPages.count(first) ? 0 : first + kAdded;
            case CPSFUNC_SET_HSTARTPAGE:
                return first;
            case CPSFUNC_ADD_PCOMPROPSHEETUIW:
                self->lastSheetUi = *reinterpret_cast<const COMPROPSHEETUI*>(first);
                return self->addSheetUiAnswer;
            default:
                return 1;
        }
    }
    static inline SheetCallbackDouble* current_ = nullptr;
};

}  // namespace interface_test
