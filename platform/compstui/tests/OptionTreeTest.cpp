// The option-tree page of a COMPROPSHEETUI: its tree of items, the control of the selected
// item, and the caller's callback on choosing, stepping, typing and OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>
#include <windows.h>

#include "platform/testing/WindowScript.h"

using platform::testing::addStep;
using platform::testing::byId;
using platform::testing::byLabel;
using platform::testing::checkStep;
using platform::testing::clickStep;
using platform::testing::findControl;

namespace {

// Drives the option-tree page from outside, through CommonPropertySheetUIW and a queue of scripted
// window steps. Items is a caller's whole sheet whose callback logs into calls; treeSheet adds its
// record on INIT, and run opens the sheet. Steps have to be queued before run, which returns once
// the sheet has ended. The tests then compare the logged calls and the items, which the page edits
// in place.
struct Call {
    WORD reason;
    int item;  // index of pCurItem
    LONG sel;
    std::wstring text;
};

// A caller's sheet: a pick-one, a range of -5 to 5, a text of 8 characters, a hidden item,
// an item without size and a pick-one whose Sel matches no choice.
struct Items {
    // Arrays and not literals, because the records take pointers to non-const text.
    wchar_t off[4] = L"Off", longEdge[10] = L"Long edge", shortEdge[11] = L"Short edge";
    wchar_t upper[6] = L"Upper", lower[6] = L"Lower";
    wchar_t duplex[7] = L"Duplex", shift[6] = L"Shift", code[5] = L"Code", secret[7] = L"Secret",
            tray[5] = L"Tray", printer[12] = L"QIVS Office";
    // Eight characters and the NUL, the same 9 that text[1].IconID announces; the two must change
    // together.
    wchar_t buffer[9] = L"";
    OPTPARAM sides[3] = {}, range[2] = {}, text[2] = {}, trays[2] = {};
    OPTTYPE pick{}, number{}, typed{}, trayType{};
    OPTITEM item[6] = {};
    COMPROPSHEETUI ui{};
    std::vector<Call> calls;
    // Makes the callback hide item 5 when item 0 changes, and ask for a redraw.
    bool hideTrayOnChange = false;

    Items() {
        sides[0].pData = off;
        sides[1].pData = longEdge;
        sides[2].pData = shortEdge;
        // The limit is signed but its field is not: -5 is widened first, and the page's cast to
        // LONG gives -5 again.
        range[1].IconID = ULONG_PTR(LONG_PTR(-5));
        range[1].lParam = 5;
        text[1].IconID = 9;
        trays[0].pData = upper;
        trays[1].pData = lower;
        setType(pick, TVOT_LISTBOX, 3, sides);
        setType(number, TVOT_UDARROW, 2, range);
        setType(typed, TVOT_EDITBOX, 2, text);
        setType(trayType, TVOT_LISTBOX, 2, trays);
        setItem(0, duplex, &pick);
        setItem(1, shift, &number);
        setItem(2, code, &typed);
        item[2].pSel = buffer;
        setItem(3, secret, &pick);
        item[3].Flags |= OPTIF_HIDE;
        // Item 4 stays zeroed: cOptItem counts it, but its cbSize of 0 keeps it off the tree.
        setItem(5, tray, &trayType);
        item[5].Sel = 7;
        ui.cbSize = sizeof ui;
        ui.pfnCallBack = &callback;
        // The records point into this object and UserData at it, so an Items must not be copied or
        // moved once made.
        ui.UserData = reinterpret_cast<ULONG_PTR>(this);
        ui.pOptItem = item;
        ui.cOptItem = 6;
        ui.pDlgPage = CPSUI_PDLGPAGE_ADVDOCPROP;
        ui.pOptItemName = printer;
    }
    static void setType(OPTTYPE& t, BYTE type, WORD count, OPTPARAM* params) {
        t.cbSize = sizeof t;
        t.Type = type;
        t.Count = count;
        t.pOptParam = params;
        for (WORD i = 0; i < count; ++i)
            params[i].cbSize = sizeof(OPTPARAM);
    }
    void setItem(int i, wchar_t* name, OPTTYPE* type) {
        item[i].cbSize = sizeof(OPTITEM);
        // One level for all, so each shown item sits directly under the root.
        item[i].Level = 1;
        item[i].pName = name;
        item[i].pOptType = type;
        item[i].Flags = OPTIF_CALLBACK;
    }
    static LONG CALLBACK callback(PCPSUICBPARAM p) {
        auto* self = reinterpret_cast<Items*>(p->UserData);
        // pCurItem points into the array that pOptItem starts, so the difference is the item's
        // index.
        const int index = static_cast<int>(p->pCurItem - p->pOptItem);
        // The text is copied now, as the next typed character overwrites the buffer. Only item 2
        // has a pSel to read.
        self->calls.push_back(Call{p->Reason, index, p->pCurItem->Sel,
                                   index == 2 ? std::wstring(p->pCurItem->pSel) : L""});
        if (self->hideTrayOnChange && index == 0 && p->Reason == CPSUICB_REASON_SEL_CHANGED) {
            self->item[5].Flags |= OPTIF_HIDE | OPTIF_CHANGED;
            return CPSUICB_ACTION_OPTIF_CHANGED;
        }
        return CPSUICB_ACTION_NONE;
    }
};

// The page is added on INIT; a refused record makes the answer -1, which ends the run before a
// sheet shows. Other reasons answer 1 and leave the header alone.
LONG CALLBACK treeSheet(PPROPSHEETUI_INFO info, LPARAM) {
    auto* items = reinterpret_cast<Items*>(info->lParamInit);
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                     reinterpret_cast<LPARAM>(&items->ui), 0)
                   ? 1
                   : -1;
    return 1;
}

HWND shownPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

HWND treeOf(HWND sheet) {
    // 200 is kTreeId in optiontree.cpp, as 203 further down is kUpDownId; the numbers must stay
    // equal.
    return GetDlgItem(shownPage(sheet), 200);
}

std::vector<std::wstring> treeTexts(HWND tree) {
    return platform::testing::treeRows(tree);
}

void clickRow(HWND sheet, const std::wstring& label) {
    EXPECT_TRUE(platform::testing::clickTreeRow(treeOf(sheet), label));
}

// The page's label shows the selected item's name, so the control is found only after its row was
// clicked.
HWND valueControl(HWND sheet, const wchar_t* label) {
    return findControl(shownPage(sheet), byLabel(label));
}

LONG run(Items& items) {
    const LONG answer =
        CommonPropertySheetUIW(nullptr, &treeSheet, reinterpret_cast<LPARAM>(&items), nullptr);
    // A sheet that closed early would leave steps, and the checks in them, unrun; this turns that
    // into a failure.
    EXPECT_EQ(platform::testing::stepsLeft(), 0u);
    return answer;
}

TEST(OptionTree, ChoosingSteppingAndTypingCallTheCallbackAndOkApplies) {
    Items items;
    addStep(checkStep([](HWND sheet) {
        const std::vector<std::wstring> rows = treeTexts(treeOf(sheet));
        // Secret is hidden and item 4 has no size, so neither has a row. Tray's value is blank
        // because its Sel of 7 matches no choice.
        const std::vector<std::wstring> expected = {L"QIVS Office", L"Duplex: Off", L"Shift: 0",
                                                    L"Code: ", L"Tray: "};
        EXPECT_EQ(rows, expected);
        wchar_t title[32] = {};
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = title;
        tab.cchTextMax = 32;
        SendMessageW(GetDlgItem(sheet, ID_PSTABCONTROL), TCM_GETITEMW, 0,
                     reinterpret_cast<LPARAM>(&tab));
        // The title follows from CPSUI_PDLGPAGE_ADVDOCPROP in the record.
        EXPECT_EQ(std::wstring(title), L"Advanced");
    }));
    addStep(checkStep([](HWND sheet) { clickRow(sheet, L"Tray"); }));
    addStep(checkStep([](HWND sheet) {
        HWND box = valueControl(sheet, L"Tray");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);  // Sel 7 is no choice
        EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 2);
    }));
    addStep(checkStep([](HWND sheet) { clickRow(sheet, L"Duplex"); }));
    addStep(checkStep(
        [](HWND sheet) { platform::testing::chooseItem(valueControl(sheet, L"Duplex"), 1); }));
    addStep(checkStep([](HWND sheet) { clickRow(sheet, L"Shift"); }));
    addStep(checkStep([](HWND sheet) {
        HWND edit = valueControl(sheet, L"Shift");
        ASSERT_NE(edit, nullptr);
        HWND arrows = GetDlgItem(shownPage(sheet), 203);
        RECT r{};
        GetClientRect(arrows, &r);
        platform::testing::click(arrows, POINT{r.right / 2, 2});  // the up button
    }));
    addStep(checkStep([](HWND sheet) { clickRow(sheet, L"Code"); }));
    addStep(platform::testing::typeStep(byLabel(L"Code"), L"AB12"));
    addStep(checkStep([](HWND sheet) {
        const std::vector<std::wstring> rows = treeTexts(treeOf(sheet));
        // Row 0 is the root, so item 0 is in row 1.
        EXPECT_EQ(rows[1], L"Duplex: Long edge");
        EXPECT_EQ(rows[2], L"Shift: 1");
        EXPECT_EQ(rows[3], L"Code: AB12");
    }));
    addStep(clickStep(byId(IDOK)));
    EXPECT_EQ(run(items), CPSUI_OK);
    // One choice, one step, four typed characters and the apply make seven; clicking rows calls
    // nothing.
    ASSERT_GE(items.calls.size(), 7u);
    EXPECT_EQ(items.calls[0].reason, CPSUICB_REASON_SEL_CHANGED);
    EXPECT_EQ(items.calls[0].item, 0);
    EXPECT_EQ(items.calls[0].sel, 1);
    EXPECT_EQ(items.calls[1].item, 1);
    EXPECT_EQ(items.calls[1].sel, 1);
    // A call for each typed character, the buffer as typed so far.
    EXPECT_EQ(items.calls[2].text, L"A");
    EXPECT_EQ(items.calls[5].text, L"AB12");
    EXPECT_EQ(items.calls.back().reason, CPSUICB_REASON_APPLYNOW);
    EXPECT_EQ(items.item[0].Sel, 1);
    EXPECT_EQ(std::wstring(items.buffer), L"AB12");
}

TEST(OptionTree, TheRangeAndTheTextKeepTheirLimits) {
    Items items;
    // Starts at the upper limit, so the up button asks for 6, is clamped back to 5 and changes
    // nothing.
    items.item[1].Sel = 5;
    addStep(checkStep([](HWND sheet) { clickRow(sheet, L"Shift"); }));
    addStep(checkStep([](HWND sheet) {
        HWND arrows = GetDlgItem(shownPage(sheet), 203);
        RECT r{};
        GetClientRect(arrows, &r);
        platform::testing::click(arrows, POINT{r.right / 2, 2});
    }));
    addStep(platform::testing::typeStep(byLabel(L"Shift"), L"9"));  // "59": out of range
    addStep(checkStep([](HWND sheet) { clickRow(sheet, L"Code"); }));
    // Ten characters for a capacity of 9: the first eight are kept.
    addStep(platform::testing::typeStep(byLabel(L"Code"), L"ABCDEFGHIJ"));
    // No step presses OK or Apply, so the answer is cancel, yet the typed text is in the buffer
    // because the page writes as the user types.
    EXPECT_EQ(run(items), CPSUI_CANCEL);
    EXPECT_EQ(items.item[1].Sel, 5);
    EXPECT_EQ(std::wstring(items.buffer), L"ABCDEFGH");
    // Neither the clamped step nor the number out of range may reach the callback.
    for (const Call& c : items.calls)
        EXPECT_NE(c.item, 1);
}

TEST(OptionTree, AChangedAnswerRedrawsTheItems) {
    Items items;
    items.hideTrayOnChange = true;
    addStep(checkStep([](HWND sheet) { clickRow(sheet, L"Duplex"); }));
    addStep(checkStep(
        [](HWND sheet) { platform::testing::chooseItem(valueControl(sheet, L"Duplex"), 2); }));
    // The callback hid Tray during the choice, so the redrawn tree has lost that row, while the
    // new choice shows in Duplex's.
    addStep(checkStep([&items](HWND sheet) {
        const std::vector<std::wstring> rows = treeTexts(treeOf(sheet));
        const std::vector<std::wstring> expected = {L"QIVS Office", L"Duplex: Short edge",
                                                    L"Shift: 0", L"Code: "};
        EXPECT_EQ(rows, expected);
        // The callback set this mark along with OPTIF_HIDE, and the page has to take it off after
        // the redraw.
        EXPECT_FALSE(items.item[5].Flags & OPTIF_CHANGED);
    }));
    run(items);
}

TEST(OptionTree, ARecordOfAnotherSizeAddsNoPage) {
    Items items;
    // The wrong size makes the page's maker return null, so comPropSheet answers 0, treeSheet -1,
    // and the run fails with no page.
    items.ui.cbSize = 100;
    EXPECT_EQ(run(items), ERR_CPSUI_GETLASTERROR);
    // No sheet may have been shown, so no modal end is on record.
    EXPECT_TRUE(platform::testing::recordedModalEnds().empty());
}

}  // namespace
