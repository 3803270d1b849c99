// The sample printer's sheets as the spooler shows them with the user-interface module of the
// package: the driver's own pages, built from the sheet descriptions of its archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <windows.h>

#include "platform/testing/WindowScript.h"
#include "tools/qivssheet/SheetCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

// The same name as the default in qivssheet::Command; the test that runs the tool relies on this,
// as it sets no printer.
const std::wstring kPrinterName = L"Office 4536";
// The document sheet test allocates its buffers with this size without asking the driver. It must
// be no smaller than the driver's DEVMODE, or the calls would write past the end.
constexpr size_t kDrvDevmodeSize = 4840;

using platform::testing::addStep;
using platform::testing::byId;
using platform::testing::checkStep;
using platform::testing::clickStep;

// Reads the titles in tab order straight from the control, without the tool's own helpers, so
// these checks do not depend on them.
std::vector<std::wstring> tabTitles(HWND sheet) {
    HWND tabs = GetDlgItem(sheet, ID_PSTABCONTROL);
    std::vector<std::wstring> titles;
    const LRESULT count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t title[64] = {};
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = title;
        tab.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&tab));
        titles.push_back(title);
    }
    return titles;
}

// The window classes on the sheet's current page.
std::set<std::wstring> pageClasses(HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    // A set, so several controls of one class count once and count() answers 1 for present and 0
    // for absent.
    std::set<std::wstring> classes;
    EnumChildWindows(
        page,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            reinterpret_cast<std::set<std::wstring>*>(found)->insert(name);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&classes));
    return classes;
}

// Checks the letters in bytes 1 to 3 of the file; byte 0 is not compared. A missing file or one
// shorter than four bytes fails the read and gives false.
bool isPng(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    file.read(head, 4);
    return file && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
}

// Under the build folder, for a reader to look at.
std::string picturePath(const char* name) {
    std::filesystem::create_directories(QIVS_SHEET_PICTURES);
    return std::string(QIVS_SHEET_PICTURES) + "/" + name;
}

// Every test installs the package and opens the printer anew before it runs. The assertions in
// SetUp keep a test's body from running without a printer.
class DriverPages : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinterName))
            << GetLastError();
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &printer_, &all));
    }
    void TearDown() override { ClosePrinter(printer_); }
    HANDLE printer_ = nullptr;
};

TEST_F(DriverPages, ThePromptedDocumentSheetOpensOnTheBasicPage) {
    std::vector<std::wstring> titles;
    std::set<std::wstring> classes;
    bool pictured = false;
    // The steps are queued before the sheet is opened and run inside the modal call. They write to
    // the test's locals by reference, so those are examined only after that call has returned.
    addStep(checkStep([&](HWND sheet) {
        titles = tabTitles(sheet);
        classes = pageClasses(sheet);
        pictured = platform::testing::writeWindowPicture(sheet, picturePath("basic.png")) &&
                   isPng(picturePath("basic.png"));
    }));
    // Without this step nothing would close the sheet and the call below would not return.
    addStep(clickStep(byId(IDCANCEL)));
    std::vector<BYTE> in(kDrvDevmodeSize, 0), out(kDrvDevmodeSize, 0);
    auto* input = reinterpret_cast<PDEVMODEW>(in.data());
    // Fills the input with the driver's default, because zeroed bytes are no valid DEVMODE to open
    // the sheet with.
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, input, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<PDEVMODEW>(out.data()),
                            input, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER),
        IDCANCEL);
    // Shows that both steps ran, so the values compared below really come from the sheet.
    EXPECT_EQ(platform::testing::stepsLeft(), 0u);
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Basic", L"Job Type", L"Paper", L"Finishing",
                                                 L"Presets", L"Summary", L"About"}));
    // Paper size, copies and duplex: a combo box, a spin box, a list box.
    for (const wchar_t* expected : {L"ComboBox", L"msctls_updown32", L"ListBox"})
        EXPECT_EQ(classes.count(expected), 1u) << expected;
    EXPECT_TRUE(pictured);
}

TEST_F(DriverPages, ThePrinterSheetShowsTheOptionsAndAboutPages) {
    std::vector<std::wstring> titles;
    addStep(checkStep([&](HWND sheet) { titles = tabTitles(sheet); }));
    addStep(clickStep(byId(IDCANCEL)));
    // The result is not checked: had no sheet appeared, titles would be empty and the comparison
    // would fail.
    PrinterPropertiesW(nullptr, printer_);
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Options", L"About"}));
}

// Runs the tool's whole path, from finding the list by its label to the printed DEVMODE, on a
// printer handle of its own beside the fixture's.
TEST_F(DriverPages, TheToolTurnsTwoSidedPrintingOffOnTheBasicPage) {
    qivssheet::Command command;
    command.changes.push_back(
        qivssheet::Change{qivssheet::Change::Kind::kSelect, L"2-Sided Printing", L"Off"});
    // Must be set, since a Command cancels by default and the change would then be dropped.
    command.button = qivssheet::Button::kOk;
    std::ostringstream out, err;
    EXPECT_EQ(qivssheet::runCommand(command, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("answer: IDOK\n"), std::string::npos) << out.str();
    // 1 is DMDUP_SIMPLEX, one-sided printing. The line break belongs to the searched text so that
    // a longer number starting with 1 does not match.
    EXPECT_NE(out.str().find("dmDuplex: 1\n"), std::string::npos) << out.str();
}

}  // namespace
