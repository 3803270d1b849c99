/*
 * Drives a PropertySheetHost through the events its pages report: building, applying, resetting
 * and the coming and going of their windows. SheetHost puts a host over a real LocalStorage whose
 * default document is changed in memory, so a test sees the outcome in three places: the codes
 * notify() collects, the document as saved, and the runs of the close command. WheelHook adds a
 * sheet window, a page and two list boxes, and checks where a wheel turn ends up while the host's
 * hook is in place. The list boxes report through globals, which the fixture clears before a test.
 */
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/script/Command.h"
#include "driver/ui/mono/gui/dll/tests/CountingCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "platform/testing/WindowScript.h"

using guitest::Journal;
using guitest::TestScreen;

namespace {

const wchar_t kArchive[] = L"C:\\Drivers\\QIVS\\qivsdata.cfz";
const wchar_t kFolder[] = L"gui/main";
const wchar_t kDefaults[] = L"documentproperties_defaults";

// The codes the caller's callback received.
struct Notified {
    std::vector<int32_t> codes;
};

// The context is the fixture's notified member, which host() hands to the sheet together with this
// function.
void notify(void* context, int32_t code, LPARAM, LPARAM) {
    static_cast<Notified*>(context)->codes.push_back(code);
}

class SheetHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::SampleDriverData().write(kArchive));
        storage.reset(
            LocalStorage::create(L"QIVS 4536 PCL", L"printer_0001", kArchive, {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
        // The document is made the default first and then changed in memory. Until the sheet saves
        // it, savedDefaults() still gives an empty string, so the tests can tell a save from the
        // mere change.
        storage->setDefaultDocument(kFolder, kDefaults);
        (*storage->getDocument(kFolder, kDefaults))["initial_page"] = "quality";
        lock.initialize();
    }

    // Hosts made in one test share the storage, the lock and the list of codes. The host gets
    // plain pointers to fixture members, so it must not outlive the test body. A null callback
    // makes a sheet with nobody to tell.
    std::unique_ptr<PropertySheetHost> host(PropertySheetCallback callback = &notify) {
        return std::make_unique<PropertySheetHost>(&metaData, storage, L"documentproperties", &lock,
                                                   callback, &notified);
    }
    std::shared_ptr<TestScreen> page(const wchar_t* name) {
        return std::make_shared<TestScreen>(name, ScreenEnvironment(), journal, false);
    }
    // The default document as the user's storage holds it; empty when it was never saved.
    std::string savedDefaults() {
        LocalStorage::Bytes bytes;
        if (!storage->readFile(bytes, kFolder, kDefaults, 1))
            return "";
        return std::string(bytes.begin(), bytes.end());
    }

    // Saved with the change, on one line.
    bool savedCompactly() {
        // Compact means no space after the colon and a single newline, the last character. For
        // {"initial_page":"quality"} and a newline, the first newline is at 26 and the size is 27.
        // The search for the key also guards the second test: for an empty string size() - 1 wraps
        // round to npos, which is what find() returns.
        const std::string saved = savedDefaults();
        return saved.find("\"initial_page\":\"quality\"") != std::string::npos &&
               saved.find('\n') == saved.size() - 1;
    }

    guitest::FakeMetaData metaData;
    std::shared_ptr<LocalStorage> storage;
    CriticalSectionLock lock;
    Notified notified;
    Journal journal;
};

TEST_F(SheetHost, TheApplyCompletesAtTheLastBuiltPage) {
    auto sheet = host();
    auto first = page(L"first");
    auto second = page(L"second");
    // Made but not registered, so the count below stays at 2 and the apply does not wait for it.
    page(L"never opened");
    sheet->registerPage(first);
    sheet->registerPage(second);
    EXPECT_EQ(sheet->getPageCount(), 2);
    auto close = std::make_shared<guitest::CountingCommand>();
    sheet->setCloseCommand(close);

    // One report of two: no code, no save and no close command yet.
    sheet->onPageApplied();
    EXPECT_TRUE(notified.codes.empty());
    EXPECT_FALSE(sheet->isApplied());
    EXPECT_EQ(close->runs, 0);
    EXPECT_EQ(savedDefaults(), "");

    // The second report matches the page count, and everything the apply leads to happens in this
    // call.
    sheet->onPageApplied();
    EXPECT_EQ(notified.codes, (std::vector<int32_t>{1}));
    EXPECT_TRUE(sheet->isApplied());
    EXPECT_TRUE(savedCompactly());
    EXPECT_EQ(close->runs, 1);

    // The count starts again: the next apply completes at its second report too.
    sheet->onPageApplied();
    EXPECT_EQ(notified.codes.size(), 1u);
    sheet->onPageApplied();
    EXPECT_EQ(notified.codes.size(), 2u);
    EXPECT_EQ(close->runs, 1);  // released after its run
}

TEST_F(SheetHost, AnInvalidPageStopsTheCallbackAndTheSaveButNotTheCloseCommand) {
    auto sheet = host();
    auto first = page(L"first");
    auto second = page(L"second");
    // One invalid page of two is enough to hold back the code and the save for the whole sheet.
    second->valid = false;
    sheet->registerPage(first);
    sheet->registerPage(second);
    auto close = std::make_shared<guitest::CountingCommand>();
    sheet->setCloseCommand(close);
    sheet->onPageApplied();
    sheet->onPageApplied();
    EXPECT_TRUE(notified.codes.empty());
    EXPECT_FALSE(sheet->isApplied());
    EXPECT_EQ(savedDefaults(), "");
    EXPECT_EQ(close->runs, 1);
    // A second full round of two reports. The close command was let go after its first run, so the
    // count of runs stays at 1 although the round completes again.
    sheet->onPageApplied();
    sheet->onPageApplied();
    EXPECT_EQ(close->runs, 1);
}

// isApplied() follows the callback and not the save: with no callback it stays false even though
// the document was written. With one page registered, the first report already completes the
// apply.
TEST_F(SheetHost, WithoutACallbackTheDocumentIsStillSaved) {
    auto sheet = host(nullptr);
    sheet->registerPage(page(L"only"));
    sheet->onPageApplied();
    EXPECT_FALSE(sheet->isApplied());
    EXPECT_TRUE(savedCompactly());
}

TEST_F(SheetHost, PagesCountOnceRegisteredAndUntilTornDown) {
    auto sheet = host();
    auto first = page(L"first");
    sheet->registerPage(first);
    sheet->registerPage(first);  // built again after a teardown
    // Two registrations of the same page and one lowering leave a count of 1, so the single report
    // below completes the apply.
    sheet->lowerPageCount();
    EXPECT_EQ(sheet->getPageCount(), 1);
    sheet->onPageApplied();
    EXPECT_EQ(notified.codes, (std::vector<int32_t>{1}));
}

TEST_F(SheetHost, EachResetTellsTheCallerTheSheetWasCancelled) {
    auto sheet = host();
    sheet->registerPage(page(L"first"));
    sheet->registerPage(page(L"second"));
    // Unlike applying, a reset is not gathered up to the last page: each call sends its own 0 at
    // once, so two pages give two codes.
    sheet->onPageReset();
    sheet->onPageReset();
    EXPECT_EQ(notified.codes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(savedDefaults(), "");
    // A sheet without a callback takes the reset quietly. It has the same notified context, so a
    // stray code would show up in the size below.
    host(nullptr)->onPageReset();
    EXPECT_EQ(notified.codes.size(), 2u);
}

// List boxes that note the wheel turns they receive and answer them as told.
struct WheelRecord {
    HWND window;
    WPARAM wParam;
    LPARAM lParam;
};
// Globals, because a window procedure is a plain function and gets no pointer to the fixture.
std::vector<WheelRecord> g_wheel;
LRESULT g_wheelAnswer = 0;
// The list box procedure that wheelWindowProc replaced. Both boxes are of one window class, so one
// variable serves them both.
WNDPROC g_listProc = nullptr;

// A wheel turn ends here with the answer the test chose; it neither scrolls the box nor travels on
// to its parent. Other messages go to the replaced procedure, so the box still works as a list
// box, focus included.
LRESULT CALLBACK wheelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL) {
        g_wheel.push_back({window, wParam, lParam});
        return g_wheelAnswer;
    }
    return CallWindowProcW(g_listProc, window, message, wParam, lParam);
}

class WheelHook : public SheetHost {
  protected:
    void SetUp() override {
        SheetHost::SetUp();
        // The records outlive a fixture, so turns from an earlier test are dropped.
        g_wheel.clear();
        sheet = CreateWindowExW(0, L"Static", L"sheet", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 0, 0,
                                400, 300, nullptr, nullptr, nullptr, nullptr);
        pageWindow = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0,
                                     400, 300, sheet, nullptr, nullptr, nullptr);
        focused = listBox(10, 10);
        list = listBox(200, 10);
        // The focus starts on the box the turns are not aimed at, which lets a test tell the
        // window under the cursor from the focused one.
        SetFocus(focused);
    }
    // Destroying the sheet takes the page and both list boxes with it, as they are its
    // descendants.
    void TearDown() override { DestroyWindow(sheet); }
    // The boxes are 100 wide and start at 10 and 200, so they do not overlap and a point in one is
    // never over the other.
    HWND listBox(int x, int y) {
        HWND box = CreateWindowExW(0, L"ListBox", L"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, x, y,
                                   100, 100, pageWindow, nullptr, nullptr, nullptr);
        g_listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&wheelWindowProc)));
        return box;
    }

    HWND sheet = nullptr;
    HWND pageWindow = nullptr;
    HWND focused = nullptr;
    HWND list = nullptr;
};

TEST_F(WheelHook, ATurnGoesToTheWindowUnderTheCursorWhichTakesTheFocusOnlyWhenItAnswers) {
    auto first = host();
    first->onPageInitDialog(pageWindow);
    EXPECT_EQ(first->getSheetWindow(), sheet);

    // The answer 0 has to come first: after 1 the focus stays on list, and a later 0 could no
    // longer show it resting on focused.
    for (LRESULT answer : {LRESULT(0), LRESULT(1)}) {
        g_wheel.clear();
        g_wheelAnswer = answer;
        platform::testing::turnWheel(list, -120);
        // Only the window under the cursor heard it: the hook discarded the turn itself.
        ASSERT_EQ(g_wheel.size(), 1u) << answer;
        EXPECT_EQ(g_wheel[0].window, list);
        // The high word of wParam is the signed distance; without the cast to short, -120 would
        // read as 65416.
        EXPECT_EQ(static_cast<short>(HIWORD(g_wheel[0].wParam)), -120);
        RECT onScreen{};
        GetWindowRect(list, &onScreen);
        // The position in lParam is in screen coordinates, so it is compared with the centre of
        // the box's screen rectangle, for example left 200 and right 300 giving 250.
        EXPECT_EQ(static_cast<short>(LOWORD(g_wheel[0].lParam)),
                  (onScreen.left + onScreen.right) / 2);
        EXPECT_EQ(static_cast<short>(HIWORD(g_wheel[0].lParam)),
                  (onScreen.top + onScreen.bottom) / 2);
        EXPECT_EQ(GetFocus(), answer ? list : focused) << answer;
    }
    first->onPageDestroy();
}

TEST_F(WheelHook, OneHookAThreadWhichTheFirstPageWindowToGoRemoves) {
    auto first = host();
    auto second = host();
    first->onPageInitDialog(pageWindow);
    second->onPageInitDialog(pageWindow);
    // Both hosts opened on one thread. The first to go takes the hook away, although the second
    // has not yet had its own onPageDestroy().
    first->onPageDestroy();
    EXPECT_EQ(first->getSheetWindow(), nullptr);
    // No hook is left: the turn reaches the focused window as usual.
    platform::testing::turnWheel(list, 120);
    ASSERT_EQ(g_wheel.size(), 1u);
    EXPECT_EQ(g_wheel[0].window, focused);
    second->onPageDestroy();
}

}  // namespace
