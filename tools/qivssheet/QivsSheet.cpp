// Opens a printer's document sheet (its printing preferences) or device sheet (its properties)
// on the stand-in machine headless, as a user would: the named controls are changed, every
// page is shown and written as a picture, and OK, Apply or Cancel is pressed; then the pages'
// titles, the sheet's answer and the resulting DEVMODE's public fields are printed, and the
// DEVMODE is kept in a file when asked. The sample package is installed first
// when the printer is not there yet.
//
// The exit status is 0 when the sheet was shown and every change found its control, 1 when
// not, 2 for a wrong command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "tools/qivssheet/SheetCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

const char kUsage[] =
    "usage: qivssheet [options]\n"
    "  --device              the printer's device sheet (PrinterPropertiesW) instead of its\n"
    "                        document sheet (DocumentPropertiesW with DM_IN_PROMPT)\n"
    "  --printer NAME        the printer (\"Office 4536\")\n"
    "  --png FOLDER          writes every page of the sheet as FOLDER/page-N.png\n"
    "  --all-pages           shows every page in order (after the changes) and prints its\n"
    "                        title\n"
    "  --devmode-out FILE    writes the resulting DEVMODE to FILE (its dmSize + dmDriverExtra\n"
    "                        bytes), as qivsprint --devmode reads it\n"
    "  --select LABEL=TEXT   chooses TEXT in the combo box, list box or list view after the\n"
    "                        label LABEL (on an option tree: the value of the item LABEL)\n"
    "  --type LABEL=TEXT     types TEXT into the edit after the label LABEL\n"
    "  --check LABEL         clicks the check box LABEL\n"
    "  --page N              makes the changes on page N (from 1) instead of the start page\n"
    "  --ok | --apply | --cancel\n"
    "                        the button pressed at the end (--cancel)\n";

}  // namespace

int main(int argc, char** argv) {
    qivssheet::Command command;
    std::string error;
    if (!qivssheet::parseCommand(std::vector<std::string>(argv + 1, argv + argc), command, error)) {
        std::cerr << "qivssheet: " << error << "\n" << kUsage;
        return 2;
    }
    if (!sampleprinter::installIfMissing(command.printer, std::cout)) {
        std::cerr << "qivssheet: cannot install the sample printer (error " << GetLastError()
                  << ")\n";
        return 1;
    }
    return qivssheet::runCommand(command, std::cout, std::cerr);
}
