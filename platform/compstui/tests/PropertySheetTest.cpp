// The property sheet under the common property-sheet UI: pages made from a module's template,
// the notifications in Windows' order, Apply and its change flag, the start page, the start
// that fails; and the spooler's prompting calls over the test printer interface module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <compstui.h>
#include <prsht.h>
#include <shlwapi.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/module/resources.h"
#include "platform/testing/PrinterSetup.h"
#include "platform/testing/WindowScript.h"

using platform::testing::addStep;
using platform::testing::byId;
using platform::testing::byLabel;
using platform::testing::checkStep;
using platform::testing::chooseStep;
using platform::testing::clickStep;

namespace {

// The static local loads the module on the first call and later calls return the same handle; it
// is not freed here, so its templates stay mapped between tests.
HMODULE sheetDriver() {
    static HMODULE module = LoadLibraryW(platform::toWindowsPath(QIVS_SHEET_DRIVER).c_str());
    return module;
}

// The major version of the common controls as a page asks for it: by name.
DWORD commonControlsMajor() {
    // Looked up anew on each call, because the activation context in force at that moment decides
    // which version the name resolves to. A cached handle would hide the difference that the
    // fusion context test measures.
    HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(comctl32, "DllGetVersion")));
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    // A missing export counts as a failure and ends as version 0, which none of the expected
    // values (5 and 6) can match.
    const HRESULT hr = getVersion ? getVersion(&info) : E_FAIL;
    FreeLibrary(comctl32);
    return hr == S_OK ? info.dwMajorVersion : 0;
}

// What a test sheet's pages heard, in order: page index and notification code.
struct Heard {
    int page;
    UINT code;
    // For PSN_APPLY this is TRUE when OK is closing the sheet and FALSE when Apply leaves it open.
    LPARAM lParam;
};

// A test sheet: how many pages, which one starts, how page 0 answers leaving.
struct Plan {
    int pages = 2;
    // An index into added; a negative value means that no start page is named to the sheet.
    int startPage = -1;
    // Zero lets the page go, nonzero keeps it. It is read at each notification, so a script step
    // may change it while the sheet is up.
    LONG_PTR firstPageLeaves = 0;  // PSN_KILLACTIVE answer of page 0
    bool failStart = false;
    bool helpOnFirst = false;
    HANDLE firstPageContext = nullptr;  // page 0 runs in it (PSP_USEFUSIONCONTEXT)
    const wchar_t* title = nullptr;
    std::vector<Heard> heard;
    // What the add call returned for each page, in page order. The start page is named by one of
    // these values, not by its index.
    std::vector<LONG_PTR> added;
    // Indexed by page; an entry stays null until that page gets WM_INITDIALOG, so null shows that
    // the page was never created.
    std::vector<HWND> windows;
    // In order of creation, not by page index: with start page 1, entry 0 belongs to page 1.
    std::vector<LPARAM> initParams;
    std::vector<DWORD> initVersions;  // the common controls' major version at WM_INITDIALOG
    int destroyed = 0;
};
// The page's lParam carries just its index, so the dialog procedure finds the plan here. One sheet
// can be recorded at a time.
Plan* g_plan = nullptr;

// Serves all pages of a plan: WM_INITDIALOG ties the window to its page index, and each later
// WM_NOTIFY is logged under that index and answered from the plan.
INT_PTR CALLBACK recordingPage(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        // Later messages no longer bring the record, so the index is kept with the window for the
        // WM_NOTIFY branch.
        SetWindowLongPtrW(page, GWLP_USERDATA, record->lParam);
        g_plan->windows[size_t(record->lParam)] = page;
        g_plan->initParams.push_back(lParam);
        // Asked from inside the page's own procedure, so the answer reflects the activation
        // context the page runs in.
        g_plan->initVersions.push_back(commonControlsMajor());
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    const auto index = static_cast<int>(GetWindowLongPtrW(page, GWLP_USERDATA));
    const auto* n = reinterpret_cast<const PSHNOTIFY*>(lParam);
    g_plan->heard.push_back(Heard{index, n->hdr.code, n->lParam});
    LONG_PTR result = 0;
    if (n->hdr.code == PSN_KILLACTIVE && index == 0)
        result = g_plan->firstPageLeaves;
    // A dialog procedure's return value says just that the message was handled; the answer itself
    // goes through DWLP_MSGRESULT. It is written for each notification, so a refusal does not
    // linger as the answer to the next one.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    return TRUE;
}

// Adds the plan's pages at INIT and counts DESTROY. Returning a positive value lets the sheet go
// on, while 0 at INIT makes the start fail.
LONG CALLBACK planSheet(PPROPSHEETUI_INFO info, LPARAM) {
    Plan& plan = *reinterpret_cast<Plan*>(info->lParamInit);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT:
            if (plan.failStart)
                return 0;
            // Sized before a page can be created, since recordingPage writes to it by index.
            plan.windows.assign(size_t(plan.pages), nullptr);
            for (int i = 0; i < plan.pages; ++i) {
                PROPSHEETPAGEW record{};
                record.dwSize = sizeof record;
                // This string dies at the end of each round, long before the sheet is shown, so
                // the page must hold its own copy of the title.
                std::wstring title = L"Page " + std::to_wstring(i + 1);
                record.dwFlags = PSP_USETITLE | (plan.helpOnFirst && i == 0 ? PSP_HASHELP : 0);
                if (i == 0 && plan.firstPageContext) {
                    record.dwFlags |= PSP_USEFUSIONCONTEXT;
                    record.hActCtx = plan.firstPageContext;
                }
                record.hInstance = sheetDriver();
                record.pszTemplate = L"sheetpage";
                record.pszTitle = title.c_str();
                record.pfnDlgProc = &recordingPage;
                record.lParam = i;
                plan.added.push_back(info->pfnComPropSheet(
                    info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                    reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&record)), 0));
            }
            // Must follow the loop, because it needs the value returned for the added page:
            // startPage 1 passes added[1].
            if (plan.startPage >= 0)
                info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE,
                                      plan.added[size_t(plan.startPage)], 0);
            return 1;
        case PROPSHEETUI_REASON_DESTROY:
            ++plan.destroyed;
            return 1;
        default:
            return 1;
    }
}

// The call blocks until the sheet closes, so a test queues its script steps first and reads the
// plan's records afterwards.
LONG runPlan(Plan& plan, DWORD* result = nullptr) {
    g_plan = &plan;
    const LONG answer =
        CommonPropertySheetUIW(nullptr, &planSheet, reinterpret_cast<LPARAM>(&plan), result);
    // A step left over means the sheet closed earlier than the script expected.
    EXPECT_EQ(platform::testing::stepsLeft(), 0u);
    return answer;
}

int count(const Plan& plan, int page, UINT code) {
    int n = 0;
    for (const Heard& h : plan.heard)
        n += h.page == page && h.code == code;
    return n;
}

HWND currentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Queues a step rather than sending at once: the page window does not exist yet, so windows is
// read when the step runs. The plan is captured by reference and must outlive the run.
void changePage(Plan& plan, int page) {
    addStep(checkStep([&plan, page](HWND sheet) {
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(plan.windows[size_t(page)]), 0);
    }));
}

TEST(PropertySheet, ApplyReachesEveryCreatedPageOnceAndNoneNeverShown) {
    Plan plan;
    plan.pages = 3;
    // Selecting page 1 creates it, so pages 0 and 1 exist from here on and page 2 stays uncreated.
    addStep(checkStep([](HWND sheet) { EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0)); }));
    changePage(plan, 1);
    addStep(clickStep(byId(ID_APPLY_NOW)));
    addStep(clickStep(byId(IDOK)));
    // 7 is neither expected answer, so a result that was not written would show.
    DWORD result = 7;
    EXPECT_EQ(runPlan(plan, &result), CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));  // the module set no result of its own
    EXPECT_EQ(count(plan, 0, PSN_APPLY), 2);          // Apply, then OK
    EXPECT_EQ(count(plan, 1, PSN_APPLY), 2);
    EXPECT_EQ(count(plan, 2, PSN_APPLY), 0);
    EXPECT_EQ(plan.windows[2], nullptr);
    // Leaving page 0 and the shown page before each apply; OK's apply says so in lParam.
    ASSERT_GE(plan.heard.size(), 2u);
    EXPECT_EQ(plan.heard.back().code, PSN_APPLY);
    EXPECT_EQ(plan.heard.back().lParam, TRUE);
    // Page 1 is the current page for both buttons: one PSN_KILLACTIVE comes before Apply's round
    // and one before OK's. Page 0 was left earlier, when the selection moved.
    EXPECT_EQ(count(plan, 1, PSN_KILLACTIVE), 2);
    EXPECT_EQ(plan.destroyed, 1);
}

TEST(PropertySheet, CancelResetsEveryCreatedPage) {
    Plan plan;
    addStep(clickStep(byId(IDCANCEL)));
    DWORD result = 7;
    EXPECT_EQ(runPlan(plan, &result), CPSUI_CANCEL);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    EXPECT_EQ(count(plan, 0, PSN_QUERYCANCEL), 1);
    EXPECT_EQ(count(plan, 0, PSN_RESET), 1);
    // Page 1 was never shown, so it has no window to be told of the reset.
    EXPECT_EQ(count(plan, 1, PSN_RESET), 0);
    EXPECT_EQ(count(plan, 0, PSN_APPLY), 0);
    const std::vector<platform::testing::ModalEnd> ends = platform::testing::recordedModalEnds();
    ASSERT_EQ(ends.size(), 1u);
    // The sheet was ended by the click on Cancel and not by the script running out.
    EXPECT_FALSE(ends[0].withoutScript);
}

TEST(PropertySheet, APageThatRefusesToBeLeftKeepsTheSheetOnIt) {
    Plan plan;
    plan.firstPageLeaves = 2;
    addStep(checkStep([&plan](HWND sheet) {
        EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
        EXPECT_EQ(currentPage(sheet), plan.windows[0]);
        // The refusal comes before the target page is created, so page 1 still has no window.
        EXPECT_EQ(plan.windows[1], nullptr);
    }));
    addStep(clickStep(byId(IDOK)));
    addStep(checkStep([&plan](HWND sheet) {
        EXPECT_TRUE(IsWindow(sheet));
        // The refused OK stops before the apply round and leaves the sheet open. The answer is
        // then changed so that the next OK gets through.
        EXPECT_EQ(count(plan, 0, PSN_APPLY), 0);
        plan.firstPageLeaves = 0;
    }));
    addStep(clickStep(byId(IDOK)));
    EXPECT_EQ(runPlan(plan), CPSUI_OK);
    // Three attempts to leave page 0: the refused selection, the refused OK and the accepted OK.
    EXPECT_EQ(count(plan, 0, PSN_KILLACTIVE), 3);
    EXPECT_EQ(count(plan, 0, PSN_APPLY), 1);
}

TEST(PropertySheet, AChangeEnablesApplyAndAPostedApplyPressesIt) {
    Plan plan;
    addStep(checkStep(
        [](HWND sheet) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW))); }));
    changePage(plan, 0);
    addStep(checkStep([](HWND sheet) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
        // Posted, so it is handled after this step returns; its effects are checked in a step of
        // their own.
        PostMessageW(sheet, PSM_APPLY, 0, 0);
    }));
    addStep(checkStep([&plan](HWND sheet) {
        EXPECT_EQ(count(plan, 0, PSN_APPLY), 1);
        EXPECT_EQ(plan.heard.back().lParam, FALSE);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
    }));
    // Without more script the sheet ends as Escape would; it was applied, so it answers OK.
    EXPECT_EQ(runPlan(plan), CPSUI_OK);
    // The page still hears the reset for the closing, although the earlier apply turns the sheet's
    // answer into OK.
    EXPECT_EQ(count(plan, 0, PSN_RESET), 1);
    const std::vector<platform::testing::ModalEnd> ends = platform::testing::recordedModalEnds();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].withoutScript);
}

TEST(PropertySheet, TheStartPageIsTheOneFunctionSevenNamed) {
    Plan plan;
    plan.pages = 3;
    plan.startPage = 1;
    addStep(checkStep([&plan](HWND sheet) { EXPECT_EQ(currentPage(sheet), plan.windows[1]); }));
    runPlan(plan);
    ASSERT_EQ(plan.added.size(), 3u);
    for (LONG_PTR handle : plan.added)
        EXPECT_NE(handle, 0);
    EXPECT_NE(plan.added[0], plan.added[1]);
    ASSERT_FALSE(plan.heard.empty());
    // The very first notification already belongs to page 1: page 0 is not created and then left
    // on the way there.
    EXPECT_EQ(plan.heard.front().page, 1);
    EXPECT_EQ(plan.heard.front().code, PSN_SETACTIVE);
    EXPECT_EQ(plan.windows[0], nullptr);
}

TEST(PropertySheet, PagesGetTheSheetsCopyOfTheirRecordAndTheirTitlesAsTabs) {
    Plan plan;
    addStep(checkStep([&plan](HWND sheet) {
        // A failed ASSERT leaves just this lambda, not the test. The record has to be read in a
        // step because it belongs to the sheet, which is gone once runPlan returns.
        ASSERT_EQ(plan.initParams.size(), 1u);
        const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(plan.initParams[0]);
        EXPECT_EQ(std::wstring(record->pszTitle), L"Page 1");  // the caller's string is gone
        EXPECT_EQ(record->lParam, 0);
        EXPECT_EQ(GetWindowLongPtrW(plan.windows[0], GWLP_HINSTANCE),
                  reinterpret_cast<LONG_PTR>(sheetDriver()));
        EXPECT_EQ(GetParent(plan.windows[0]), sheet);
        wchar_t caption[32] = {};
        GetWindowTextW(sheet, caption, 32);
        EXPECT_EQ(std::wstring(caption), L"Properties");
    }));
    runPlan(plan);
}

TEST(PropertySheet, HelpIsOfferedForPagesWithHelp) {
    Plan plan;
    plan.helpOnFirst = true;
    addStep(clickStep(byId(IDHELP)));
    addStep(checkStep([](HWND sheet) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDHELP)));
        SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
        // The button belongs to the whole sheet and follows the current page: page 1 lacks
        // PSP_HASHELP, so it is greyed, not removed.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDHELP)));
    }));
    runPlan(plan);
    EXPECT_EQ(count(plan, 0, PSN_HELP), 1);

    Plan without;
    // With no page offering help, the button is not there at all.
    addStep(checkStep([](HWND sheet) { EXPECT_EQ(GetDlgItem(sheet, IDHELP), nullptr); }));
    runPlan(without);
}

TEST(PropertySheet, APageWithAFusionContextRunsInIt) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    const std::wstring source = platform::toWindowsPath(QIVS_SHEET_DRIVER);
    request.lpSource = source.c_str();
    // The manifest is taken from resource 2 of the module named in lpSource; the flag above makes
    // this field count.
    request.lpResourceName = MAKEINTRESOURCEW(2);
    Plan plan;
    plan.firstPageContext = CreateActCtxW(&request);
    // CreateActCtxW reports failure with INVALID_HANDLE_VALUE, not with null.
    ASSERT_NE(plan.firstPageContext, INVALID_HANDLE_VALUE);
    DWORD whileShown = 0;
    addStep(checkStep([&whileShown](HWND sheet) {
        SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
        whileShown = commonControlsMajor();
    }));
    addStep(clickStep(byId(IDOK)));
    runPlan(plan);
    // Page 0 is created inside the context and sees version 6; page 1 has no context and sees 5.
    EXPECT_EQ(plan.initVersions, (std::vector<DWORD>{6, 5}));
    EXPECT_EQ(whileShown, 5u);  // the sheet itself runs outside the page's context
    EXPECT_EQ(commonControlsMajor(), 5u);
    // Released after the run, since page 0 uses the context while the sheet is up.
    ReleaseActCtx(plan.firstPageContext);
}

TEST(PropertySheet, AStartThatFailsShowsNothing) {
    Plan plan;
    plan.failStart = true;
    DWORD result = 7;
    EXPECT_EQ(runPlan(plan, &result), ERR_CPSUI_GETLASTERROR);
    // A failed start leaves the caller's result untouched.
    EXPECT_EQ(result, 7u);
    EXPECT_TRUE(platform::testing::recordedModalEnds().empty());
    // The function refused INIT, so it is not called again with DESTROY.
    EXPECT_EQ(plan.destroyed, 0);
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, nullptr), ERR_CPSUI_GETLASTERROR);
}

TEST(PropertySheetPage, IsFoundByNameWithoutCaseAndReadFromTheLoadedImage) {
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    record.hInstance = sheetDriver();
    record.pszTemplate = L"NoSuchPage";
    EXPECT_EQ(CreatePropertySheetPageW(&record), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The template name is still the missing one, yet the error differs from the one above: the
    // size is checked before the template is looked up.
    record.dwSize = 40;
    EXPECT_EQ(CreatePropertySheetPageW(&record), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A template widened in memory (as a module patches its templates) is the one shown.
    platform::ResourceSection section;
    ASSERT_TRUE(platform::resourceSectionOf(sheetDriver(), section));
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Resource type 5 is RT_DIALOG. The name differs in case from the "sheetpage" that planSheet
    // asks for, and both must lead to the same template.
    ASSERT_TRUE(platform::findResourceData(section, MAKEINTRESOURCEW(5), L"SheetPage", data, size));
    // In an extended dialog template the version and signature take 4 bytes, the help id and two
    // styles 12, and the item count, x and y 6, so the width lies at 4 + 12 + 6 = 22.
    auto* cx = const_cast<short*>(reinterpret_cast<const short*>(data + 22));
    DWORD old = 0;
    // Resource data is mapped read-only, so the write below would fault without this.
    ASSERT_TRUE(VirtualProtect(cx, 2, PAGE_READWRITE, &old));
    // The module stays loaded for later tests, so both the width and the protection are put back
    // after the run.
    const short before = *cx;
    *cx = 200;
    Plan plan;
    plan.pages = 1;
    addStep(checkStep([&plan](HWND) {
        RECT client{};
        GetClientRect(plan.windows[0], &client);
        // The patched width of 200 is in dialog units, whereas the client rectangle is in pixels,
        // so it is converted before the comparison.
        RECT units{0, 0, 200, 0};
        MapDialogRect(nullptr, &units);
        EXPECT_EQ(client.right, units.right);
    }));
    runPlan(plan);
    *cx = before;
    VirtualProtect(cx, 2, old, &old);
}

// The test printer interface module's sheets through the spooler.
class PromptedSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_.printerName = L"QIVS Sheet";
        setup_.driverName = L"QIVS Sheet Driver";
        setup_.configFile = platform::toWindowsPath(QIVS_SHEET_DRIVER);
        ASSERT_TRUE(platform::addPrinter(setup_)) << GetLastError();
        // Full access is asked for because setSwitch writes printer data through this handle.
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(setup_.printerName.data(), &printer_, &all));
    }
    void TearDown() override { ClosePrinter(printer_); }
    // Stores the number 1 under the given name in the printer's data. The setting lasts beyond one
    // prompt, so call it before the prompt it should affect.
    void setSwitch(const wchar_t* name) {
        DWORD on = 1;
        std::wstring value = name;
        ASSERT_EQ(SetPrinterDataW(printer_, &value[0], REG_DWORD, reinterpret_cast<LPBYTE>(&on),
                                  sizeof on),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // Without an input DEVMODE the DM_IN_BUFFER flag is left out, so the sheet starts from the
    // printer's own settings. The return value is IDOK, IDCANCEL or a negative number on failure.
    LONG prompt(DEVMODEW& out, DEVMODEW* in) {
        const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (in ? DM_IN_BUFFER : 0);
        return DocumentPropertiesW(nullptr, printer_, nullptr, &out, in, mode);
    }

    platform::PrinterSetup setup_;
    HANDLE printer_ = nullptr;
};

// Paper 9 (A4) differs from the sizes the tests choose, 8 (A3) and 1 (Letter), and 4 copies is a
// value the tests leave alone in the sheet, so both changed and kept fields can be told apart.
DEVMODEW marked() {
    DEVMODEW d{};
    d.dmSize = sizeof d;
    d.dmPaperSize = 9;
    d.dmCopies = 4;
    return d;
}

TEST_F(PromptedSheet, OkWritesTheChosenSettings) {
    // The same choice is made twice, the second time with SizeList set, and must give the same
    // settings both times.
    for (const bool list : {false, true}) {
        if (list)
            setSwitch(L"SizeList");
        addStep(chooseStep(byLabel(L"Size"), 1));  // A3
        addStep(clickStep(byId(IDOK)));
        DEVMODEW in = marked();
        DEVMODEW out{};
        EXPECT_EQ(prompt(out, &in), IDOK) << list;
        EXPECT_EQ(out.dmPaperSize, 8) << list;
        EXPECT_EQ(out.dmCopies, 4) << list;
    }
    wchar_t caption[64] = {};
    addStep(checkStep([&caption](HWND sheet) { GetWindowTextW(sheet, caption, 64); }));
    addStep(clickStep(byId(IDCANCEL)));
    DEVMODEW out{};
    prompt(out, nullptr);
    EXPECT_EQ(std::wstring(caption), L"QIVS Sheet Printing Preferences");
}

TEST_F(PromptedSheet, CancelLeavesTheOutputAlone) {
    addStep(chooseStep(byLabel(L"Size"), 1));
    addStep(clickStep(byId(IDCANCEL)));
    DEVMODEW in = marked();
    DEVMODEW out = marked();
    // 11 copies differs from the input's 4, so copying the input to the output on Cancel would be
    // noticed.
    out.dmCopies = 11;
    const DEVMODEW before = out;
    EXPECT_EQ(prompt(out, &in), IDCANCEL);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
}

TEST_F(PromptedSheet, AStartThatFailsAnswersMinusOne) {
    setSwitch(L"FailStart");
    DEVMODEW out{};
    EXPECT_EQ(prompt(out, nullptr), -1);
    // The device sheet goes through the same failing start and reports it as FALSE.
    EXPECT_FALSE(PrinterPropertiesW(nullptr, printer_));
    EXPECT_TRUE(platform::testing::recordedModalEnds().empty());
}

TEST_F(PromptedSheet, TheDeviceSheetStoresThePrintersDefault) {
    addStep(chooseStep(byLabel(L"Size"), 2));  // Letter
    addStep(clickStep(byId(IDOK)));
    EXPECT_TRUE(PrinterPropertiesW(nullptr, printer_));
    DWORD needed = 0;
    // The first call has no buffer and just fetches the size needed.
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
    // This pointer leads into the info buffer, which must outlive it.
    const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->dmPaperSize, 1);
}

}  // namespace
