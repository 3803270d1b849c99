// Opens one of the hook plug-in's list dialogs on a printer of the stand-in machine headless,
// as the plug-in's property page opens it: the named controls are changed, buttons clicked,
// the questions answered as scripted, the dialog written as pictures, and OK or Cancel
// pressed; then the messages shown, whether the page was marked changed and the entries of the
// dialog's list afterwards are printed. The sample package is installed first when the printer
// is not there yet.
//
// The exit status is 0 when the dialog was shown and every step found its control, 1 when
// not, 2 for a wrong command line.
#include <iostream>
#include <string>
#include <vector>

#include "tools/hookdialog/DialogCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

const char kUsage[] =
    "usage: hookdialog [options]\n"
    "  --printer NAME        the printer (\"Office 4536\")\n"
    "  --dialog NAME         the dialog (\"dialog_watermark\", \"dialog_imagewatermark\",\n"
    "                        \"dialog_overlaywatermark\", \"dialog_managedcolorprofile\")\n"
    "  --module NAME         the hook module (\"scripthook\")\n"
    "  --set NAME=VALUE      sets a feature before the dialog opens, as the page does\n"
    "  --select LABEL=TEXT   chooses TEXT in the combo box after the label LABEL\n"
    "  --type LABEL=TEXT     types TEXT into the edit after the label LABEL\n"
    "  --check LABEL         clicks the check box LABEL\n"
    "  --click TEXT          clicks the button TEXT\n"
    "  --png FILE            writes the dialog as it stands then as FILE\n"
    "  --answer yes|no|cancel|ok\n"
    "                        the answer of the next question or warning (ok when none is left)\n"
    "  --ok | --cancel       the button pressed at the end (--cancel)\n"
    "The steps run in command-line order.\n";

}  // namespace

int main(int argc, char** argv) {
    hookdialog::Command command;
    std::string error;
    if (!hookdialog::parseCommand(std::vector<std::string>(argv + 1, argv + argc), command,
                                  error)) {
        std::cerr << "hookdialog: " << error << "\n" << kUsage;
        return 2;
    }
    if (!sampleprinter::installIfMissing(command.printer, std::cout)) {
        std::cerr << "hookdialog: cannot install the sample printer (error " << GetLastError()
                  << ")\n";
        return 1;
    }
    return hookdialog::report(hookdialog::runDialog(command), std::cout, std::cerr);
}
