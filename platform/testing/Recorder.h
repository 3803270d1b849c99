// What the stand-in machine recorded instead of showing (debugger output, message boxes), the
// answers scripted for its message boxes, and the blocks its calls handed out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windef.h>

namespace platform {

// Blocks handed out by the terminal-services calls and not yet freed.
size_t outstandingSessionBlocks();

// What the debugger would have shown, in order.
std::vector<std::wstring> recordedDebugOutput();

struct MessageBoxRecord {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
    // Where the box stood on the screen when it was answered (after its WM_INITDIALOG).
    RECT rect{};
};
std::vector<MessageBoxRecord> recordedMessageBoxes();
// The answers of the next message boxes, in order; once they are used up every box answers
// IDOK. Cleared, with the records, for every test.
void scriptMessageBoxAnswers(const std::vector<int>& answers);
// The next scripted answer (IDOK once they are used up), and the record of a box shown; the
// message-box windows use these.
int takeMessageBoxAnswer();
void recordMessageBox(const MessageBoxRecord& box);

// What hhctrl.ocx's HtmlHelpW was asked to show, in order; cleared for every test.
struct HtmlHelpRecord {
    HWND owner;
    std::wstring file;
    UINT command;
    DWORD_PTR data;
};
std::vector<HtmlHelpRecord> recordedHtmlHelp();

// What shell32's ShellExecuteW was asked to run, in order; cleared for every test.
struct ShellExecuteRecord {
    HWND owner;
    std::wstring operation;  // empty for a null verb
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    INT show;
};
std::vector<ShellExecuteRecord> recordedShellExecutes();

}  // namespace platform
