// The steps a user takes on a property sheet shown headless on the stand-in machine, as the
// sheet tool and the tests script them: a control found by its label and changed, a page
// chosen by its tab, every page visited and written as a picture, and the DEVMODE a sheet
// returned kept in a file.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace qivssheet {

// One change, made on the shown page.
struct Change {
    enum class Kind { kSelect, kType, kCheck } kind;
    std::wstring label;  // a static label before the control, or a check box's own text
    std::wstring text;   // the item to choose or the text to type
};

HWND shownPage(HWND sheet);
// The first window of the class below the parent, at any depth; null when there is none.
HWND childOfClass(HWND parent, const wchar_t* cls);
int pageCount(HWND sheet);
// The title of page index (from 0) on its tab; empty when there is none.
std::wstring pageTitle(HWND sheet, int index);
// Shows page index as a user does, by a click on its tab (a tab beyond the end of the strip
// is chosen as the keyboard would); false when there is no such page or the shown page refused
// to be left.
bool selectPage(HWND sheet, int index);

// The control a change is made on, on the shown page: a check box by its own text, an edit to
// type into as the nearest one under its label, others by the label before them (either way
// round when that finds none); on an option-tree page the
// label names a tree row, clicked first to show its control. Null when there is none.
HWND controlFor(HWND sheet, const Change& change);
// Makes the change as a user does; false, with the reason, when the control or its item is
// missing.
bool makeChange(HWND sheet, const Change& change, std::string& error);

struct VisitedPage {
    std::wstring title;
    std::string picture;  // the file written, empty when none was asked for
};
// Shows every page in order from the first, each written as folder/page-N.png unless folder
// is empty. False, with the reason, when a page refused to be left or a picture could not be
// written; the pages shown until then are in pages.
bool visitPages(HWND sheet, const std::string& folder, std::vector<VisitedPage>& pages,
                std::string& error);

// The DEVMODE's bytes as a caller keeps them, its public part and its driver's part, from a
// buffer of that many bytes; empty when it says it is longer than the buffer or is too short
// to hold its fields.
std::vector<BYTE> devmodeBytes(const DEVMODEW& devmode, size_t available);
// The bytes written to a file of this computer; false when they could not be.
bool writeBytes(const std::vector<BYTE>& bytes, const std::string& path);

}  // namespace qivssheet
