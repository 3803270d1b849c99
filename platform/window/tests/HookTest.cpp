/*
 * Installs thread hooks and checks what they see and what they can change. A hook procedure gets
 * no pointer from its installer, so each test shares a global or static with it, resets that
 * before hooking and reads it afterwards. In the first test the hook subclasses a message box as
 * it is created, and the subclass then moves the box before it is recorded. The wheel test has the
 * hook either pass a wheel turn on or swallow it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/testing/Recorder.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/WindowScript.h"

namespace {

// What the hook and the subclass of a message box saw.
struct BoxWatch {
    HHOOK hook = nullptr;
    // Doubles as a latch: while it is set, the hook leaves newly created windows alone.
    HWND box = nullptr;
    // Must be set before the subclass gets a message, since boxSubclass forwards everything to it.
    WNDPROC original = nullptr;
    std::wstring className;
    bool sawInitDialog = false;
};
BoxWatch g_watch;

LRESULT CALLBACK boxSubclass(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    // The original procedure runs first, so the move below comes after its own handling of
    // WM_INITDIALOG and is not undone by it.
    LRESULT r = CallWindowProcW(g_watch.original, box, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        g_watch.sawInitDialog = true;
        // The two zeros are no size: SWP_NOSIZE has them ignored, and the box keeps its width and
        // height.
        SetWindowPos(box, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return r;
}

LRESULT CALLBACK watchCreation(int code, WPARAM wParam, LPARAM lParam) {
    const auto* cwp = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    // This kind of hook runs after the window procedure has handled the message. The first
    // WM_NCCREATE is the box itself, and its controls, created later, are kept out by the latch.
    // Subclassing this early lets boxSubclass see WM_INITDIALOG.
    if (code == HC_ACTION && cwp->message == WM_NCCREATE && !g_watch.box) {
        g_watch.box = cwp->hwnd;
        WCHAR name[32] = {};
        GetClassNameW(cwp->hwnd, name, 32);
        g_watch.className = name;
        g_watch.original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&boxSubclass)));
    }
    return CallNextHookEx(g_watch.hook, code, wParam, lParam);
}

TEST(HookTest, CallWndProcRetSeesAMessageBoxBeingMadeAndItsOwner) {
    platform::testing::TempRoot root;
    g_watch = BoxWatch{};
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // Hooked only after the owner exists; otherwise the owner's own WM_NCCREATE would be taken for
    // the box.
    g_watch.hook =
        SetWindowsHookExW(WH_CALLWNDPROCRET, watchCreation, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_watch.hook, nullptr);
    platform::scriptMessageBoxAnswers({IDNO});
    EXPECT_EQ(MessageBoxW(owner, L"Replace the file?", L"Printer", MB_YESNO | MB_ICONWARNING),
              IDNO);
    EXPECT_TRUE(UnhookWindowsHookEx(g_watch.hook));
    EXPECT_EQ(g_watch.className, L"#32770");
    EXPECT_TRUE(g_watch.sawInitDialog);
    // The handle outlives its window: the box is already destroyed when MessageBoxW returns.
    EXPECT_FALSE(IsWindow(g_watch.box));
    const auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, L"Replace the file?");
    // The recorded place is the one boxSubclass chose, so the record is taken after WM_INITDIALOG.
    EXPECT_EQ(boxes[0].rect.left, 10);
    EXPECT_EQ(boxes[0].rect.top, 20);
    // The right edge lies more than 100 beyond the left one, which shows that the move did not
    // shrink the box.
    EXPECT_GT(boxes[0].rect.right, 10 + 100);
    // Unhooked: the next box is made unseen, centred on the screen, and answers IDOK.
    g_watch.box = nullptr;
    EXPECT_EQ(MessageBoxW(owner, L"Done.", L"Printer", MB_OK), IDOK);
    EXPECT_EQ(g_watch.box, nullptr);
    const auto second = platform::recordedMessageBoxes().back();
    // 512 is the middle of a screen 1024 wide. The tolerance of 1 covers the halving of an odd
    // sum.
    EXPECT_NEAR((second.rect.left + second.rect.right) / 2, 512, 1);
    DestroyWindow(owner);
}

TEST(HookTest, GetParentOfAMessageBoxAnswersItsOwner) {
    platform::testing::TempRoot root;
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    // Static, because a lambda used as a plain callback function cannot capture locals.
    static HWND parentSeen;
    static HHOOK hook;
    parentSeen = nullptr;
    hook = SetWindowsHookExW(
        WH_CALLWNDPROCRET,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto* cwp = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
            // By WM_INITDIALOG the box has its owner. For a popup window, GetParent gives the
            // owner instead of a parent.
            if (cwp->message == WM_INITDIALOG)
                parentSeen = GetParent(cwp->hwnd);
            return CallNextHookEx(hook, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    MessageBoxW(owner, L"text", L"caption", MB_OK);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(parentSeen, owner);
    DestroyWindow(owner);
}

struct WheelWatch {
    HHOOK hook = nullptr;
    // What the hook returns for a wheel message. Zero lets the message through to the next hook
    // and the window.
    LRESULT answer = 0;
    std::vector<short> deltas;
};
WheelWatch g_wheel;

LRESULT CALLBACK watchMouse(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == WM_MOUSEWHEEL) {
        const auto* ms = reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(lParam);
        // The high word holds a signed distance. One notch back is -120, stored as 0xFF88, and
        // only the cast to short makes it negative again.
        g_wheel.deltas.push_back(short(HIWORD(ms->mouseData)));
        if (g_wheel.answer)
            return g_wheel.answer;
    }
    return CallNextHookEx(g_wheel.hook, code, wParam, lParam);
}

TEST(HookTest, AMouseHookAnsweringOneSwallowsTheWheel) {
    platform::testing::TempRoot root;
    HWND top = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                               nullptr, nullptr, nullptr);
    HWND list = CreateWindowExW(0, L"ListBox", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 100,
                                40, top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    // Ten items are more than a list 40 pixels high can show, so it has room to scroll.
    for (int i = 0; i < 10; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
    SetFocus(list);
    g_wheel = WheelWatch{};
    g_wheel.hook = SetWindowsHookExW(WH_MOUSE, watchMouse, nullptr, GetCurrentThreadId());
    const struct {
        LRESULT answer;
        LRESULT top;
    } cases[] = {{1, 0}, {0, 1}};
    for (const auto& c : cases) {
        // Both cases start from the top, so the second does not depend on what the first did.
        SendMessageW(list, LB_SETTOPINDEX, 0, 0);
        g_wheel.answer = c.answer;
        platform::testing::turnWheel(list, -WHEEL_DELTA);
        EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), c.top) << c.answer;
    }
    // The hook saw both turns, including the one the list did not get.
    EXPECT_EQ(g_wheel.deltas, (std::vector<short>{-WHEEL_DELTA, -WHEEL_DELTA}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_wheel.hook));
    // A hook handle is good for one removal.
    EXPECT_FALSE(UnhookWindowsHookEx(g_wheel.hook));
    POINT at{};
    GetCursorPos(&at);
    // 17 is the scroll bar's width: (100 - 17) / 2 gives 41. Both windows sit at 0, 0, so client
    // and screen positions agree.
    EXPECT_EQ(at.x, (100 - 17) / 2);  // the middle of the client area beside the bar
    EXPECT_EQ(at.y, 20);
    DestroyWindow(top);
}

}  // namespace
