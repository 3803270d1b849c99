// The sample printer's sheets as the spooler shows them (DocumentPropertiesW with
// DM_IN_PROMPT, PrinterPropertiesW) on a machine without a user-interface module: the printer
// interface module's built-in option tree, a choice stored through OK and read back by the next
// sheet, Cancel storing nothing; and the sheet tool's pictures of both sheets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

namespace qivssheet {
namespace {

const std::wstring kPrinterName = L"Office 4536";
// The whole DEVMODE in bytes, the public part and the driver's private part together. SetUp checks
// that the driver reports this very size, so the buffers the tests allocate with it are large
// enough.
constexpr size_t kDrvDevmodeSize = 4840;

using platform::testing::addStep;
using platform::testing::byId;
using platform::testing::byLabel;
using platform::testing::checkStep;
using platform::testing::clickStep;

using Bytes = std::vector<BYTE>;

// The sample wording of the feature "duplex" and of its options.
const wchar_t kDuplex[] = L"2-Sided Printing";
// The option texts have to match the sheet's wording, since they are looked up in the combo box
// and compared with the end of the tree's row.
const wchar_t kDuplexOff[] = L"Off";
const wchar_t kDuplexLongEdge[] = L"Long Edge, Open to Left or Top";

// Asks the sheet for its current page and searches the windows below it, at any depth, for the
// first tree view; null when there is none. The callback cannot capture, so it hands the result
// out through its LPARAM.
HWND treeOf(HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND found = nullptr;
    EnumChildWindows(
        page,
        [](HWND h, LPARAM l) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(h, name, 32);
            if (std::wstring(name) != WC_TREEVIEWW)
                return TRUE;
            *reinterpret_cast<HWND*>(l) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The text of the tree's row of the label, empty when the tree has none.
std::wstring rowOf(HWND tree, const std::wstring& label) {
    // The row has to begin with the label and a colon, so the label "Paper" would find "Paper: A4"
    // but not "Paper Tray: Auto".
    for (const std::wstring& row : platform::testing::treeRows(tree))
        if (row.rfind(label + L":", 0) == 0)
            return row;
    return L"";
}

class SamplePrinterSheets : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinterName))
            << GetLastError();
        // The option tree is the sheet of a machine without a user-interface module.
        ASSERT_TRUE(sampleprinter::writeSetting(L"tonvexcl.ini", L"ui_scope", L"GUI_DllName", L""));
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName.c_str()), &printer_, &all));
        // With mode 0 and no buffers the call shows nothing and returns the size in bytes that a
        // DEVMODE buffer needs.
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0),
                  static_cast<LONG>(kDrvDevmodeSize));
        defaults_.assign(kDrvDevmodeSize, 0);
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, devmode(defaults_), nullptr,
                                      DM_OUT_BUFFER),
                  IDOK);
    }
    void TearDown() override { ClosePrinter(printer_); }
    static PDEVMODEW devmode(Bytes& bytes) { return reinterpret_cast<PDEVMODEW>(bytes.data()); }
    // The sheet is modal and the call returns when it closes, so the steps have to be queued
    // beforehand. Input and output are separate buffers, which lets a test see what the sheet
    // wrote.
    LONG prompt(Bytes& in, Bytes& out) {
        return DocumentPropertiesW(nullptr, printer_, nullptr, devmode(out), devmode(in),
                                   DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    }
    // Steps that choose the duplex option of that text on the tree.
    static void chooseDuplex(const wchar_t* option) {
        // The row is clicked in a step of its own, before the next step looks for the combo box
        // labelled with that row's feature.
        addStep(checkStep([](HWND sheet) {
            ASSERT_TRUE(platform::testing::clickTreeRow(treeOf(sheet), kDuplex));
        }));
        // The option is captured by value because the step runs after this function has returned.
        addStep(checkStep([option](HWND sheet) {
            HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            HWND box = platform::testing::findControl(page, byLabel(kDuplex));
            ASSERT_NE(box, nullptr);
            // A start index of -1 searches the list from its first item. When the text is absent
            // the answer is CB_ERR, which is -1 and fails the check below.
            const LRESULT index =
                SendMessageW(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(option));
            ASSERT_GE(index, 0);
            platform::testing::chooseItem(box, int(index));
        }));
    }
    // Queues the check and does not make it now, so that it sees the row at its place among the
    // steps, for example "2-Sided Printing: Off" after chooseDuplex(kDuplexOff).
    static void expectDuplexRow(const wchar_t* option) {
        addStep(checkStep([option](HWND sheet) {
            EXPECT_EQ(rowOf(treeOf(sheet), kDuplex), std::wstring(kDuplex) + L": " + option);
        }));
    }

    HANDLE printer_ = nullptr;
    Bytes defaults_;
};

TEST_F(SamplePrinterSheets, OkStoresTheChoiceThatTheNextSheetReadsBack) {
    expectDuplexRow(kDuplexLongEdge);  // the sample customisation's default
    chooseDuplex(kDuplexOff);
    expectDuplexRow(kDuplexOff);
    addStep(clickStep(byId(IDOK)));
    Bytes out(kDrvDevmodeSize, 0xEE);
    ASSERT_EQ(prompt(defaults_, out), IDOK);
    EXPECT_EQ(devmode(out)->dmDuplex, DMDUP_SIMPLEX);
    EXPECT_NE(out, defaults_);

    // The second sheet takes the first one's output as its input, so Off here comes from the
    // stored DEVMODE; the defaults would show Long Edge.
    expectDuplexRow(kDuplexOff);
    addStep(clickStep(byId(IDCANCEL)));
    // The fill is a pattern and not zeros, so that even zero bytes written by a cancelled sheet
    // would show in the comparison with an equally filled buffer.
    Bytes again(kDrvDevmodeSize, 0xEE);
    EXPECT_EQ(prompt(out, again), IDCANCEL);
    EXPECT_EQ(again, Bytes(kDrvDevmodeSize, 0xEE));
    EXPECT_EQ(platform::testing::stepsLeft(), 0u);
}

TEST_F(SamplePrinterSheets, CancelLeavesTheOutputUnchanged) {
    chooseDuplex(kDuplexOff);
    addStep(clickStep(byId(IDCANCEL)));
    Bytes out = defaults_;
    EXPECT_EQ(prompt(defaults_, out), IDCANCEL);
    EXPECT_EQ(out, defaults_);
    EXPECT_EQ(platform::testing::stepsLeft(), 0u);
}

TEST_F(SamplePrinterSheets, TheDeviceSheetIsTheOptionTreeOfTheInstallableOptions) {
    addStep(checkStep([](HWND sheet) {
        HWND tree = treeOf(sheet);
        ASSERT_NE(tree, nullptr);
        EXPECT_GT(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
        EXPECT_TRUE(rowOf(tree, kDuplex).empty());  // a feature, not an installable option
        HWND tabs = GetDlgItem(sheet, ID_PSTABCONTROL);
        wchar_t title[32] = {};
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = title;
        tab.cchTextMax = 32;
        SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tab));
        EXPECT_EQ(std::wstring(title), L"Device Settings");
    }));
    addStep(clickStep(byId(IDOK)));
    EXPECT_TRUE(PrinterPropertiesW(nullptr, printer_));
    EXPECT_EQ(platform::testing::stepsLeft(), 0u);
}

// Compares bytes 1 to 3 of the PNG signature and leaves out byte 0, which is not a letter. A
// missing file or one shorter than four bytes puts the stream in a failed state, which makes the
// result false.
bool isPng(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    file.read(head, 4);
    return file && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
}

TEST_F(SamplePrinterSheets, TheToolWritesBothSheetsAsOptionTrees) {
    const std::string root = std::getenv("QIVS_PLATFORM_ROOT");
    for (const bool device : {false, true}) {
        Command command;
        command.device = device;
        command.pictures = root + (device ? "/device" : "/document");
        // The device sheet gets no change, because the duplex feature has no row in its tree, as
        // the test before this one checks.
        if (!device)
            command.changes.push_back(Change{Change::Kind::kSelect, kDuplex, kDuplexOff});
        command.button = Button::kOk;
        std::ostringstream out, err;
        EXPECT_EQ(runCommand(command, out, err), 0) << err.str();
        EXPECT_NE(out.str().find(device ? "answer: TRUE\n" : "answer: IDOK\n"), std::string::npos)
            << out.str();
        if (!device) {
            // 1 is DMDUP_SIMPLEX, the value that the option Off stands for.
            EXPECT_NE(out.str().find("dmDuplex: 1\n"), std::string::npos) << out.str();
        }
        EXPECT_TRUE(isPng(command.pictures + "/page-1.png")) << device;
    }
}

}  // namespace
}  // namespace qivssheet
