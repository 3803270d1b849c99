// Driving the headless window system from tests and tools: the calling thread's script of
// steps (each a function the innermost modal loop runs, one a turn, after draining the posted
// messages), finding a control when its step runs, user input, window pictures and what modal
// loops and sounds recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace platform::testing {

using WindowStep = std::function<void()>;
// Appends to the calling thread's script; fill it before the modal call.
void addStep(WindowStep step);
void addSteps(const std::vector<WindowStep>& steps);
size_t stepsLeft();
void clearSteps();

// The window steps work in: the calling thread's innermost modal window, else its active one.
HWND scriptWindow();

// A control as a step names it: by id, by its text ("&" ignored), or by the static label
// before it in tab (z) order.
struct ControlRef {
    enum class Kind { kId, kText, kLabel } kind = Kind::kId;
    int id = 0;
    std::wstring text;
};
ControlRef byId(int id);
ControlRef byText(const std::wstring& text);
ControlRef byLabel(const std::wstring& label);
// Searched among every window below top, in z-order; null when none matches.
HWND findControl(HWND top, const ControlRef& ref);

// User input on the calling thread, as the machine delivers it: mouse messages to the window
// under the point (the capture first; statics without SS_NOTIFY let the mouse through), keys
// to the focus window through the dialog manager, the wheel to the thread's WH_MOUSE hooks and
// then the focus window. Points are in the window's client coordinates; without one, its
// centre.
void click(HWND window);
void click(HWND window, POINT client);
void doubleClick(HWND window);
void rightClick(HWND window);
void pressKey(UINT vk);
void typeText(const std::wstring& text);
void turnWheel(HWND window, int delta);
// Chooses an item of a list or combo box as a user does: a click on the box (a combo box
// drops its list), then a click on the item.
void chooseItem(HWND box, int index);
// The caption's "?" button, then a click on the control: WM_HELP for the control (its
// default passes it to the parent), when the control's window shows the button
// (WS_EX_CONTEXTHELP with WS_SYSMENU, read now); false when it does not.
bool askContextHelp(HWND control);

// Steps made of the input above, finding their control in scriptWindow() when they run.
WindowStep clickStep(const ControlRef& ref);
WindowStep doubleClickStep(const ControlRef& ref);
WindowStep rightClickStep(const ControlRef& ref);
WindowStep keyStep(UINT vk);
// Clicks the control (so it has the focus) and types the text.
WindowStep typeStep(const ControlRef& ref, const std::wstring& text);
WindowStep chooseStep(const ControlRef& ref, int index);
WindowStep wheelStep(const ControlRef& ref, int delta);
// Runs a check or a capture with the script window.
WindowStep checkStep(std::function<void(HWND)> check);
WindowStep captureStep(std::vector<uint8_t>* png);

// Runs the calling thread's posted messages (bounded); the number run.
size_t drainMessages();

// Pictures: the window with its visible children, its pending paints done first in a bounded
// number of passes, as PNG bytes (identical for an unchanged window) or as 0x00RRGGBB pixels.
bool captureWindow(HWND window, std::vector<uint8_t>& png);
bool writeWindowPicture(HWND window, const std::string& hostPath);
bool windowPixels(HWND window, LONG& width, LONG& height, std::vector<uint32_t>& pixels);

// How modal loops ended, in order: withoutScript when neither messages nor script were left
// and the loop ended the window as Escape would.
struct ModalEnd {
    HWND window;
    std::wstring caption;
    bool withoutScript;
};
std::vector<ModalEnd> recordedModalEnds();
// MessageBeep's sounds, in order.
std::vector<UINT> recordedBeeps();
// The cursor SetCursor set last.
HCURSOR currentCursor();

}  // namespace platform::testing
