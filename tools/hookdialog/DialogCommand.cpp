/*
 * Turns command-line arguments into a Command, plays it against one hook dialog and prints what
 * was seen. parseCommand fills the Command; runDialog loads the module and hands over to
 * openDialog, which opens the printer, applies the settings, queues the steps and then raises the
 * events that show the dialog. The queue has to be filled before those events, since the steps run
 * against the open dialog. One Outcome is passed through the whole run: the first error in it
 * makes the remaining steps do nothing, turns a final OK into Cancel and makes report return 1.
 */
#include "tools/hookdialog/DialogCommand.h"

#include <map>
#include <memory>

#include <commctrl.h>
#include <prsht.h>
#include <windows.h>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StringUtil.h"
#include "common/include/HookDispatcherIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/WindowScript.h"
#include "tools/sampleprinter/LoadedModule.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace hookdialog {

namespace {

using platform::testing::byLabel;
using platform::testing::byText;
using platform::testing::findControl;

// The feature whose options are the dialog's entry names.
std::wstring nameListOf(const std::wstring& dialog) {
    static const std::map<std::wstring, std::wstring> lists = {
        {L"dialog_watermark", L"pwmk_namelist"},
        {L"dialog_imagewatermark", L"piw_namelist"},
        {L"dialog_overlaywatermark", L"pow_namelist"},
        {L"dialog_managedcolorprofile", L"pcp_managed_colorprofile"}};
    // An unknown dialog name is no error here: it gives an empty list name, for which readEntries
    // reads nothing, and the events are still raised with the name as given.
    auto found = lists.find(dialog);
    return found == lists.end() ? L"" : found->second;
}

// Splits at the first equals sign, so "Name=a=b" gives the label Name and the text a=b, and
// "Name=" gives an empty text. An argument without the sign or with nothing before it is refused,
// and step then stays as it was.
bool labelled(const std::string& arg, Step::Kind kind, Step& step) {
    const size_t equals = arg.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    step = Step{kind, StringUtil::utf8ToWide(arg.substr(0, equals)),
                StringUtil::utf8ToWide(arg.substr(equals + 1)), ""};
    return true;
}

bool answerOf(const std::string& text, int& answer) {
    static const std::map<std::string, int> answers = {
        {"yes", IDYES}, {"no", IDNO}, {"cancel", IDCANCEL}, {"ok", IDOK}};
    auto found = answers.find(text);
    if (found == answers.end())
        return false;
    answer = found->second;
    return true;
}

std::wstring classOf(HWND h) {
    // The zeroed buffer makes a failed call yield an empty string, which matches none of the class
    // names compared.
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

// A check box or button by its own text, other controls by the label before them; either way
// round when that finds none.
HWND controlOf(HWND dialog, const Step& step) {
    const bool own = step.kind == Step::Kind::kCheck || step.kind == Step::Kind::kClick;
    HWND control = findControl(dialog, own ? byText(step.label) : byLabel(step.label));
    return control ? control : findControl(dialog, own ? byLabel(step.label) : byText(step.label));
}

// Chooses the item as a user does: a click on the box, then on the item.
bool chooseText(HWND box, const std::wstring& text) {
    // An extended combo box is a wrapper around an ordinary one. The CB_ messages below and the
    // class check need the inner box, so its handle replaces the wrapper's.
    if (classOf(box) == WC_COMBOBOXEXW)
        box = reinterpret_cast<HWND>(SendMessageW(box, CBEM_GETCOMBOCONTROL, 0, 0));
    if (classOf(box) != L"ComboBox")
        return false;
    // Starting at -1 searches the whole list for the complete text, not for a prefix. A text that
    // is not there gives a negative index.
    const LRESULT index =
        SendMessageW(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (index < 0)
        return false;
    platform::testing::chooseItem(box, int(index));
    return true;
}

void runStep(Outcome& outcome, HWND dialog, const Step& step) {
    // A picture step has no label and concerns the whole dialog, so it is handled before the
    // search for a control, which would report an error for it.
    if (step.kind == Step::Kind::kPicture) {
        if (!platform::testing::writeWindowPicture(dialog, step.path))
            outcome.errors.push_back("cannot write " + step.path);
        return;
    }
    HWND control = controlOf(dialog, step);
    if (!control) {
        outcome.errors.push_back("no control \"" + StringUtil::wideToUtf8(step.label) + "\"");
        return;
    }
    switch (step.kind) {
        case Step::Kind::kSelect:
            if (!chooseText(control, step.text))
                outcome.errors.push_back("\"" + StringUtil::wideToUtf8(step.label) +
                                         "\" offers no \"" + StringUtil::wideToUtf8(step.text) +
                                         "\"");
            return;
        case Step::Kind::kType:
            platform::testing::click(control);
            // Selects the whole content so that the typed text replaces it instead of being added
            // to it.
            SendMessageW(control, EM_SETSEL, 0, -1);
            // Nothing to type empties the box.
            if (step.text.empty())
                platform::testing::pressKey(VK_DELETE);
            platform::testing::typeText(step.text);
            return;
        // Check boxes and buttons are both just clicked. A check step therefore acts on whatever
        // state the box has and does not make sure that it ends up ticked.
        default:
            platform::testing::click(control);
            return;
    }
}

// Queues the command's steps in order and a last one that closes the dialog. Each step is copied
// into its callback, but outcome and command are held by reference, so both must live until the
// queue has run or been cleared.
void script(const Command& command, Outcome& outcome) {
    for (const Step& step : command.steps)
        platform::testing::addStep(platform::testing::checkStep([&outcome, step](HWND dialog) {
            outcome.shown = true;
            // After one error the later steps do nothing, since they may depend on the one that
            // failed; the first failure is then the one reported.
            if (outcome.errors.empty())
                runStep(outcome, dialog, step);
        }));
    platform::testing::addStep(platform::testing::checkStep([&outcome, &command](HWND dialog) {
        outcome.shown = true;
        // OK is pressed just when nothing has failed, so a half-played script is not saved. A
        // setting refused before the dialog opened counts too, as it is recorded in the same
        // outcome.
        const bool ok = command.button == Button::kOk && outcome.errors.empty();
        platform::testing::click(GetDlgItem(dialog, ok ? IDOK : IDCANCEL));
    }));
}

// The property page that opens the dialog, in a window standing for its sheet; the sheet
// notes whether the page was marked changed.
class PageWindows {
  public:
    PageWindows() {
        sheet_ = CreateWindowExW(0, L"Static", L"sheet", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
        page_ = CreateWindowExW(0, L"Static", L"page", WS_CHILD | WS_VISIBLE, 0, 0, 600, 440,
                                sheet_, nullptr, nullptr, nullptr);
        if (sheet_) {
            // The procedure is replaced before the object pointer is stored, so sheetProc can run
            // in between without an object and has to check for null.
            previous_ = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetProc)));
            SetWindowLongPtrW(sheet_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
    }
    // Destroying the sheet also destroys the page, its child window. Messages sent meanwhile still
    // reach sheetProc, and the members it reads are intact while this body runs.
    ~PageWindows() {
        if (sheet_)
            DestroyWindow(sheet_);
    }
    // The sheet window stores the address of this object; a copy would not receive its messages
    // and would destroy the same window a second time.
    PageWindows(const PageWindows&) = delete;
    PageWindows& operator=(const PageWindows&) = delete;

    HWND page() const { return page_; }
    bool changed() const { return changed_; }

  private:
    static LRESULT CALLBACK sheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<PageWindows*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self)
            return DefWindowProcW(window, message, wParam, lParam);
        // A changed message counts when it names this page. It is passed on to the previous
        // procedure like the others.
        if (message == PSM_CHANGED && reinterpret_cast<HWND>(wParam) == self->page_)
            self->changed_ = true;
        return CallWindowProcW(self->previous_, window, message, wParam, lParam);
    }

    HWND sheet_ = nullptr;
    HWND page_ = nullptr;
    WNDPROC previous_ = nullptr;
    bool changed_ = false;
};

// Adds the list's options to outcome.entries and copies the current value to outcome.selected. It
// appends without clearing, so the caller passes an outcome whose entries are still empty. Without
// a database, a list name or an item it leaves the outcome untouched.
void readEntries(MetaDataIF& metaData, const std::wstring& dialog, Outcome& outcome) {
    CapsDBIF* capsDB = metaData.getCapsDB();
    const std::wstring list = nameListOf(dialog);
    CDB_Item_S* item = capsDB && !list.empty() ? capsDB->getItem(list.c_str()) : nullptr;
    if (!item)
        return;
    // The kind is checked before the cast because kindRecord is read as a chain of pick-one
    // options, which fits that kind alone.
    if (item->kind && std::wstring(item->kind) == L"pickone")
        for (auto* option = static_cast<const CDB_PickOne_S*>(item->kindRecord); option;
             option = option->next)
            outcome.entries.push_back(option->name ? option->name : L"");
    outcome.selected = item->currentValue ? item->currentValue : L"";
    // The item goes back to the database that supplied it, after its names and value have been
    // copied into the outcome's own strings.
    capsDB->releaseList(item);
}

// The dispatcher's three events around the dialog, as the screens raise them.
void openDialog(const Command& command, Outcome& outcome, HMODULE module) {
    // The lock and the context are declared before the printer handle and the metadata object that
    // receive their addresses, so they are destroyed after them.
    CriticalSectionLock lock;
    lock.initialize();
    // A conversion's view of the printer: the plug-in's features in its mode 1.
    DriverContext context(DriverContext::kHookFeatures | DriverContext::kPrinterNameFromSpooler |
                          DriverContext::kPrinterInterfaceCall);
    std::unique_ptr<PrinterHandle> printer(
        PrinterHandle::createByName(command.printer.c_str(), 1, &context));
    if (!printer) {
        outcome.errors.push_back("cannot open the printer");
        return;
    }
    std::unique_ptr<MetaDataIF> metaData(
        MetaData::create(module, &lock, printer.get(), &context, nullptr));
    DialogHookIF* dialogs = metaData ? metaData->getDialogHook() : nullptr;
    if (!dialogs || !metaData->getCapsDB()) {
        outcome.errors.push_back("no hook dialogs for the printer");
        return;
    }
    // The page has shown the plug-in's features before it opens the dialog: that is when the
    // capability database initialises the plug-in.
    Outcome before;
    // The result is thrown away; the call is made for its effect and has to come before the
    // settings below are applied.
    readEntries(*metaData, command.dialog, before);
    // A refused setting does not end the run: the remaining ones are tried, and the dialog is
    // still opened but then cancelled by the error.
    for (const auto& setting : command.settings)
        if (!metaData->getCapsDB()->setItemCurrentValue(setting.first.c_str(),
                                                        setting.second.c_str(), 0))
            outcome.errors.push_back("cannot set " + StringUtil::wideToUtf8(setting.first));
    PageWindows windows;
    script(command, outcome);
    platform::scriptMessageBoxAnswers(command.answers);
    // The recorder keeps the boxes of earlier runs in the same process, so the count marks where
    // this run begins. With 3 boxes before and 5 after, those at index 3 and 4 are reported.
    const size_t boxesBefore = platform::recordedMessageBoxes().size();
    dialogs->event300(command.module.c_str());
    dialogs->event302(command.module.c_str(), command.dialog.c_str(), windows.page(),
                      metaData.get());
    dialogs->event301(command.module.c_str());
    // Drops the steps no dialog has used, for instance when the name opened none. Left in the
    // queue they would run in a later dialog with references to an outcome that is gone.
    platform::testing::clearSteps();
    const auto boxes = platform::recordedMessageBoxes();
    for (size_t i = boxesBefore; i < boxes.size(); ++i)
        outcome.messages.push_back(boxes[i].caption + L": " + boxes[i].text);
    outcome.pageChanged = windows.changed();
    // Read again after the dialog has closed, so the entries show what the database holds then,
    // not what the dialog displayed.
    readEntries(*metaData, command.dialog, outcome);
}

}  // namespace

// Walks the arguments once, and an option that takes a value advances i past it. The command is
// filled along the way, so after a false return it may hold the options read before the faulty
// one.
bool parseCommand(const std::vector<std::string>& args, Command& command, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        Step step{};
        int answer = 0;
        // The options without a value come first, because the next branch refuses whatever stands
        // last on the line. There a final "--printer" is told that it needs a value, and a final
        // "foo" is an unknown argument.
        if (a == "--ok" || a == "--cancel") {
            command.button = a == "--ok" ? Button::kOk : Button::kCancel;
        } else if (i + 1 >= args.size()) {
            error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a;
            return false;
        } else if (a == "--printer") {
            command.printer = StringUtil::utf8ToWide(args[++i]);
        } else if (a == "--dialog") {
            command.dialog = StringUtil::utf8ToWide(args[++i]);
        } else if (a == "--module") {
            command.module = StringUtil::utf8ToWide(args[++i]);
        } else if (a == "--png") {
            command.steps.push_back(Step{Step::Kind::kPicture, L"", L"", args[++i]});
        } else if (a == "--check" || a == "--click") {
            command.steps.push_back(Step{a == "--check" ? Step::Kind::kCheck : Step::Kind::kClick,
                                         StringUtil::utf8ToWide(args[++i]), L"", ""});
        } else if (a == "--answer") {
            if (!answerOf(args[++i], answer)) {
                error = "--answer needs yes, no, cancel or ok";
                return false;
            }
            command.answers.push_back(answer);
        } else if (a == "--set" && labelled(args[i + 1], Step::Kind::kType, step)) {
            command.settings.emplace_back(step.label, step.text);
            ++i;
        } else if ((a == "--select" || a == "--type") &&
                   labelled(args[i + 1], a == "--select" ? Step::Kind::kSelect : Step::Kind::kType,
                            step)) {
            command.steps.push_back(step);
            ++i;
        } else {
            error = a == "--select" || a == "--type" || a == "--set" ? a + " needs \"NAME=TEXT\""
                                                                     : "unknown argument " + a;
            return false;
        }
    }
    return true;
}

Outcome runDialog(const Command& command) {
    Outcome outcome;
    // Lives in this function so that the module stays loaded until openDialog has returned and its
    // printer handle and metadata object are gone.
    sampleprinter::LoadedModule module(sampleprinter::installedModulePath());
    if (!module.handle) {
        outcome.errors.push_back("cannot load the capability database module");
        return outcome;
    }
    openDialog(command, outcome, module.handle);
    return outcome;
}

int report(const Outcome& outcome, std::ostream& out, std::ostream& err) {
    out << "dialog: " << (outcome.shown ? "shown" : "not shown") << "\n";
    for (const std::wstring& message : outcome.messages)
        out << "message: " << StringUtil::wideToUtf8(message) << "\n";
    out << "page changed: " << (outcome.pageChanged ? "yes" : "no") << "\n";
    std::string entries;
    // The separator is put before each entry but the first, so two entries print as "Confidential,
    // Draft" and an empty list leaves the line blank after its heading.
    for (const std::wstring& entry : outcome.entries)
        entries += (entries.empty() ? "" : ", ") + StringUtil::wideToUtf8(entry);
    out << "entries: " << entries << "\n"
        << "selected: " << StringUtil::wideToUtf8(outcome.selected) << "\n";
    for (const std::string& e : outcome.errors)
        err << "hookdialog: " << e << "\n";
    return outcome.shown && outcome.errors.empty() ? 0 : 1;
}

}  // namespace hookdialog
