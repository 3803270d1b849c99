/*
 * Runs dialog boxes under a script of simulated user steps and checks their results, their
 * notifications and how they ended. A modal call returns only when its box is over, so steps are
 * queued first and anything to be read from live controls is read by a step inside the script. The
 * dialog procedure logs commands into a record passed as the init parameter. Further tests cover
 * dialog units, the byte layout of templates, truncated templates, the rounding of MulDiv, and
 * looking up window functions through a loaded module.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include <windows.h>

#include "platform/testing/TempRoot.h"
#include "platform/testing/WindowScript.h"
#include "platform/window/DialogTemplate.h"

using platform::testing::byId;
using platform::testing::byLabel;
using platform::testing::byText;
using platform::window::DialogTemplateWriter;

namespace {

constexpr int kName = 101, kKeep = 102, kSize = 103;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A settings box: a name edit after its label, a check box, a size combo and OK / Cancel.
std::vector<BYTE> settingsTemplate() {
    DialogTemplateWriter::Header h;
    h.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    h.cx = 200;
    h.cy = 100;
    h.title = L"Settings";
    h.pointSize = 8;
    h.face = L"MS Shell Dlg";
    DialogTemplateWriter w(h);
    // The label has no WS_TABSTOP, so Tab passes over it, and it comes right before the edit that
    // byLabel is asked to find through it.
    w.addItem(kChild, 0, RECT{7, 9, 50, 17}, 0xFFFF, 0x82, L"&Name:");
    w.addItem(kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, RECT{55, 7, 190, 19}, kName,
              0x81, L"");
    w.addItem(kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, RECT{7, 25, 100, 35}, kKeep, 0x80,
              L"&Keep");
    w.addItem(kChild | WS_TABSTOP | CBS_DROPDOWNLIST, 0, RECT{7, 40, 100, 100}, kSize, 0x85, L"");
    // BS_DEFPUSHBUTTON makes this the button that Enter presses while the focus is in another
    // control such as the edit.
    w.addItem(kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, RECT{90, 80, 140, 94}, IDOK, 0x80, L"OK");
    w.addItem(kChild | WS_TABSTOP, 0, RECT{145, 80, 195, 94}, IDCANCEL, 0x80, L"Cancel");
    return w.bytes();
}

// One record per box, owned by the test and handed to settingsProc by pointer, so it must outlive
// the run. ignoreCancel makes the procedure refuse to end on Cancel.
struct Seen {
    std::vector<std::pair<int, int>> commands;  // control id, notification code
    bool ignoreCancel = false;
};

INT_PTR CALLBACK settingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer, and for the whole life of a dialog created with
    // a zero init parameter, as the geometry and template tests do.
    auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
            HWND size = GetDlgItem(dialog, kSize);
            for (const wchar_t* s : {L"Small", L"Medium", L"Large"})
                SendMessageW(size, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            // Selecting by message sends no CBN_SELCHANGE, so this start value leaves no trace in
            // the record. It also makes the later choice of row 2 a real change.
            SendMessageW(size, CB_SETCURSEL, 0, 0);
            // TRUE lets the dialog manager give the focus to the first tab stop, here the name
            // edit.
            return TRUE;
        }
        case WM_COMMAND:
            if (seen)
                seen->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            // The command id doubles as the result of the box, so run returns IDOK or IDCANCEL.
            if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == IDCANCEL && !seen->ignoreCancel))
                EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

class DialogTest : public ::testing::Test {
  protected:
    // Blocks until the box ends, so the steps have to be queued before the call. The template
    // stays alive in a local for all of that time.
    INT_PTR run(Seen& seen) {
        std::vector<BYTE> tmpl = settingsTemplate();
        return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                       nullptr, settingsProc, reinterpret_cast<LPARAM>(&seen));
    }
    platform::testing::TempRoot root;
};

TEST_F(DialogTest, TypingClickingAndChoosingNotifyInWindowsOrder) {
    std::wstring typed;
    UINT checked = 0;
    LRESULT chosen = -1;
    // The values are copied out by a step placed before the click on OK, because the controls are
    // gone once run returns. The locals are captured by reference and outlive the box.
    platform::testing::addSteps({
        platform::testing::typeStep(byLabel(L"Name:"), L"ab"),
        platform::testing::clickStep(byText(L"Keep")),
        platform::testing::chooseStep(byId(kSize), 2),
        platform::testing::checkStep([&](HWND dialog) {
            wchar_t text[16] = {};
            GetDlgItemTextW(dialog, kName, text, 16);
            typed = text;
            checked = IsDlgButtonChecked(dialog, kKeep);
            chosen = SendDlgItemMessageW(dialog, kSize, CB_GETCURSEL, 0, 0);
        }),
        platform::testing::clickStep(byText(L"OK")),
    });
    Seen seen;
    EXPECT_EQ(run(seen), IDOK);
    EXPECT_EQ(typed, L"ab");
    EXPECT_EQ(checked, BST_CHECKED);
    EXPECT_EQ(chosen, 2);
    // Two typed characters give two EN_UPDATE and EN_CHANGE pairs. The edit loses the focus before
    // the check box reports its click, and the combo reports its close before the new selection.
    // The buttons lack BS_NOTIFY, so they send no focus codes.
    const std::vector<std::pair<int, int>> expected = {
        {kName, EN_SETFOCUS},  // the first tab stop gets the focus after WM_INITDIALOG
        {kName, EN_UPDATE},    {kName, EN_CHANGE},   {kName, EN_UPDATE},     {kName, EN_CHANGE},
        {kName, EN_KILLFOCUS}, {kKeep, BN_CLICKED},  {kSize, CBN_SETFOCUS},  {kSize, CBN_DROPDOWN},
        {kSize, CBN_SELENDOK}, {kSize, CBN_CLOSEUP}, {kSize, CBN_SELCHANGE}, {kSize, CBN_KILLFOCUS},
        {IDOK, BN_CLICKED},
    };
    EXPECT_EQ(seen.commands, expected);
    // Guards the back() call below, which is undefined on an empty list.
    ASSERT_FALSE(platform::testing::recordedModalEnds().empty());
    EXPECT_FALSE(platform::testing::recordedModalEnds().back().withoutScript);
}

// Escape turns into the IDCANCEL command and Enter into the default button's IDOK. Both reach the
// procedure looking like a button click, which the check on the last command confirms. Each round
// queues a single step and opens a fresh box.
TEST_F(DialogTest, DialogManagerKeysEndTheBox) {
    const struct {
        UINT key;
        INT_PTR result;
    } cases[] = {{VK_ESCAPE, IDCANCEL}, {VK_RETURN, IDOK}};
    for (const auto& c : cases) {
        platform::testing::addStep(platform::testing::keyStep(c.key));
        Seen seen;
        EXPECT_EQ(run(seen), c.result) << c.key;
        EXPECT_EQ(seen.commands.back(), std::make_pair(int(c.result), int(BN_CLICKED))) << c.key;
        EXPECT_FALSE(platform::testing::recordedModalEnds().back().withoutScript) << c.key;
    }
}

TEST_F(DialogTest, TabWalksTheTabStopsInZOrder) {
    std::vector<int> focused;
    // Runs inside the box and notes which control has the focus at that moment.
    auto note = [&focused](HWND) { focused.push_back(GetDlgCtrlID(GetFocus())); };
    // Four notes around three Tabs record the starting control and each stop after it. No step
    // closes the box, so it ends for lack of script and the result of run is not looked at.
    platform::testing::addSteps(
        {platform::testing::checkStep(note), platform::testing::keyStep(VK_TAB),
         platform::testing::checkStep(note), platform::testing::keyStep(VK_TAB),
         platform::testing::checkStep(note), platform::testing::keyStep(VK_TAB),
         platform::testing::checkStep(note)});
    Seen seen;
    run(seen);
    EXPECT_EQ(focused, (std::vector<int>{kName, kKeep, kSize, IDOK}));
}

TEST_F(DialogTest, ABoxLeftWithoutScriptEndsAsEscapeWouldAndSaysSo) {
    Seen seen;
    EXPECT_EQ(run(seen), IDCANCEL);
    // Fatal, because the next lines read entry 0.
    ASSERT_EQ(platform::testing::recordedModalEnds().size(), 1u);
    EXPECT_TRUE(platform::testing::recordedModalEnds()[0].withoutScript);
    EXPECT_EQ(platform::testing::recordedModalEnds()[0].caption, L"Settings");
    EXPECT_EQ(seen.commands.back(), std::make_pair(int(IDCANCEL), int(BN_CLICKED)));
    // A box that will not end on Cancel is ended all the same: no loop can hang a test.
    Seen stubborn;
    // Now settingsProc skips EndDialog for IDCANCEL, so the result has to come from the box being
    // ended from outside the procedure.
    stubborn.ignoreCancel = true;
    EXPECT_EQ(run(stubborn), IDCANCEL);
    EXPECT_TRUE(platform::testing::recordedModalEnds().back().withoutScript);
}

// The posted IDOK is handled before the Escape step gets its turn. The box therefore ends with
// IDOK and one step is left over, which is cleared so that it cannot drive a later box.
TEST_F(DialogTest, PostedMessagesAreDrainedBeforeTheNextStep) {
    platform::testing::addSteps({
        platform::testing::checkStep(
            [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); }),
        platform::testing::keyStep(VK_ESCAPE),
    });
    Seen seen;
    EXPECT_EQ(run(seen), IDOK);
    EXPECT_EQ(platform::testing::stepsLeft(), 1u);
    platform::testing::clearSteps();
}

TEST(DialogGeometryTest, DialogUnitsComeFromTheFixedBaseUnits) {
    platform::testing::TempRoot root;
    // A width of 100 units becomes 100 * 6 / 4 = 150 pixels. The height is 100 * 13 / 8 = 162.5,
    // rounded up to 163.
    RECT r{0, 0, 100, 100};
    ASSERT_TRUE(MapDialogRect(nullptr, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 163);
    std::vector<BYTE> tmpl = settingsTemplate();
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr, settingsProc, 0);
    ASSERT_NE(dialog, nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    // The template's 200 by 100 units describe the client area without caption and frame: 200 * 6
    // / 4 = 300 wide and again 163 high.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 163);
    WCHAR cls[16] = {};
    GetClassNameW(dialog, cls, 16);
    EXPECT_STREQ(cls, L"#32770");
    // A control must use the font of its dialog, so both have to answer with the same handle.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)),
              reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, kName), WM_GETFONT, 0, 0)));
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(dialog));
}

// In the extended layout 22 bytes come before the width: version and signature (2 each), help id,
// extended style and style (4 each), item count, x and y (2 each). The words are little-endian, so
// they are put together low byte first.
TEST(DialogTemplateTest, ExtendedTemplateKeepsItsSizeAtBytes22And24) {
    DialogTemplateWriter::Header h;
    h.extended = true;
    h.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    h.cx = 252;
    h.cy = 218;
    h.pointSize = 8;
    h.face = L"MS Shell Dlg";
    const std::vector<BYTE> bytes = DialogTemplateWriter(h).bytes();
    // The highest index read below is 25, so at least 26 bytes must exist.
    ASSERT_GE(bytes.size(), 26u);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 1);
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 0xFFFF);
    EXPECT_EQ(bytes[22] | (bytes[23] << 8), 252);
    EXPECT_EQ(bytes[24] | (bytes[25] << 8), 218);
    platform::window::DialogTemplate parsed;
    ASSERT_TRUE(platform::window::parseDialogTemplate(bytes.data(), bytes.size(), parsed));
    EXPECT_TRUE(parsed.extended);
    EXPECT_EQ(parsed.face, L"MS Shell Dlg");
    EXPECT_TRUE(parsed.items.empty());
}

TEST(DialogTemplateTest, ATruncatedTemplateFailsCleanly) {
    platform::testing::TempRoot root;
    const std::vector<BYTE> whole = settingsTemplate();
    // Every cut short of the whole template runs a string or an item past its memory.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // The create calls take no length, so each cut gets a block of exactly its own size.
        // GMEM_FIXED makes the returned handle a plain pointer that can be copied to and passed as
        // the template.
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, cut);
        ASSERT_NE(block, nullptr);
        std::memcpy(block, whole.data(), cut);
        auto* tmpl = static_cast<LPCDLGTEMPLATEW>(block);
        // Resets the error so that a value left by the previous round cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(CreateDialogIndirectParamW(nullptr, tmpl, nullptr, settingsProc, 0), nullptr)
            << cut;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << cut;
        // The modal call reports failure as -1, while the modeless one above returns null.
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl, nullptr, settingsProc, 0), -1) << cut;
        GlobalFree(block);
    }
    // The counter-check: the full template in the same kind of block must work, so the failures
    // above come from the missing bytes and not from the way the memory was allocated.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, whole.size());
    std::memcpy(block, whole.data(), whole.size());
    HWND dialog = CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(block), nullptr,
                                             settingsProc, 0);
    EXPECT_NE(dialog, nullptr);
    DestroyWindow(dialog);
    GlobalFree(block);
}

// 100 * 13 / 8 is 162.5 and becomes 163, and the negative case mirrors it at -163. A zero
// denominator and a result too large for an int both give -1. 0x7FFFFFFF * 2 / 2 must still come
// out exact, so the product needs more than 32 bits.
TEST(MulDivTest, RoundsHalfAwayFromZeroAndFailsWithMinusOne) {
    const struct {
        int number, numerator, denominator, result;
    } cases[] = {
        {100, 6, 4, 150}, {100, 13, 8, 163},      {-100, 13, 8, -163},
        {3, 1, 2, 2},     {-3, 1, 2, -2},         {3, -1, 2, -2},
        {7, 1, 0, -1},    {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
        {8, 96, 72, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << "*" << c.numerator << "/" << c.denominator;
}

}  // namespace

namespace {

TEST(User32ModuleTest, TheVirtualModuleNamesTheWindowCallsAndBeepsAreRecorded) {
    platform::testing::TempRoot root;
    // The name is given in capitals and without an extension, and must still find the module.
    HMODULE user32 = LoadLibraryW(L"USER32");
    ASSERT_NE(user32, nullptr);
    // Each looked-up address must equal that of the directly linked function, so a caller reaches
    // the same code either way.
    const struct {
        const char* name;
        void* address;
    } exports[] = {
        {"MessageBoxW", reinterpret_cast<void*>(&MessageBoxW)},
        {"DialogBoxIndirectParamW", reinterpret_cast<void*>(&DialogBoxIndirectParamW)},
        {"SetWindowsHookExW", reinterpret_cast<void*>(&SetWindowsHookExW)},
        {"GetWindowLongPtrW", reinterpret_cast<void*>(&GetWindowLongPtrW)},
    };
    for (const auto& e : exports)
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(user32, e.name)), e.address) << e.name;
    FreeLibrary(user32);
    MessageBeep(MB_OK);
    MessageBeep(MB_ICONWARNING);
    // Compares the whole list, so the two beeps must be recorded in call order with nothing else
    // beside them.
    EXPECT_EQ(platform::testing::recordedBeeps(), (std::vector<UINT>{MB_OK, MB_ICONWARNING}));
}

}  // namespace
