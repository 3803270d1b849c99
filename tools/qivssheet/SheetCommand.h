// qivssheet's work: a printer's document sheet (DocumentPropertiesW with DM_IN_PROMPT) or
// device sheet (PrinterPropertiesW) opened headless on the stand-in machine, its controls
// changed as a user changes them, its pages written as pictures, and OK, Apply or Cancel
// pressed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/qivssheet/SheetSteps.h"

namespace qivssheet {

enum class Button { kOk, kApply, kCancel };

struct Command {
    bool device = false;
    std::wstring printer = L"Office 4536";
    std::string pictures;         // a folder for page-N.png; empty for none
    std::vector<Change> changes;  // made on the shown page in command-line order
    bool allPages = false;        // every page shown in order, its title printed
    std::string devmodeOut;       // a file for the resulting DEVMODE; empty for none
    int page = 0;                 // 1-based; 0: the start page
    Button button = Button::kCancel;
};

// Reads the arguments (without the program name); false with a message for a wrong line.
bool parseCommand(const std::vector<std::string>& args, Command& command, std::string& error);

// Runs the command and prints the sheet's answer and the resulting DEVMODE's public fields.
// The exit status: 0 when the sheet was shown and every change found its control, 1 when not.
int runCommand(const Command& command, std::ostream& out, std::ostream& err);

}  // namespace qivssheet
