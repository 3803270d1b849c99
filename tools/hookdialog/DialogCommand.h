// hookdialog's work: one of the hook plug-in's list dialogs opened headless on a printer of the
// stand-in machine, as a property page opens it (events 300, 302 and 301 of the dialog
// dispatcher of a printer-interface metadata object whose capability database holds the
// plug-in's features), its controls changed as a user changes them, the questions answered as
// scripted, the dialog written as a picture and OK or Cancel pressed.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace hookdialog {

struct Step {
    enum class Kind { kSelect, kType, kCheck, kClick, kPicture } kind;
    std::wstring label;  // the label before the control, or a button's or check box's text
    std::wstring text;   // the item to choose or the text to type
    std::string path;    // where a picture goes
};

enum class Button { kOk, kCancel };

struct Command {
    std::wstring printer = L"Office 4536";
    std::wstring module = L"scripthook";
    std::wstring dialog = L"dialog_watermark";
    // Feature values the page set before it opened the dialog.
    std::vector<std::pair<std::wstring, std::wstring>> settings;
    std::vector<Step> steps;
    std::vector<int> answers;  // the message boxes' answers, in order (IDOK when they run out)
    Button button = Button::kCancel;
};

// What a run saw.
struct Outcome {
    bool shown = false;
    bool pageChanged = false;
    std::vector<std::wstring> messages;  // "caption: text" of each message box
    std::vector<std::wstring> entries;   // the name list's entries afterwards
    std::wstring selected;
    std::vector<std::string> errors;
};

// Reads the arguments (without the program name); false with a message for a wrong line.
bool parseCommand(const std::vector<std::string>& args, Command& command, std::string& error);

// Runs the command on the installed sample package; the module's loading or the printer's
// opening failing is an error of the outcome.
Outcome runDialog(const Command& command);

// Prints the outcome; the exit status: 0 when the dialog was shown and every step found its
// control, 1 when not.
int report(const Outcome& outcome, std::ostream& out, std::ostream& err);

}  // namespace hookdialog
