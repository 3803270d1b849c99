/*
 * Turns the arguments into a Command, then drives one property sheet with it and reports the
 * outcome. The sheet call blocks until the sheet closes, so the work on its controls is queued
 * beforehand as window-script steps, and these run while the call is in progress. The steps and
 * the caller share one Run: steps read the command from it and leave errors and visited pages in
 * it, which are printed after the sheet has gone. The order is therefore fixed: open the printer,
 * queue the steps, show the sheet, clear leftover steps, close the printer, print.
 */
#include "tools/qivssheet/SheetCommand.h"

#include <cstdlib>
#include <functional>

#include <commctrl.h>
#include <prsht.h>
#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "platform/testing/WindowScript.h"

namespace qivssheet {

namespace {

using platform::testing::addStep;

std::wstring wide(const std::string& text) {
    return StringUtil::utf8ToWide(text);
}
std::string narrow(const std::wstring& text) {
    return StringUtil::wideToUtf8(text);
}

// Splits at the first equals sign only, so the text may contain more of them: "Name=a=b" gives the
// label "Name" and the text "a=b". "Name=" is accepted with an empty text, while "=b" has no label
// and is refused, leaving change untouched.
bool labelled(const std::string& arg, Change::Kind kind, Change& change) {
    const size_t equals = arg.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    change = Change{kind, wide(arg.substr(0, equals)), wide(arg.substr(equals + 1))};
    return true;
}

// The work a script does on the sheet, what it saw and what went wrong in it.
struct Run {
    // Held by reference, so the Command must outlive the Run and every step queued with it.
    const Command& command;
    // Doubles as the stop signal: once it holds a message, the remaining page, change and visit
    // steps do nothing and press() chooses Cancel.
    std::vector<std::string> errors;
    std::vector<VisitedPage> pages;
};

void change(Run& run, HWND sheet, const Change& c) {
    std::string error;
    if (!makeChange(sheet, c, error))
        run.errors.push_back(error);
}

// The pages visited before a failure stay in run.pages and can still be printed.
void visit(Run& run, HWND sheet) {
    std::string error;
    if (!visitPages(sheet, run.command.pictures, run.pages, error))
        run.errors.push_back(error);
}

void press(Run& run, HWND sheet) {
    // After any error the sheet is cancelled whatever button was asked for, so a half-made set of
    // changes is not accepted.
    const Button button = run.errors.empty() ? run.command.button : Button::kCancel;
    switch (button) {
        case Button::kOk:
            platform::testing::click(GetDlgItem(sheet, IDOK));
            return;
        case Button::kApply:
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
            return;
        case Button::kCancel:
            platform::testing::click(GetDlgItem(sheet, IDCANCEL));
            return;
    }
}

// Queues the steps in the order they must happen: go to the page, make the changes there, visit
// all pages, press the button. Visiting comes after the changes so that titles and pictures show
// their effect, and also because it moves away from the page the changes are meant for. The steps
// keep a reference to run, which must live until they have run or been cleared.
void script(Run& run) {
    auto step = [&run](std::function<void(HWND)> work) {
        addStep(platform::testing::checkStep([&run, work](HWND sheet) {
            if (run.errors.empty())
                work(sheet);
        }));
    };
    if (run.command.page > 0)
        step([&run](HWND sheet) {
            // The command counts pages from 1 and selectPage from 0: --page 3 selects index 2.
            if (!selectPage(sheet, run.command.page - 1))
                run.errors.push_back("no page " + std::to_string(run.command.page));
        });
    for (const Change& c : run.command.changes)
        step([&run, c](HWND sheet) { change(run, sheet, c); });
    // Asking for pictures alone also visits every page, but tell() prints the titles only with
    // --all-pages.
    if (run.command.allPages || !run.command.pictures.empty())
        step([&run](HWND sheet) { visit(run, sheet); });
    // Queued without the error check of the other steps, because the sheet needs its button
    // pressed even after a failure; otherwise the modal call would go on waiting.
    addStep(platform::testing::checkStep([&run](HWND sheet) { press(run, sheet); }));
}

// Stops at size as well as at a zero, since a name that fills its whole array has no terminator.
// The characters are copied one at a time because the field's type is not wchar_t.
std::wstring fieldText(const char16_t* text, size_t size) {
    std::wstring out;
    for (size_t i = 0; i < size && text[i]; ++i)
        out.push_back(wchar_t(text[i]));
    return out;
}

// Prints the values whether or not their bit is set in dmFields, which is printed so that a reader
// can tell which ones count. std::dec has to follow it, or the numbers after it would come out in
// hexadecimal too.
void printDevmode(std::ostream& out, const DEVMODEW& d) {
    out << "dmDeviceName: " << narrow(fieldText(d.dmDeviceName, CCHDEVICENAME)) << "\n"
        << "dmFields: 0x" << std::hex << d.dmFields << std::dec << "\n"
        << "dmOrientation: " << d.dmOrientation << "\n"
        << "dmPaperSize: " << d.dmPaperSize << "\n"
        << "dmPaperLength: " << d.dmPaperLength << "\n"
        << "dmPaperWidth: " << d.dmPaperWidth << "\n"
        << "dmScale: " << d.dmScale << "\n"
        << "dmCopies: " << d.dmCopies << "\n"
        << "dmDefaultSource: " << d.dmDefaultSource << "\n"
        << "dmPrintQuality: " << d.dmPrintQuality << "\n"
        << "dmColor: " << d.dmColor << "\n"
        << "dmDuplex: " << d.dmDuplex << "\n"
        << "dmYResolution: " << d.dmYResolution << "\n"
        << "dmCollate: " << d.dmCollate << "\n"
        << "dmFormName: " << narrow(fieldText(d.dmFormName, CCHFORMNAME)) << "\n"
        << "dmNup: " << d.dmNup << "\n"
        << "dmMediaType: " << d.dmMediaType << "\n";
}

using Buffer = std::vector<unsigned long long>;

// What the sheet answered and the DEVMODE it leaves, as a caller keeps it.
struct Outcome {
    std::string answer;
    // Empty when the sheet left no complete DEVMODE; tell() then prints no fields.
    std::vector<BYTE> devmode;
};

// The document sheet over the driver's default, which a Cancel hands back unchanged.
bool documentSheet(HANDLE printer, std::wstring& name, Outcome& outcome, std::ostream& err) {
    // With no buffers and mode 0 the call only returns the bytes needed, public and driver part
    // together. A negative result means failure and is caught by the same size test.
    const LONG size = DocumentPropertiesW(nullptr, printer, &name[0], nullptr, nullptr, 0);
    if (size < LONG(sizeof(DEVMODEW))) {
        err << "qivssheet: the driver names no DEVMODE (error " << GetLastError() << ")\n";
        return false;
    }
    // Eight-byte elements keep the DEVMODEW aligned, and the extra one makes up for the division
    // rounding down: 4840 bytes give 606 elements, or 4848 bytes.
    Buffer in(size_t(size) / 8 + 1), result(size_t(size) / 8 + 1);
    auto* input = reinterpret_cast<DEVMODEW*>(in.data());
    if (DocumentPropertiesW(nullptr, printer, &name[0], input, nullptr, DM_OUT_BUFFER) < 0) {
        err << "qivssheet: the driver gives no default (error " << GetLastError() << ")\n";
        return false;
    }
    // The output starts as a copy of the default, so it holds a valid DEVMODE even if a cancelled
    // sheet writes nothing into it.
    result = in;
    auto* output = reinterpret_cast<DEVMODEW*>(result.data());
    // The queued steps do their work inside this call, which returns once the sheet is closed.
    const LONG answer = DocumentPropertiesW(nullptr, printer, &name[0], output, input,
                                            DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    if (answer < 0) {
        err << "qivssheet: no sheet was shown (error " << GetLastError() << ")\n";
        return false;
    }
    outcome.answer = answer == IDOK ? "IDOK" : "IDCANCEL";
    outcome.devmode = devmodeBytes(*output, size_t(size));
    return true;
}

// The device sheet; the printer's default DEVMODE afterwards.
bool deviceSheet(HANDLE printer, Outcome& outcome, std::ostream& err) {
    if (!PrinterPropertiesW(nullptr, printer)) {
        err << "qivssheet: no sheet was shown (error " << GetLastError() << ")\n";
        return false;
    }
    // PrinterPropertiesW does not say which button closed the sheet, so its plain success is the
    // whole answer.
    outcome.answer = "TRUE";
    DWORD needed = 0;
    // Meant to fail: with no buffer it only reports the size needed.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    Buffer info(needed / 8 + 1);
    const auto* start = reinterpret_cast<const BYTE*>(info.data());
    // The sheet was shown, so this is still a success; the empty DEVMODE matters only to a caller
    // who wants it in a file.
    if (!needed || !GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed))
        return true;
    const DEVMODEW* d = reinterpret_cast<const PRINTER_INFO_2W*>(start)->pDevMode;
    const auto* at = reinterpret_cast<const BYTE*>(d);
    // The DEVMODE is read only if its pointer lies within the returned block, and what is
    // available runs from there to the block's end: 5000 bytes needed and a DEVMODE at offset 200
    // leave 4800.
    if (d && at >= start && at < start + needed)
        outcome.devmode = devmodeBytes(*d, size_t(start + needed - at));
    return true;
}

void printPages(std::ostream& out, const std::vector<VisitedPage>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) {
        out << "page " << i + 1 << ": " << narrow(pages[i].title);
        if (!pages[i].picture.empty())
            out << " (" << pages[i].picture << ")";
        out << "\n";
    }
}

// The outcome printed, and its DEVMODE kept in the file asked for.
bool tell(const Run& run, const Outcome& outcome, std::ostream& out, std::ostream& err) {
    if (run.command.allPages)
        printPages(out, run.pages);
    out << "answer: " << outcome.answer << "\n";
    if (!outcome.devmode.empty())
        printDevmode(out, *reinterpret_cast<const DEVMODEW*>(outcome.devmode.data()));
    const std::string& file = run.command.devmodeOut;
    if (file.empty())
        return true;
    // A missing DEVMODE is an error only here, once a file was asked for.
    if (outcome.devmode.empty()) {
        err << "qivssheet: the sheet left no whole DEVMODE to write to " << file << "\n";
        return false;
    }
    if (!writeBytes(outcome.devmode, file)) {
        err << "qivssheet: cannot write " << file << "\n";
        return false;
    }
    out << "DEVMODE: " << outcome.devmode.size() << " bytes written to " << file << "\n";
    return true;
}

}  // namespace

// Goes through the arguments once, stopping at the first wrong one. A repeated option replaces its
// earlier value, except that changes add up in the order given.
bool parseCommand(const std::vector<std::string>& args, Command& command, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options without a value are matched before this is tested, so "--ok" may come last on
        // the line while a final "--png" is refused.
        const bool hasValue = i + 1 < args.size();
        Change c{};
        if (a == "--device") {
            command.device = true;
        } else if (a == "--ok" || a == "--apply" || a == "--cancel") {
            command.button = a == "--ok"      ? Button::kOk
                             : a == "--apply" ? Button::kApply
                                              : Button::kCancel;
        } else if (a == "--all-pages") {
            command.allPages = true;
        } else if (!hasValue) {
            error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a;
            return false;
        } else if (a == "--printer") {
            command.printer = wide(args[++i]);
        } else if (a == "--png") {
            command.pictures = args[++i];
        } else if (a == "--devmode-out") {
            command.devmodeOut = args[++i];
        } else if (a == "--page") {
            command.page = std::atoi(args[++i].c_str());
            // atoi gives 0 for text that is no number, so "--page x" is refused here together with
            // 0 and negative numbers.
            if (command.page < 1) {
                error = "--page needs a page number from 1";
                return false;
            }
        } else if (a == "--check") {
            command.changes.push_back(Change{Change::Kind::kCheck, wide(args[++i]), L""});
        } else if ((a == "--select" || a == "--type") &&
                   labelled(args[i + 1],
                            a == "--select" ? Change::Kind::kSelect : Change::Kind::kType, c)) {
            command.changes.push_back(c);
            // labelled() looked at the next argument without consuming it, so it is skipped only
            // once it proved valid; a failed split falls through to the error below.
            ++i;
        } else {
            error = a == "--select" || a == "--type" ? a + " needs \"LABEL=TEXT\""
                                                     : "unknown argument " + a;
            return false;
        }
    }
    return true;
}

int runCommand(const Command& command, std::ostream& out, std::ostream& err) {
    // A copy, because the spooler calls take a pointer to characters that may be written.
    std::wstring name = command.printer;
    HANDLE printer = nullptr;
    // Full access is requested for the device sheet alone, which changes the printer's own
    // settings; the document sheet opens with default rights.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(&name[0], &printer, command.device ? &all : nullptr)) {
        err << "qivssheet: cannot open the printer \"" << narrow(name) << "\" (error "
            << GetLastError() << ")\n";
        return 1;
    }
    Run run{command, {}, {}};
    script(run);
    Outcome outcome;
    bool shown = command.device ? deviceSheet(printer, outcome, err)
                                : documentSheet(printer, name, outcome, err);
    // Steps that never ran, as when no sheet appeared, still refer to the local run and would act
    // on a later sheet after it is gone.
    platform::testing::clearSteps();
    ClosePrinter(printer);
    shown = shown && tell(run, outcome, out, err);
    for (const std::string& e : run.errors)
        err << "qivssheet: " << e << "\n";
    // A sheet that was shown still gives 1 when a step failed or the DEVMODE file could not be
    // written.
    return shown && run.errors.empty() ? 0 : 1;
}

}  // namespace qivssheet
