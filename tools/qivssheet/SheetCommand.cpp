#include "tools/qivssheet/SheetCommand.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <commctrl.h>
#include <prsht.h>
#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "platform/testing/WindowScript.h"

namespace qivssheet {

namespace {

using platform::testing::addStep;
using platform::testing::byId;
using platform::testing::byLabel;
using platform::testing::byText;
using platform::testing::findControl;

std::wstring wide(const std::string& text) {
    return StringUtil::utf8ToWide(text);
}
std::string narrow(const std::wstring& text) {
    return StringUtil::wideToUtf8(text);
}

bool labelled(const std::string& arg, Change::Kind kind, Change& change) {
    const size_t equals = arg.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    change = Change{kind, wide(arg.substr(0, equals)), wide(arg.substr(equals + 1))};
    return true;
}

// The work a script does on the sheet, and what went wrong in it.
struct Run {
    const Command& command;
    std::vector<std::string> errors;
};

std::wstring classOf(HWND h) {
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

HWND shownPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

HWND childOfClass(HWND page, const wchar_t* cls) {
    struct Search {
        const wchar_t* cls;
        HWND found;
    } search{cls, nullptr};
    EnumChildWindows(
        page,
        [](HWND h, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            if (classOf(h) != s->cls)
                return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// On an option-tree page a label names a tree row: a click on it shows its control.
bool showTreeItem(HWND page, const std::wstring& label) {
    HWND tree = childOfClass(page, WC_TREEVIEWW);
    return tree && platform::testing::clickTreeRow(tree, label);
}

// A check box by its own text, other controls by the label before them; either way round
// when that finds none.
HWND findOnPage(HWND page, const Change& change) {
    const bool check = change.kind == Change::Kind::kCheck;
    HWND control = findControl(page, check ? byText(change.label) : byLabel(change.label));
    return control ? control
                   : findControl(page, check ? byLabel(change.label) : byText(change.label));
}

HWND controlOf(Run& run, HWND sheet, const Change& change) {
    HWND page = shownPage(sheet);
    HWND control = page ? findOnPage(page, change) : nullptr;
    if (!control && page && showTreeItem(page, change.label))
        control = findOnPage(page, change);
    if (!control)
        run.errors.push_back("no control labelled \"" + narrow(change.label) + "\"");
    return control;
}

int listViewIndex(HWND list, const std::wstring& text) {
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t item[256] = {};
        LVITEMW lv{};
        lv.pszText = item;
        lv.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&lv));
        if (text == item)
            return i;
    }
    return -1;
}

// Chooses the item as a user does: a click on the box, then on the item.
bool chooseText(HWND box, const std::wstring& text) {
    const std::wstring cls = classOf(box);
    if (cls == WC_LISTVIEWW) {
        const int index = listViewIndex(box, text);
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        if (index < 0 ||
            !SendMessageW(box, LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
            return false;
        platform::testing::click(box, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return true;
    }
    if (cls == WC_COMBOBOXEXW)
        box = reinterpret_cast<HWND>(SendMessageW(box, CBEM_GETCOMBOCONTROL, 0, 0));
    const bool list = classOf(box) == L"ListBox";
    if (!list && classOf(box) != L"ComboBox")
        return false;
    const LRESULT index = SendMessageW(box, list ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT,
                                       WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (index < 0)
        return false;
    platform::testing::chooseItem(box, int(index));
    return true;
}

void change(Run& run, HWND sheet, const Change& c) {
    HWND control = controlOf(run, sheet, c);
    if (!control)
        return;
    switch (c.kind) {
        case Change::Kind::kSelect:
            if (!chooseText(control, c.text))
                run.errors.push_back("\"" + narrow(c.label) + "\" offers no \"" + narrow(c.text) +
                                     "\"");
            return;
        case Change::Kind::kType:
            platform::testing::click(control);
            SendMessageW(control, EM_SETSEL, 0, -1);
            platform::testing::typeText(c.text);
            return;
        case Change::Kind::kCheck:
            platform::testing::click(control);
            return;
    }
}

// Every page in turn, each written as page-N.png.
void writePictures(Run& run, HWND sheet) {
    std::error_code ignored;
    std::filesystem::create_directories(run.command.pictures, ignored);
    for (int i = 0; SendMessageW(sheet, PSM_SETCURSEL, WPARAM(i), 0); ++i) {
        const std::string path = run.command.pictures + "/page-" + std::to_string(i + 1) + ".png";
        if (!platform::testing::writeWindowPicture(sheet, path))
            run.errors.push_back("cannot write " + path);
    }
}

void press(Run& run, HWND sheet) {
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

void script(Run& run) {
    auto step = [&run](std::function<void(HWND)> work) {
        addStep(platform::testing::checkStep([&run, work](HWND sheet) {
            if (run.errors.empty())
                work(sheet);
        }));
    };
    if (run.command.page > 0)
        step([&run](HWND sheet) {
            if (!SendMessageW(sheet, PSM_SETCURSEL, WPARAM(run.command.page - 1), 0))
                run.errors.push_back("no page " + std::to_string(run.command.page));
        });
    for (const Change& c : run.command.changes)
        step([&run, c](HWND sheet) { change(run, sheet, c); });
    if (!run.command.pictures.empty())
        step([&run](HWND sheet) { writePictures(run, sheet); });
    addStep(platform::testing::checkStep([&run](HWND sheet) { press(run, sheet); }));
}

std::wstring fieldText(const char16_t* text, size_t size) {
    std::wstring out;
    for (size_t i = 0; i < size && text[i]; ++i)
        out.push_back(wchar_t(text[i]));
    return out;
}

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
const DEVMODEW* devmodeIn(const Buffer& b) {
    return reinterpret_cast<const DEVMODEW*>(b.data());
}

// The document sheet over the driver's default, which a Cancel hands back unchanged.
int documentSheet(HANDLE printer, std::wstring& name, std::ostream& out, std::ostream& err) {
    const LONG size = DocumentPropertiesW(nullptr, printer, &name[0], nullptr, nullptr, 0);
    if (size < LONG(sizeof(DEVMODEW))) {
        err << "qivssheet: the driver names no DEVMODE (error " << GetLastError() << ")\n";
        return 1;
    }
    Buffer in(size_t(size) / 8 + 1), result(size_t(size) / 8 + 1);
    auto* input = reinterpret_cast<DEVMODEW*>(in.data());
    if (DocumentPropertiesW(nullptr, printer, &name[0], input, nullptr, DM_OUT_BUFFER) < 0) {
        err << "qivssheet: the driver gives no default (error " << GetLastError() << ")\n";
        return 1;
    }
    result = in;
    const LONG answer =
        DocumentPropertiesW(nullptr, printer, &name[0], reinterpret_cast<DEVMODEW*>(result.data()),
                            input, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    if (answer < 0) {
        err << "qivssheet: no sheet was shown (error " << GetLastError() << ")\n";
        return 1;
    }
    out << "answer: " << (answer == IDOK ? "IDOK" : "IDCANCEL") << "\n";
    printDevmode(out, *devmodeIn(result));
    return 0;
}

// The device sheet; the printer's default DEVMODE afterwards.
int deviceSheet(HANDLE printer, std::ostream& out, std::ostream& err) {
    if (!PrinterPropertiesW(nullptr, printer)) {
        err << "qivssheet: no sheet was shown (error " << GetLastError() << ")\n";
        return 1;
    }
    out << "answer: TRUE\n";
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    Buffer info(needed / 8 + 1);
    if (needed && GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed))
        if (const DEVMODEW* d = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode)
            printDevmode(out, *d);
    return 0;
}

}  // namespace

bool parseCommand(const std::vector<std::string>& args, Command& command, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        Change c{};
        if (a == "--device") {
            command.device = true;
        } else if (a == "--ok" || a == "--apply" || a == "--cancel") {
            command.button = a == "--ok"      ? Button::kOk
                             : a == "--apply" ? Button::kApply
                                              : Button::kCancel;
        } else if (!hasValue) {
            error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a;
            return false;
        } else if (a == "--printer") {
            command.printer = wide(args[++i]);
        } else if (a == "--png") {
            command.pictures = args[++i];
        } else if (a == "--page") {
            command.page = std::atoi(args[++i].c_str());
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
    std::wstring name = command.printer;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(&name[0], &printer, command.device ? &all : nullptr)) {
        err << "qivssheet: cannot open the printer \"" << narrow(name) << "\" (error "
            << GetLastError() << ")\n";
        return 1;
    }
    Run run{command, {}};
    script(run);
    const int status =
        command.device ? deviceSheet(printer, out, err) : documentSheet(printer, name, out, err);
    platform::testing::clearSteps();
    ClosePrinter(printer);
    for (const std::string& e : run.errors)
        err << "qivssheet: " << e << "\n";
    return status == 0 && run.errors.empty() ? 0 : 1;
}

}  // namespace qivssheet
