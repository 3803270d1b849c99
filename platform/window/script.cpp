// The calling thread's script of steps, finding the control a step names when it runs, and
// the steps made of user input.
#include "platform/core/text.h"
#include "platform/testing/WindowScript.h"
#include "platform/window/Window.h"

using namespace platform::window;

namespace platform::testing {

namespace {

// Every window below top in z-order, depth first: the tab order of a dialog and its
// containers.
void below(HWND top, std::vector<HWND>& out) {
    for (HWND c : childrenOf(top)) {
        // A window goes in before its own children: A holding a1 and a2, followed by B, gives A,
        // a1, a2, B.
        out.push_back(c);
        below(c, out);
    }
}

std::wstring plainText(HWND h) {
    WindowPtr w = findWindow(h);
    return w ? withoutMnemonics(w->text) : L"";
}

// Searches the window active at the moment of the call, so a step can name a control in a dialog
// that an earlier step opens.
HWND found(const ControlRef& ref) {
    return findControl(scriptWindow(), ref);
}

}  // namespace

// The script belongs to the calling thread, so steps must be added on the thread that is to run
// them.
void addStep(WindowStep step) {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    thisThread().steps.push_back(std::move(step));
}

void addSteps(const std::vector<WindowStep>& steps) {
    for (const WindowStep& s : steps)
        addStep(s);
}

size_t stepsLeft() {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    return thisThread().steps.size();
}

void clearSteps() {
    std::lock_guard<std::recursive_mutex> lock(tableMutex());
    thisThread().steps.clear();
}

HWND scriptWindow() {
    return GetActiveWindow();
}

ControlRef byId(int id) {
    return ControlRef{ControlRef::Kind::kId, id, L""};
}

ControlRef byText(const std::wstring& text) {
    return ControlRef{ControlRef::Kind::kText, 0, text};
}

ControlRef byLabel(const std::wstring& label) {
    return ControlRef{ControlRef::Kind::kLabel, 0, label};
}

// The first match in depth-first order wins, so duplicates give the earliest. The top window
// itself is not tested, and null means no match.
HWND findControl(HWND top, const ControlRef& ref) {
    std::vector<HWND> all;
    below(top, all);
    const std::wstring wanted = withoutMnemonics(ref.text);
    for (size_t i = 0; i < all.size(); ++i) {
        HWND h = all[i];
        switch (ref.kind) {
            case ControlRef::Kind::kId:
                if (GetDlgCtrlID(h) == ref.id)
                    return h;
                break;
            case ControlRef::Kind::kText:
                if (plainText(h) == wanted)
                    return h;
                break;
            case ControlRef::Kind::kLabel:
                // The first window after the label that is not itself a static.
                if (isClass(h, L"Static") && plainText(h) == wanted)
                    for (size_t j = i + 1; j < all.size(); ++j)
                        if (!isClass(all[j], L"Static"))
                            return all[j];
                break;
        }
    }
    return nullptr;
}

// The reference is copied, since the step runs after this call has returned. A missing control
// makes the step do nothing and reports no error; the other steps that take a reference behave
// alike.
WindowStep clickStep(const ControlRef& ref) {
    return [ref] {
        if (HWND h = found(ref))
            click(h);
    };
}

WindowStep doubleClickStep(const ControlRef& ref) {
    return [ref] {
        if (HWND h = found(ref))
            doubleClick(h);
    };
}

WindowStep rightClickStep(const ControlRef& ref) {
    return [ref] {
        if (HWND h = found(ref))
            rightClick(h);
    };
}

WindowStep keyStep(UINT vk) {
    return [vk] { pressKey(vk); };
}

WindowStep typeStep(const ControlRef& ref, const std::wstring& text) {
    return [ref, text] {
        if (HWND h = found(ref)) {
            // The click comes first to bring the focus to the control, as typeText() is given no
            // window.
            click(h);
            typeText(text);
        }
    };
}

WindowStep chooseStep(const ControlRef& ref, int index) {
    return [ref, index] {
        if (HWND h = found(ref))
            chooseItem(h, index);
    };
}

WindowStep wheelStep(const ControlRef& ref, int delta) {
    return [ref, delta] {
        if (HWND h = found(ref))
            turnWheel(h, delta);
    };
}

// The check gets null when the thread has no active window at that time.
WindowStep checkStep(std::function<void(HWND)> check) {
    return [check] { check(scriptWindow()); };
}

// Only the pointer is kept, so the vector must live until the step has run. captureWindow() clears
// it first, so it is empty when the window has no pixels to capture.
WindowStep captureStep(std::vector<uint8_t>* png) {
    return [png] {
        if (png)
            captureWindow(scriptWindow(), *png);
    };
}

size_t drainMessages() {
    return drainPosted(100000);
}

}  // namespace platform::testing
