// The sample printer's sheets end to end, as a new user meets them: each case on a fresh
// machine with the sample package and a user without a profile folder yet opens the document
// sheet (DocumentPropertiesW with DM_IN_PROMPT) or the device sheet (PrinterPropertiesW), makes
// its changes as the sheet tool does and closes it; the DEVMODE it left is printed as a one-page
// job, whose job-language header the reference decoder reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include <windows.h>

#include <json/json.h>

#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsStreamDecoder.h"
#include "platform/testing/Machine.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/TempRoot.h"
#include "platform/testing/WindowScript.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/qivssheet/SheetSteps.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivssheet {
namespace {

const std::wstring kPrinter = L"Office 4536";
const std::wstring kNewUser = L"r.novak";  // no profile folder on a fresh machine

// The sample wordings the cases choose by.
const wchar_t kDuplex[] = L"2-Sided Printing";
const wchar_t kPaper[] = L"Original Size";
const wchar_t kPaperFeedUnit[] = L"Paper Feed Unit (Trays 3 and 4)";

using Bytes = std::vector<BYTE>;
using Header = std::vector<std::string>;

// One thing a user does on the sheet: a change on the shown page, or a button.
struct Step {
    enum class Kind { kChange, kOk, kApply, kCancel } kind;
    Change change{Change::Kind::kSelect, L"", L""};
};

Step choose(const wchar_t* label, const wchar_t* text) {
    return Step{Step::Kind::kChange, Change{Change::Kind::kSelect, label, text}};
}
const Step kOk{Step::Kind::kOk};
const Step kApply{Step::Kind::kApply};
const Step kCancel{Step::Kind::kCancel};

// The steps scripted on the sheet the next call shows; a step that cannot be made is a failure
// of the test, naming it.
void script(const std::vector<Step>& steps) {
    for (const Step& s : steps)
        platform::testing::addStep(platform::testing::checkStep([s](HWND sheet) {
            std::string error;
            switch (s.kind) {
                case Step::Kind::kChange:
                    EXPECT_TRUE(makeChange(sheet, s.change, error)) << error;
                    return;
                case Step::Kind::kOk:
                    platform::testing::click(GetDlgItem(sheet, IDOK));
                    return;
                case Step::Kind::kApply:
                    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
                    return;
                case Step::Kind::kCancel:
                    platform::testing::click(GetDlgItem(sheet, IDCANCEL));
                    return;
            }
        }));
}

Header headerOf(const std::vector<uint8_t>& job) {
    const QivsStream::DecodedStream stream = QivsStream::decodeStream(job);
    EXPECT_TRUE(stream.ok()) << "byte " << stream.errorOffset << ": " << stream.error;
    Header lines;
    for (std::string line : stream.jobLanguage()) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool has(const Header& header, const std::string& line) {
    return std::find(header.begin(), header.end(), line) != header.end();
}
bool hasStart(const Header& header, const std::string& start) {
    return std::any_of(header.begin(), header.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}
std::string joined(const Header& header) {
    std::string text;
    for (const std::string& line : header)
        text += line + "\n";
    return text;
}

// The job-language header of a one-page job printed with the DEVMODE.
Header jobHeader(const Bytes& kept) {
    qivsprint::Document page;
    page.kind = qivsprint::Document::Kind::kText;
    const std::string text = "One page of the sheets' test.\n";
    page.content.assign(text.begin(), text.end());
    page.name = L"sheets";
    qivsprint::JobOptions options;
    options.keptDevmode = kept;
    const qivsprint::PrintResult result =
        qivsprint::printDocument(kPrinter, options, page, true, sampleprinter::kSamplePortFile);
    EXPECT_TRUE(result.printed) << result.error;
    return headerOf(result.stream);
}

class SheetsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinter))
            << GetLastError();
        platform::setMachineSetting(L"ProcessUser", kNewUser);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer_, nullptr));
        size_ = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
        ASSERT_GE(size_, LONG(sizeof(DEVMODEW)));
    }
    void TearDown() override {
        platform::testing::clearSteps();
        if (printer_)
            ClosePrinter(printer_);
    }
    static PDEVMODEW devmode(Bytes& bytes) { return reinterpret_cast<PDEVMODEW>(bytes.data()); }

    // The printer's default DEVMODE, as an application asks for it.
    Bytes defaults() {
        Bytes out(size_t(size_), 0);
        EXPECT_EQ(
            DocumentPropertiesW(nullptr, printer_, nullptr, devmode(out), nullptr, DM_OUT_BUFFER),
            IDOK);
        return out;
    }
    // The document sheet over the output buffer as the caller filled it (DM_IN_PROMPT |
    // DM_OUT_BUFFER), the steps made on it; its answer.
    LONG documentSheet(const std::vector<Step>& steps, Bytes& out) {
        script(steps);
        const LONG answer = DocumentPropertiesW(nullptr, printer_, nullptr, devmode(out), nullptr,
                                                DM_IN_PROMPT | DM_OUT_BUFFER);
        EXPECT_EQ(platform::testing::stepsLeft(), 0u) << "the sheet closed before its steps";
        return answer;
    }
    HANDLE printer_ = nullptr;
    LONG size_ = 0;
};

// ---- the document sheet: what a change through its controls leaves -----------------------

struct JobCase {
    const char* name;
    std::vector<Step> steps;
    LONG answer;
    short duplex;                       // the output DEVMODE's dmDuplex
    short paperSize;                    // and dmPaperSize
    std::vector<std::string> lines;     // in the job's header
    std::vector<std::string> notLines;  // starts of lines the header lacks
};

const JobCase kJobCases[] = {
    {"change",
     {choose(kDuplex, L"Off"), kOk},
     IDOK,
     DMDUP_SIMPLEX,
     qivsprint::kPaperLetter,
     {"@PJL SET DUPLEX = OFF", "@PJL SET USERCODE = \"r.novak\""},
     {"@PJL SET BINDING"}},
    {"paper",
     {choose(kPaper, L"A3 (297 x 420 mm)"), kOk},
     IDOK,
     DMDUP_VERTICAL,
     qivsprint::kPaperA3,
     {"@PJL SET PAPER = A3", "@PJL SET APLPAGESIZE = A3", "@PJL SET DUPLEX = ON"},
     {}},
    {"apply, cancel",
     {choose(kDuplex, L"Off"), kApply, choose(kPaper, L"A3 (297 x 420 mm)"), kCancel},
     IDOK,
     DMDUP_SIMPLEX,
     qivsprint::kPaperLetter,
     {"@PJL SET DUPLEX = OFF", "@PJL SET PAPER = LETTER"},
     {"@PJL SET BINDING"}},
};

class SheetJobs : public SheetsEndToEnd, public ::testing::WithParamInterface<JobCase> {};

TEST_P(SheetJobs, TheChangeReachesTheDevmodeAndTheJob) {
    const JobCase& c = GetParam();
    Bytes out(size_t(size_), 0);
    ASSERT_EQ(documentSheet(c.steps, out), c.answer);
    EXPECT_EQ(devmode(out)->dmDuplex, c.duplex);
    EXPECT_EQ(devmode(out)->dmPaperSize, c.paperSize);
    const Header header = jobHeader(out);
    for (const std::string& line : c.lines)
        EXPECT_TRUE(has(header, line)) << line << "\n" << joined(header);
    for (const std::string& start : c.notLines)
        EXPECT_FALSE(hasStart(header, start)) << start << "\n" << joined(header);
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetJobs, ::testing::ValuesIn(kJobCases),
                         [](const ::testing::TestParamInfo<JobCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

TEST_F(SheetsEndToEnd, CancelKeepsTheOutputAndThePrintersDefault) {
    Bytes out(size_t(size_), 0x5A);
    ASSERT_EQ(documentSheet({choose(kDuplex, L"Off"), kCancel}, out), IDCANCEL);
    EXPECT_EQ(out, Bytes(size_t(size_), 0x5A)) << "the output buffer stays as the caller filled it";
    const Header header = jobHeader(defaults());
    EXPECT_TRUE(has(header, "@PJL SET DUPLEX = ON")) << joined(header);
    EXPECT_TRUE(has(header, "@PJL SET BINDING = LEFT")) << joined(header);
}

// Without a user-interface module named, the printer interface module's option tree is the
// sheet, and a change on it reaches the job the same way.
// The option tree tells its applies but no Cancel: what was changed after the last Apply is
// not stored.
TEST_F(SheetsEndToEnd, TheOptionTreeDropsWhatWasChangedAfterItsApply) {
    ASSERT_TRUE(sampleprinter::writeSetting(L"tonvexcl.ini", L"ui_scope", L"GUI_DllName", L""));
    Bytes out(size_t(size_), 0);
    ASSERT_EQ(
        documentSheet(
            {choose(kDuplex, L"Off"), kApply, choose(kPaper, L"A3 (297 x 420 mm)"), kCancel}, out),
        IDOK);
    EXPECT_EQ(devmode(out)->dmDuplex, DMDUP_SIMPLEX);
    EXPECT_EQ(devmode(out)->dmPaperSize, qivsprint::kPaperLetter);
}

TEST_F(SheetsEndToEnd, TheOptionTreeSheetPrintsItsChange) {
    ASSERT_TRUE(sampleprinter::writeSetting(L"tonvexcl.ini", L"ui_scope", L"GUI_DllName", L""));
    Bytes out(size_t(size_), 0);
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        ASSERT_EQ(pageCount(sheet), 1);
        EXPECT_EQ(pageTitle(sheet, 0), L"Advanced");
    }));
    ASSERT_EQ(documentSheet({choose(kDuplex, L"Off"), kOk}, out), IDOK);
    EXPECT_EQ(devmode(out)->dmDuplex, DMDUP_SIMPLEX);
    const Header header = jobHeader(out);
    EXPECT_TRUE(has(header, "@PJL SET DUPLEX = OFF")) << joined(header);
}

}  // namespace
}  // namespace qivssheet

namespace qivssheet {
namespace {

// The text a combo box shows; empty when there is none.
std::wstring comboText(HWND box) {
    const LRESULT index = SendMessageW(box, CB_GETCURSEL, 0, 0);
    wchar_t text[256] = {};
    if (index < 0 || SendMessageW(box, CB_GETLBTEXTLEN, WPARAM(index), 0) >= 256)
        return L"";
    SendMessageW(box, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    return text;
}

int countOfClass(HWND parent, const wchar_t* cls) {
    struct Count {
        const wchar_t* cls;
        int n;
    } count{cls, 0};
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM l) -> BOOL {
            auto* c = reinterpret_cast<Count*>(l);
            wchar_t name[64] = {};
            GetClassNameW(h, name, 64);
            if (std::wstring(name) == c->cls && IsWindowVisible(h))
                ++c->n;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
}

// The first window below the parent, at any depth, with the text; null when there is none.
HWND windowWithText(HWND parent, const std::wstring& text) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t buffer[256] = {};
        GetWindowTextW(child, buffer, 256);
        if (text == buffer)
            return child;
        if (HWND below = windowWithText(child, text))
            return below;
    }
    return nullptr;
}

bool hasWindowText(HWND parent, const std::wstring& text) {
    return windowWithText(parent, text) != nullptr;
}

// Dialogs made on this thread while a watch is on, seen as each answers WM_INITDIALOG: how
// many, and how many of them were the device query's progress dialog.
struct DialogWatch {
    static inline int dialogs = 0, bidi = 0;
    static LRESULT CALLBACK afterProc(int code, WPARAM wParam, LPARAM lParam) {
        const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code >= 0 && sent->message == WM_INITDIALOG) {
            ++dialogs;
            if (hasWindowText(sent->hwnd, L"Asking the printer for its options..."))
                ++bidi;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    DialogWatch()
        : hook(SetWindowsHookExW(WH_CALLWNDPROCRET, &afterProc, nullptr, GetCurrentThreadId())) {
        dialogs = bidi = 0;
    }
    ~DialogWatch() { UnhookWindowsHookEx(hook); }
    HHOOK hook;
};

// The features listing's lines, as the capability database reads the printer: the listing
// tool run on this case's machine, which it inherits through QIVS_PLATFORM_ROOT.
std::vector<std::string> listedFeatures() {
    std::vector<std::string> lines;
    FILE* pipe = popen(QIVS_CDBLIST, "r");
    if (!pipe)
        return lines;
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    if (pclose(pipe) != 0)
        return {};
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The listing's line of one item, found by the "Name [id]:" it starts with.
std::string listedItem(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind("  " + start, 0) == 0)
            return line;
    return "";
}

// The device sheet: every page captured; an installed option chosen with OK is what the
// capability database reads afterwards and what the next device sheet shows.
TEST_F(SheetsEndToEnd, TheDeviceSheetStoresAnInstalledOption) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &admin, &all));
    const std::string folder = std::string(std::getenv("QIVS_PLATFORM_ROOT")) + "/device";
    platform::testing::addStep(platform::testing::checkStep([&folder](HWND sheet) {
        std::vector<VisitedPage> pages;
        std::string error;
        EXPECT_TRUE(visitPages(sheet, folder, pages, error)) << error;
        ASSERT_FALSE(pages.empty());
        for (const VisitedPage& page : pages)
            EXPECT_FALSE(platform::testing::readFile(page.picture).empty()) << page.picture;
        ASSERT_TRUE(selectPage(sheet, 0));
        EXPECT_EQ(countOfClass(shownPage(sheet), L"ComboBox"), 4) << "the device frame's options";
    }));
    script({choose(kPaperFeedUnit, L"Installed"), kOk});
    {
        DialogWatch watch;
        ASSERT_NE(watch.hook, nullptr);
        EXPECT_TRUE(PrinterPropertiesW(nullptr, admin));
        EXPECT_GT(DialogWatch::dialogs, 0) << "the watch saw the sheet's own dialogs";
        EXPECT_EQ(DialogWatch::bidi, 0) << "no device query after the device sheet";
    }
    EXPECT_EQ(platform::testing::stepsLeft(), 0u);

    const std::vector<std::string> features = listedFeatures();
    ASSERT_FALSE(features.empty()) << "the features listing ran";
    const std::string unit =
        listedItem(features, "Paper Feed Unit (Trays 3 and 4) [option_papertray]:");
    EXPECT_NE(unit.find("*Installed [installed]"), std::string::npos) << unit;
    const std::string trays = listedItem(features, "Input Tray [standardpages_inputtray]:");
    for (const char* tray : {"Tray 3 [tray3]", "Tray 4 [tray4]"}) {
        const size_t at = trays.find(tray);
        ASSERT_NE(at, std::string::npos) << trays;
        EXPECT_NE(trays.compare(at + std::strlen(tray), 4, " (x)"), 0) << tray << " available";
    }

    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        HWND box = controlFor(sheet, Change{Change::Kind::kSelect, kPaperFeedUnit, L""});
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(comboText(box), L"Installed");
    }));
    script({kCancel});
    EXPECT_TRUE(PrinterPropertiesW(nullptr, admin));
    ClosePrinter(admin);
}

}  // namespace
}  // namespace qivssheet

namespace qivssheet {
namespace {

const std::vector<std::wstring> kDocumentPages = {L"Basic",   L"Job Type", L"Paper", L"Finishing",
                                                  L"Presets", L"Summary",  L"About"};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first file of that name below the machine's root whose path ends so; empty when none.
std::string machineFile(const std::string& ending) {
    const std::string root = std::getenv("QIVS_PLATFORM_ROOT");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        if (path.size() >= ending.size() &&
            path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
            return path;
    }
    return "";
}

Json::Value jsonOf(const std::string& path) {
    Json::Value value;
    std::istringstream in(fileText(path));
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << path << ": " << errors;
    return value;
}

std::string userFile(const char* tail) {
    return machineFile("/" + StringUtil::wideToUtf8(kNewUser) + tail);
}

// Every page visited in order and captured; the start page, the titles and the pictures' bytes.
struct Visit {
    std::wstring start;
    std::vector<std::wstring> titles;
    std::vector<std::string> pictures;
};

void visitAll(Visit& visit, const std::string& folder) {
    platform::testing::addStep(platform::testing::checkStep([&visit, folder](HWND sheet) {
        visit.start = pageTitle(
            sheet,
            int(SendMessageW(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)),
                             TCM_GETCURSEL, 0, 0)));
        std::vector<VisitedPage> pages;
        std::string error;
        EXPECT_TRUE(visitPages(sheet, folder, pages, error)) << error;
        for (const VisitedPage& page : pages) {
            visit.titles.push_back(page.title);
            visit.pictures.push_back(fileText(page.picture));
        }
    }));
}

TEST_F(SheetsEndToEnd, OpenShowsTheDocumentPagesAndRecordsTheUserOnce) {
    const std::string root = std::getenv("QIVS_PLATFORM_ROOT");
    Visit first, second;
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        HWND duplex = controlFor(sheet, Change{Change::Kind::kSelect, kDuplex, L""});
        ASSERT_NE(duplex, nullptr);
        wchar_t cls[32] = {}, text[128] = {};
        GetClassNameW(duplex, cls, 32);
        EXPECT_EQ(std::wstring(cls), L"ListBox");
        const LRESULT chosen = SendMessageW(duplex, LB_GETCURSEL, 0, 0);
        ASSERT_GE(chosen, 0);
        SendMessageW(duplex, LB_GETTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), L"Long Edge, Open to Left or Top");
    }));
    visitAll(first, root + "/first");
    Bytes out(size_t(size_), 0);
    ASSERT_EQ(documentSheet({kOk}, out), IDOK);
    EXPECT_EQ(first.start, L"Basic");
    EXPECT_EQ(first.titles, kDocumentPages);
    const Json::Value users = jsonOf(machineFile("/printer_user_list.json"));
    ASSERT_EQ(users["printericonname"].size(), 1u) << users.toStyledString();
    EXPECT_EQ(users["printericonname"][0].asString(), "Office 4536");
    EXPECT_EQ(users["username"][0].asString(), StringUtil::wideToUtf8(kNewUser));

    visitAll(second, root + "/second");
    ASSERT_EQ(documentSheet({kOk}, out), IDOK);
    EXPECT_EQ(jsonOf(machineFile("/printer_user_list.json")), users)
        << "a second open adds nothing";
    ASSERT_EQ(second.pictures.size(), first.pictures.size());
    for (size_t i = 0; i < first.pictures.size(); ++i) {
        EXPECT_FALSE(first.pictures[i].empty()) << i;
        EXPECT_TRUE(first.pictures[i] == second.pictures[i]) << "page " << i + 1;
    }
}

TEST_F(SheetsEndToEnd, AChangeIsCountedInTheUsersLogAndCancelWritesNone) {
    Bytes out(size_t(size_), 0);
    ASSERT_EQ(documentSheet({choose(kDuplex, L"Off"), kCancel}, out), IDCANCEL);
    EXPECT_EQ(userFile("/gui/log/feature_count.json"), "") << "no usage log after Cancel";
    ASSERT_EQ(documentSheet({choose(kDuplex, L"Off"), kOk}, out), IDOK);
    const std::string log = userFile("/gui/log/feature_count.json");
    ASSERT_NE(log, "");
    const Json::Value counts = jsonOf(log)["QIVS 4536"];
    EXPECT_EQ(counts["pickone"]["duplex"]["off"].asInt(), 1) << counts.toStyledString();
    EXPECT_EQ(counts["shortcut"]["standard"].asInt(), 1) << counts.toStyledString();
}

bool within(HWND sheet, HWND window) {
    for (; window; window = GetParent(window))
        if (window == sheet)
            return true;
    return false;
}

Step type(const wchar_t* label, const wchar_t* text) {
    return Step{Step::Kind::kChange, Change{Change::Kind::kType, label, text}};
}

// A Locked Print password of two digits keeps the sheet on its page with one warning box owned
// by the sheet; four digits let the next page open.
TEST_F(SheetsEndToEnd, AnInvalidPasswordKeepsThePage) {
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        ASSERT_TRUE(selectPage(sheet, 1));
        ASSERT_EQ(pageTitle(sheet, 1), L"Job Type");
    }));
    script({choose(L"Job Type", L"Locked Print"), type(L"Password", L"12"),
            type(L"Confirm Password", L"12")});
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        HWND page = shownPage(sheet);
        EXPECT_FALSE(selectPage(sheet, 2));
        EXPECT_EQ(shownPage(sheet), page);
        const std::vector<platform::MessageBoxRecord> boxes = platform::recordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, L"Warning");
        EXPECT_EQ(boxes[0].text, L"Enter a password of 4 to 8 characters.\n");
        EXPECT_TRUE(within(sheet, boxes[0].owner)) << "the box's owner is the sheet";
        const HWND password = controlFor(sheet, {Change::Kind::kType, L"Password", L""});
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(GetFocus(), password) << "the focus is back in the password box";
    }));
    script({type(L"Password", L"1234"), type(L"Confirm Password", L"1234")});
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        EXPECT_TRUE(selectPage(sheet, 2));
        EXPECT_EQ(platform::recordedMessageBoxes().size(), 1u);
    }));
    Bytes out(size_t(size_), 0);
    EXPECT_EQ(documentSheet({kCancel}, out), IDCANCEL);
}

}  // namespace
}  // namespace qivssheet

namespace qivssheet {
namespace {

// The sample package with one entry of its driver data archive replaced, before anything read
// the archive.
class DamagedLayout : public ::testing::Test {
  protected:
    // The entry gets the text; with `removed`, that entry goes and `entry` is a new one.
    void install(const std::string& entry, const std::string& text,
                 const std::string& removed = "") {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinter))
            << GetLastError();
        testsupport::SampleDriverData data;
        const std::string& replaced = removed.empty() ? entry : removed;
        ASSERT_TRUE(data.has(replaced)) << replaced;
        data.remove(replaced).set(entry, text);
        const std::wstring archive = sampleprinter::driverFolder() + L"QIVSDRV.cfz";
        ASSERT_TRUE(data.write(archive));
        // The process keeps an archive it read by its path and file time: each damaged one
        // gets a time of its own.
        static uint16_t writes = 0;
        ASSERT_TRUE(StorageFileAccess::setFileTime(
            archive, DateTime{2026, 4, 1, 10, 0, static_cast<uint16_t>(writes++ % 60)}));
        platform::setMachineSetting(L"ProcessUser", kNewUser);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter.c_str()), &printer_, nullptr));
    }
    void TearDown() override {
        platform::testing::clearSteps();
        if (printer_)
            ClosePrinter(printer_);
    }
    HANDLE printer_ = nullptr;
};

TEST_F(DamagedLayout, ASheetDescriptionWithoutItsClosingBraceFailsWithOneBox) {
    const std::string entry = "gui/layout/documentproperties.dij";
    std::string text = testsupport::SampleDriverData().entry(entry);
    text.erase(text.rfind('}'));
    install(entry, text);
    const LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    std::vector<BYTE> out(size_t(size), 0x5A);
    script({kOk});
    const LONG answer =
        DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<PDEVMODEW>(out.data()),
                            nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
    EXPECT_LT(answer, 0);
    EXPECT_EQ(out, std::vector<BYTE>(size_t(size), 0x5A)) << "the output buffer is untouched";
    const std::vector<platform::MessageBoxRecord> boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"JSON Syntax Error");
    EXPECT_EQ(boxes[0].text.rfind(L"gui\\layout\\documentproperties.dij", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(L"Line 10"), std::wstring::npos) << boxes[0].text;
}

}  // namespace
}  // namespace qivssheet

namespace qivssheet {
namespace {

// A page whose description cannot be read is empty, with one box when it is first shown; the
// other pages are whole and OK stores the change made on them.
TEST_F(DamagedLayout, APageWithASyntaxErrorIsEmptyAndTheSheetStillStores) {
    const std::string entry = "gui/layout/page_paper.dij";
    std::string text = testsupport::SampleDriverData().entry(entry);
    text.erase(text.rfind('}'));
    install(entry, text);
    const LONG size = DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        ASSERT_EQ(pageTitle(sheet, 2), L"Paper");
        EXPECT_TRUE(platform::recordedMessageBoxes().empty()) << "not before the page is shown";
        for (int i : {2, 0, 2})
            ASSERT_TRUE(selectPage(sheet, i));
        ASSERT_TRUE(selectPage(sheet, 2));
        EXPECT_EQ(GetWindow(shownPage(sheet), GW_CHILD), nullptr) << "the page has no controls";
        ASSERT_TRUE(selectPage(sheet, 0));
        EXPECT_NE(GetWindow(shownPage(sheet), GW_CHILD), nullptr);
    }));
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        for (int i = 0; i < pageCount(sheet); ++i) {
            ASSERT_TRUE(selectPage(sheet, i)) << i;
            if (i != 2) {
                EXPECT_NE(GetWindow(shownPage(sheet), GW_CHILD), nullptr) << "page " << i;
            }
        }
        ASSERT_TRUE(selectPage(sheet, 0));
    }));
    std::vector<BYTE> out(size_t(size), 0);
    script({choose(kDuplex, L"Off"), kOk});
    ASSERT_EQ(
        DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<PDEVMODEW>(out.data()),
                            nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
        IDOK);
    EXPECT_EQ(reinterpret_cast<PDEVMODEW>(out.data())->dmDuplex, DMDUP_SIMPLEX);
    const Header header = jobHeader(out);
    EXPECT_TRUE(has(header, "@PJL SET DUPLEX = OFF")) << joined(header);
    EXPECT_FALSE(hasStart(header, "@PJL SET BINDING")) << joined(header);
    const std::vector<platform::MessageBoxRecord> boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"JSON Syntax Error");
    EXPECT_EQ(boxes[0].text.rfind(L"gui\\layout\\page_paper.dij", 0), 0u) << boxes[0].text;
}

}  // namespace
}  // namespace qivssheet

namespace qivssheet {
namespace {

// A page given as a script whose third line fails is empty, with one box naming the script and
// the line.
TEST_F(DamagedLayout, APageScriptThatFailsIsEmptyWithOneBox) {
    install("gui/layout/page_about.dil",
            "-- The about page.\nMogu.require(\"Mogu.DIContainer\")\nerror(\"no about page\")\n",
            "gui/layout/page_about.dij");
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        ASSERT_EQ(pageTitle(sheet, 6), L"About");
        ASSERT_TRUE(selectPage(sheet, 6));
        EXPECT_EQ(GetWindow(shownPage(sheet), GW_CHILD), nullptr) << "the page has no controls";
        ASSERT_TRUE(selectPage(sheet, 0));
        EXPECT_NE(GetWindow(shownPage(sheet), GW_CHILD), nullptr);
    }));
    script({kCancel});
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, DM_IN_PROMPT),
              IDCANCEL);
    const std::vector<platform::MessageBoxRecord> boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Lua Error");
    EXPECT_NE(boxes[0].text.find(L"page_about.dil"), std::wstring::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(L"Line 3"), std::wstring::npos) << boxes[0].text;
}

// A script's table that holds itself is read once: its item is made without the loop, an item
// listed among its own modules is not made again, and no box shows.
TEST_F(DamagedLayout, AScriptTableThatHoldsItselfIsReadOnce) {
    install("gui/layout/page_about.dil", R"(-- The about page, whose second text holds itself.
Mogu.require("Mogu.DIContainer")
local function text(name, y, shown)
  return {type = "Gui::StaticText", name = name,
          params = {x = 14, y = y, width = 90, height = 10, display_string = shown}}
end
local kept = text("kept", 20, "Kept")
local looped = text("looped", 40, "Looped")
looped.params.again = looped.params
looped.modules = {looped}
Mogu.DIContainer.setup({type = "Screen::PropertyPage", name = "page_about",
                        params = {x = 0, y = 0, width = 252, height = 218},
                        modules = {kept, looped}})
)",
            "gui/layout/page_about.dij");
    platform::testing::addStep(platform::testing::checkStep([](HWND sheet) {
        ASSERT_TRUE(selectPage(sheet, 6));
        EXPECT_TRUE(hasWindowText(shownPage(sheet), L"Kept"));
        EXPECT_TRUE(hasWindowText(shownPage(sheet), L"Looped"));
    }));
    script({kCancel});
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, DM_IN_PROMPT),
              IDCANCEL);
    for (const platform::MessageBoxRecord& box : platform::recordedMessageBoxes())
        ADD_FAILURE() << "a box: " << StringUtil::wideToUtf8(box.text);
}

// An item the layout cannot build is left out without a box, and a value that cannot be read
// adds nothing to its item; the page's other controls stay. A control that shows is clicked:
// it raises no box either.
TEST_F(DamagedLayout, ItemsThatCannotBeBuiltAreLeftOut) {
    struct Case {
        const char* what;
        const char* item;     // added to the job type page's modules
        const wchar_t* text;  // the text of the control the item makes
        bool shown;           // whether that control is on the page
    } cases[] = {
        {"a sound item (the control the others break)",
         R"({"type": "Gui::StaticText", "name": "broken", "params": {"x": 144, "y": 180,
             "width": 90, "height": 10, "display_string": "Broken"}})",
         L"Broken", true},
        {"an unregistered type",
         R"({"type": "Gui::NoSuchControl", "name": "broken", "params": {"x": 144, "y": 180,
             "width": 90, "height": 10, "display_string": "Broken"}})",
         L"Broken", false},
        // Its own context is read while it is being made, which gives nothing: no context.
        {"an item referring to itself",
         R"({"type": "Gui::StaticText", "name": "broken", "params": {"x": 144, "y": 180,
             "width": 90, "height": 10, "display_string": "Broken",
             "context": "module::broken"}})",
         L"Broken", false},
        // A function value of three parts adds nothing: the button has no action to run.
        {"a call value of three parts",
         R"({"type": "Gui::PushButton::Pure", "name": "broken", "params": {"x": 144, "y": 180,
             "width": 90, "actions": ["call::a.b.c"]}})",
         L"broken", true},
    };
    const std::string entry = "gui/layout/page_jobtype.dij";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = testsupport::SampleDriverData().entry(entry);
        const size_t modules = text.find("\"modules\" : [");
        ASSERT_NE(modules, std::string::npos);
        text.insert(text.find('[', modules) + 1, std::string(c.item) + ",");
        platform::testing::TempRoot root;
        install(entry, text);
        const size_t before = platform::recordedMessageBoxes().size();
        platform::testing::addStep(platform::testing::checkStep([&c](HWND sheet) {
            ASSERT_TRUE(selectPage(sheet, 1));
            HWND control = windowWithText(shownPage(sheet), c.text);
            EXPECT_EQ(control != nullptr, c.shown);
            EXPECT_NE(controlFor(sheet, {Change::Kind::kSelect, L"Job Type", L""}), nullptr);
            if (control)
                SendMessageW(control, BM_CLICK, 0, 0);
        }));
        script({kCancel});
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, DM_IN_PROMPT),
                  IDCANCEL);
        EXPECT_EQ(platform::recordedMessageBoxes().size(), before);
        ClosePrinter(printer_);
        printer_ = nullptr;
    }
}

}  // namespace
}  // namespace qivssheet
