// The module's activation context and the visual-style helpers, which act only where the
// thread's context selects the common controls of version 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <windows.h>

#include "driver/ui/mono/gui/dll/ActivationContext.h"
#include "driver/ui/mono/gui/dll/Theme.h"
#include "driver/ui/mono/gui/dll/tests/WindowsPath.h"
#include "platform/testing/Machine.h"
#include "platform/testing/SystemModules.h"

namespace {

// The comparison is exact, case included, so the name has to be spelled as it stands in the
// request list. The tests compare counts before and after a call, because earlier loads may
// already be in the list.
size_t loadsOf(const std::wstring& name) {
    const auto requests = platform::bareLibraryRequests();
    return size_t(std::count(requests.begin(), requests.end(), name));
}

// A null module means the running program, which serves as an existing file without a manifest.
std::wstring ownFile() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Runs the test body inside the context of a module whose manifest asks for version 6.
class WithVisualStyles : public ::testing::Test {
  protected:
    void SetUp() override {
        context_ = ActivationContext::create(windowsPathOf(QIVS_VISUAL_STYLES_MODULE));
        ASSERT_NE(context_, INVALID_HANDLE_VALUE);
        // The context has to be active before the window is created, since the system picks the
        // window class and the common controls by the thread's active context.
        ASSERT_TRUE(ActivateActCtx(context_, &cookie_));
        screen_ = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        // Teardown runs in reverse: the window goes first, then the context leaves the thread, and
        // only then is its handle released.
        DestroyWindow(screen_);
        DeactivateActCtx(0, cookie_);
        ActivationContext::release(context_);
    }
    // The position is relative to the client area of screen_ and may be negative. The child is
    // destroyed together with screen_, so the tests don't destroy it themselves.
    HWND tabAt(int x, int y) {
        return CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, x, y, 200, 150, screen_,
                               nullptr, nullptr, nullptr);
    }
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
    HWND screen_ = nullptr;
};

TEST(ActivationContextHelper, AModuleWithoutManifestGivesTheInvalidHandle) {
    // A file without a manifest and a file that doesn't exist give the same answer, so a caller
    // has one value to test for.
    EXPECT_EQ(ActivationContext::create(ownFile()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ActivationContext::create(L"C:\\missing.dll"), INVALID_HANDLE_VALUE);
}

TEST(ActivationContextHelper, ReleasingTheInvalidHandleLoadsKernel32AndReleasesNothing) {
    HANDLE context = ActivationContext::create(windowsPathOf(QIVS_VISUAL_STYLES_MODULE));
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    const size_t before = loadsOf(L"KERNEL32.DLL");
    // The library request is made even for the invalid handle. The valid context must survive this
    // call, which the activation below proves.
    ActivationContext::release(INVALID_HANDLE_VALUE);
    EXPECT_EQ(loadsOf(L"KERNEL32.DLL"), before + 1);
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context, &cookie));
    ASSERT_TRUE(DeactivateActCtx(0, cookie));
    ActivationContext::release(context);
    // After the real release the same handle can no longer be activated, so release does take
    // effect on a valid one.
    EXPECT_FALSE(ActivateActCtx(context, &cookie));
}

TEST(ThemeHelpers, WithoutCommonControlsSixNothingLoadsTheThemeLibrary) {
    const size_t before = loadsOf(L"UxTheme.DLL");
    HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    // With major version 5 each helper gives up before it asks for the theme library, which is why
    // the load count stays the same.
    EXPECT_EQ(Theme::commonControlsMajorVersion(), 5u);
    EXPECT_FALSE(Theme::enableDialogTabTexture(window));
    EXPECT_FALSE(Theme::setExplorerTheme(window));
    EXPECT_EQ(Theme::createTabBackgroundBrush(window, window), nullptr);
    EXPECT_EQ(loadsOf(L"UxTheme.DLL"), before);
    DestroyWindow(window);
}

TEST(ThemeHelpers, WithoutTheVersionExportTheVersionIsUnknown) {
    platform::removeSystemExport(L"comctl32.dll", "DllGetVersion");
    // Zero stands for an unknown version and can't be mistaken for the 5 or 6 of the other tests.
    EXPECT_EQ(Theme::commonControlsMajorVersion(), 0u);
}

TEST_F(WithVisualStyles, TheHelpersApplyTheStyles) {
    EXPECT_EQ(Theme::commonControlsMajorVersion(), 6u);
    EXPECT_TRUE(Theme::enableDialogTabTexture(screen_));
    EXPECT_TRUE(Theme::setExplorerTheme(screen_));
    // The tab starts 25 pixels left of the screen window, so the brush is made for an area with an
    // edge before the origin. The brush belongs to the caller, who deletes it.
    HBRUSH brush = Theme::createTabBackgroundBrush(tabAt(-25, 10), screen_);
    EXPECT_NE(brush, nullptr);
    DeleteObject(brush);
}

TEST_F(WithVisualStyles, AMissingThemeFunctionOrStylesSwitchedOffGiveNoBrush) {
    HWND tab = tabAt(10, 10);
    platform::setMachineSetting(L"ThemeActive", L"0");
    EXPECT_EQ(Theme::createTabBackgroundBrush(tab, screen_), nullptr);
    // Styles are switched on again first, so that the next null brush can only come from the
    // removed function.
    platform::setMachineSetting(L"ThemeActive", L"1");
    platform::removeSystemExport(L"UxTheme.DLL", "GetThemePartSize");
    EXPECT_EQ(Theme::createTabBackgroundBrush(tab, screen_), nullptr);
    // The Explorer theme works without GetThemePartSize and fails only once the whole library is
    // gone.
    EXPECT_TRUE(Theme::setExplorerTheme(screen_));
    platform::removeSystemModule(L"UxTheme.DLL");
    EXPECT_FALSE(Theme::setExplorerTheme(screen_));
}

// The results agree with a shift by the remainder of a negative edge. With a part of 10 by 600,
// left -25 leaves -5, so the rectangle runs from -5 to 5, and top -7 gives -7 to 593. Exact
// multiples such as -30 and -600 leave no shift, and a positive edge such as 13 or 8 counts as 0.
// The size of the part is kept in each case.
TEST(ThemeHelpers, TheDrawingRectangleShiftsOnlyForEdgesBeforeTheOrigin) {
    struct Case {
        RECT area;
        RECT expected;
    } cases[] = {
        {{-25, 8, 175, 158}, {-5, 0, 5, 600}},
        {{0, 0, 100, 100}, {0, 0, 10, 600}},
        {{13, -7, 100, 100}, {0, -7, 10, 593}},
        {{-30, -600, 0, 0}, {0, 0, 10, 600}},
    };
    for (const Case& c : cases) {
        const RECT r = Theme::tabDrawingRect(c.area, SIZE{10, 600});
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

}  // namespace
