// The hook plug-in's additions on the whole print path: a text watermark the user's store
// holds, the page-number footer and the copy-guard pattern, set as a print dialog sets the
// plug-in's features, reach the printer's job.
#include <gtest/gtest.h>

#include <winddiui.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/tests/StoreFixture.h"
#include "platform/testing/Machine.h"
#include "tools/hookdialog/DialogCommand.h"
#include "tools/qivsprint/JobSummary.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivsprint {
namespace {

// The fixture installs, opens, edits and prints to this one name, so the watermark the dialog
// keeps belongs to the same printer the job goes to.
const std::wstring kPrinter = L"Office 4536";

// The form feed splits the text into two pages, the count print() expects. Each page holds a
// single line at the top, so the middle and the foot stay blank and marks counted there come from
// the additions.
Document twoPages() {
    const std::string text = "The first page of the notes.\n\fThe second page.\n";
    Document d;
    d.kind = Document::Kind::kText;
    d.content.assign(text.begin(), text.end());
    d.name = L"notes.txt";
    return d;
}

// A driver name becomes a device keyword as the driver's ticket script makes it.
TEST(DeviceFeatureNames, BecomeTheTicketsKeywords) {
    // Each byte other than a letter, digit, underscore, hyphen or dot turns into one underscore,
    // and a result that doesn't begin with a letter gets a leading "v". The accented word has two
    // UTF-8 bytes per accented letter: four bytes and a "t" give "__t__", then "v__t__". An empty
    // name leaves just the "v".
    const std::pair<const char*, const char*> cases[] = {
        {"pwmk_print", "pwmk_print"},
        {"DRAFT", "DRAFT"},
        {"a b/c", "a_b_c"},
        {"x-1.2", "x-1.2"},
        {"4pagespersheet", "v4pagespersheet"},
        {"_x", "v_x"},
        {"\xc3\xa9t\xc3\xa9", "v__t__"},
        {"", "v"},
    };
    for (const auto& [name, keyword] : cases)
        EXPECT_EQ(keywordPart(name), keyword) << name;
}

class PluginAdditionsPathTest : public ::testing::Test {
  protected:
    // Runs before each test body. The virtual call picks the derived fixture's package because
    // SetUp runs on the fully built object, and a failed install ends the test before its body.
    void SetUp() override {
        ASSERT_TRUE(sampleprinter::installSamplePackage(packageFiles(), kPrinter))
            << GetLastError();
    }
    virtual sampleprinter::PackageFiles packageFiles() const {
        return sampleprinter::builtPackageFiles();
    }

    // The user's text watermark store of the printer, as the plug-in opens it.
    std::shared_ptr<WatermarkStore> userStore() {
        // getPrinterDirectoryName below is handed this lock, so it is initialised first.
        lock_.initialize();
        DriverContext context(DriverContext::kPrinterNameFromSpooler);
        std::unique_ptr<PrinterHandle> printer(
            PrinterHandle::createByName(kPrinter.c_str(), 1, &context));
        // Callers must check for null: no store is opened when the printer can't be.
        if (!printer)
            return nullptr;
        const std::wstring folder = getPrinterDirectoryName(printer.get(), &lock_);
        std::shared_ptr<LocalStorage> storage(LocalStorage::create(
            L"QIVS 4536 PCL", folder, sampleprinter::driverFolder() + L"QIVSDRV.cfz", {}, L"cfz"));
        // Kept so that a test can ask the same storage for the user's folder after the store is
        // made; a later call replaces it.
        storage_ = storage;
        return WatermarkStore::create(storage, &wordings_);
    }

    // A "DRAFT" watermark (text "DRAFT") added in the plug-in's dialog and kept with OK.
    static void addDraft() {
        using hookdialog::Step;
        // Fills in both boxes before clicking Add, then closes with OK. Tests that select "DRAFT"
        // by name call this first, as the entry doesn't exist in a newly installed printer's user
        // list.
        hookdialog::Command command;
        command.printer = kPrinter;
        command.settings = {{L"pwmk_print", L"on"}};
        command.steps = {{Step::Kind::kType, L"Name", L"DRAFT", ""},
                         {Step::Kind::kType, L"Watermark Text", L"DRAFT", ""},
                         {Step::Kind::kClick, L"Add", L"", ""}};
        command.button = hookdialog::Button::kOk;
        const hookdialog::Outcome outcome = hookdialog::runDialog(command);
        // A failed ASSERT leaves this function only; the calling test carries on and then fails at
        // its own checks.
        ASSERT_TRUE(outcome.shown);
        // The message is built only when the assertion fails, so front() is never called on an
        // empty list.
        ASSERT_TRUE(outcome.errors.empty()) << outcome.errors.front();
        ASSERT_EQ(outcome.selected, L"DRAFT");
    }

    // Prints the two-page document with the named features and summarises the stream. With ok
    // false the job must fail, and an empty summary comes back. The checks are EXPECTs because
    // gtest's ASSERT macros can't be used in a function that returns a value, so a caller may
    // still get a summary with the wrong number of pages.
    static JobSummary print(const std::vector<DeviceFeature>& features, bool ok = true) {
        JobOptions options;
        options.namedFeatures = features;
        const PrintResult result =
            printDocument(kPrinter, options, twoPages(), true, sampleprinter::kSamplePortFile);
        EXPECT_EQ(result.printed, ok) << result.error;
        if (!ok)
            return JobSummary{};
        JobSummary job = JobSummary::of(result.stream);
        EXPECT_TRUE(job.readWhole()) << job.error;
        EXPECT_EQ(job.pages.size(), 2u);
        return job;
    }
    // Matches a whole header line exactly, whereas anyHeaderLine looks for a fragment within the
    // lines; the first suits required lines, the second lines that must be absent.
    static bool holds(const JobSummary& s, const std::string& line) {
        return std::find(s.header.begin(), s.header.end(), line) != s.header.end();
    }
    static bool anyHeaderLine(const JobSummary& s, const std::string& part) {
        return std::any_of(s.header.begin(), s.header.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    CriticalSectionLock lock_;
    storetest::WordingDouble wordings_;
    std::shared_ptr<LocalStorage> storage_;
};

// Differs from kPlainInfo only in the last digit of OTHER, 8 against 0, so an exact match tells a
// job with the watermark from one without.
const char kWatermarkInfo[] =
    "@PJL SET PRINTINFO = \"DUPLEX_NUP=00000000/SCALING=3/OTHER=00000008\"";
const char kPlainInfo[] = "@PJL SET PRINTINFO = \"DUPLEX_NUP=00000000/SCALING=3/OTHER=00000000\"";

TEST_F(PluginAdditionsPathTest, TheUsersTextWatermarkPrintsOnEachPage) {
    addDraft();
    const JobSummary on = print({{"pwmk_print", "on"}, {"pwmk_namelist", "DRAFT"}});
    const JobSummary off = print({{"pwmk_print", "off"}});
    EXPECT_TRUE(holds(on, kWatermarkInfo));
    // The WMK rows do appear in the display list, as the recording test below checks, but they
    // must not be passed on to the printer's header.
    EXPECT_FALSE(anyHeaderLine(on, "WMK"));
    EXPECT_TRUE(holds(off, kPlainInfo));
    // The loop indexes both jobs with one counter, so unequal page counts have to stop the test
    // here.
    ASSERT_EQ(on.pages.size(), off.pages.size());
    for (size_t i = 0; i < on.pages.size(); ++i) {
        const auto& a = on.pages[i];
        const auto& b = off.pages[i];
        // The watermark sits in the middle of the page; the rest is the same.
        EXPECT_GT(a.markedIn(0, a.height / 3, a.width - 1, a.height * 2 / 3),
                  b.markedIn(0, b.height / 3, b.width - 1, b.height * 2 / 3) + 1000)
            << "page " << i + 1;
        EXPECT_EQ(a.markedIn(0, 0, a.width - 1, a.height / 8),
                  b.markedIn(0, 0, b.width - 1, b.height / 8))
            << "page " << i + 1;
    }
}

TEST_F(PluginAdditionsPathTest, ThePageNumberPrintsAtTheFootOfEachPage) {
    // The same document is printed with the footer on and off; the second job shows that the strip
    // at the foot is blank by itself.
    const JobSummary on =
        print({{"phf_pagenumber_print", "on"}, {"phf_pagenumber_format", "p_dot"}});
    const JobSummary off = print({{"phf_pagenumber_print", "off"}});
    ASSERT_EQ(on.pages.size(), off.pages.size());
    for (size_t i = 0; i < on.pages.size(); ++i) {
        const auto& a = on.pages[i];
        const auto& b = off.pages[i];
        // The strip is the lowest sixteenth of the page: for a height of 6400 rows it runs from
        // row 6000 to row 6399.
        EXPECT_GT(a.markedIn(0, a.height * 15 / 16, a.width - 1, a.height - 1), 100u)
            << "page " << i + 1;
        EXPECT_EQ(b.markedIn(0, b.height * 15 / 16, b.width - 1, b.height - 1), 0u)
            << "page " << i + 1;
    }
}

TEST_F(PluginAdditionsPathTest, TheCopyGuardPatternTakesTheWatermarkRecord) {
    addDraft();
    const JobSummary guard = print({{"pdcc_print", "on"},
                                    {"pdcc_copyguard_font", "Arial"},
                                    {"pwmk_print", "on"},
                                    {"pwmk_namelist", "DRAFT"}});
    EXPECT_TRUE(holds(guard, "@PJL COMMENT COPYGUARD"));
    // at() throws if the second page is missing; print() only records a wrong page count and
    // doesn't stop the test.
    const auto& p = guard.pages.at(1);
    // The background pattern covers the otherwise blank lower half of the page.
    EXPECT_GT(p.markedIn(0, p.height / 2, p.width - 1, p.height - 1), 10000u);
}

// The plug-in's values live in the DEVMODE: converted out and back by the printer interface
// module, a new capability database object (the provider's next conversion) reads them again.
TEST_F(PluginAdditionsPathTest, PluginValuesSurviveADevmodeRoundTrip) {
    addDraft();
    // The spooler calls take a non-const name, so they get a writable copy.
    std::wstring name = kPrinter;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(&name[0], &printer, &all));
    // With mode 0 and no buffers the call returns the bytes needed for the whole DEVMODE, the
    // driver's private part included, which is where the plug-in's values travel.
    const LONG size = DocumentPropertiesW(nullptr, printer, &name[0], nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    std::vector<BYTE> devmode(static_cast<size_t>(size));
    // Fills the buffer with the printer's defaults, giving setDeviceFeatures a valid DEVMODE to
    // change in place.
    ASSERT_EQ(
        DocumentPropertiesW(nullptr, printer, &name[0], reinterpret_cast<PDEVMODEW>(devmode.data()),
                            nullptr, DM_OUT_BUFFER),
        IDOK);
    const std::vector<DeviceFeature> wanted = {{"pwmk_print", "on"},
                                               {"pwmk_namelist", "DRAFT"},
                                               {"phf_pagenumber_print", "on"},
                                               {"phf_pagenumber_format", "p_dot"},
                                               {"pdcc_copyguard_font", "Arial"}};
    std::string error;
    ASSERT_TRUE(setDeviceFeatures(printer, {}, wanted, devmode, error)) << error;

    // The altered search path makes the loader look for the module's own dependencies in the
    // driver's folder instead of the test program's.
    HMODULE module = LoadLibraryExW((sampleprinter::driverFolder() + L"tonvexui.dll").c_str(),
                                    nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module, nullptr);
    auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(
        reinterpret_cast<void*>(GetProcAddress(module, "DrvConvertDevMode")));
    ASSERT_NE(convert, nullptr);
    std::vector<BYTE> out(devmode.size()), back(devmode.size());
    // An in-out value: it gives the size of the output buffer going in, and the call may change
    // it, so it is set again before the second conversion.
    LONG needed = static_cast<LONG>(out.size());
    ASSERT_TRUE(convert(&name[0], reinterpret_cast<PDEVMODEW>(devmode.data()),
                        reinterpret_cast<PDEVMODEW>(out.data()), &needed, CDM_CONVERT));
    needed = static_cast<LONG>(back.size());
    ASSERT_TRUE(convert(&name[0], reinterpret_cast<PDEVMODEW>(out.data()),
                        reinterpret_cast<PDEVMODEW>(back.data()), &needed, CDM_CONVERT));
    // Only after both conversions, since convert points into the module.
    FreeLibrary(module);

    std::vector<DeviceFeature> read;
    // Reads from back, the result of both conversions, and not from devmode, which would hold the
    // values even if a conversion lost them.
    ASSERT_TRUE(readDeviceFeatures(
        printer, back,
        {"pwmk_print", "pwmk_namelist", "phf_pagenumber_format", "pdcc_copyguard_font"}, read,
        error))
        << error;
    ClosePrinter(printer);
    // Compares order as well as values: the features are expected in the order in which they were
    // asked for.
    EXPECT_EQ(read, (std::vector<DeviceFeature>{{"pwmk_print", "on"},
                                                {"pwmk_namelist", "DRAFT"},
                                                {"phf_pagenumber_format", "p_dot"},
                                                {"pdcc_copyguard_font", "Arial"}}));
}

// The repository rebuilt without the hook plug-in: the graphics module's copy follows it.
void repositoryWithoutPlugin() {
    // Builds an archive whose sole entry is the render hook and writes it over the driver's
    // plugins.dlz.
    const sampleprinter::PackageFiles files = sampleprinter::builtPackageFiles();
    testsupport::ZipBuilder zip;
    std::ifstream in(files.renderHook, std::ios::binary);
    zip.file("renderhook.dll",
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
             testsupport::ZipMethod::Stored);
    const std::wstring path = sampleprinter::driverFolder() + L"plugins.dlz";
    // Read before the write below, which gives the file a new time.
    DateTime later = StorageFileAccess::getFileTimeOf(path);
    later.year = static_cast<uint16_t>(later.year + 1);  // the copies go by the archive's time
    const std::string bytes = zip.bytes();
    ASSERT_TRUE(
        StorageFileAccess::writeFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    // Has to follow the write, or the write would replace the time set here.
    ASSERT_TRUE(StorageFileAccess::setFileTime(path, later));
}

// A damaged store gives no entries and a missing plug-in no features; the job prints, whole,
// without the additions.
TEST_F(PluginAdditionsPathTest, FailuresPrintTheJobWithoutTheAdditions) {
    {
        SCOPED_TRACE("the user's entry document is no JSON");
        addDraft();
        // Opened here mainly to set storage_, from which the path of the user's entries is taken.
        auto store = userStore();
        ASSERT_NE(store, nullptr);
        const std::wstring users = storage_->getUserFolder() + L"plugin\\watermark\\list\\users\\";
        std::vector<std::wstring> documents;
        for (const auto& entry : std::filesystem::directory_iterator(platform::hostPath(users))) {
            // The folder holds a settings file beside the entries; leaving it out makes the one
            // remaining document the DRAFT entry.
            const std::string file = entry.path().filename().string();
            if (file != "settings.json")
                documents.push_back(std::wstring(file.begin(), file.end()));
        }
        ASSERT_EQ(documents.size(), 1u);
        const std::string broken = "not json";
        ASSERT_TRUE(StorageFileAccess::writeFile(
            users + documents[0], std::vector<unsigned char>(broken.begin(), broken.end())));
        // A second store reads the folder afresh, now with the damaged document in it.
        auto reread = userStore();
        ASSERT_NE(reread, nullptr);
        EXPECT_FALSE(reread->getNames().empty()) << "the factory entries are still listed";
        const JobSummary job = print({{"pwmk_namelist", "DRAFT"}});
        EXPECT_TRUE(holds(job, kPlainInfo));
    }
    {
        SCOPED_TRACE("no hook plug-in in the repository");
        repositoryWithoutPlugin();
        const JobSummary job = print({});
        EXPECT_TRUE(holds(job, kPlainInfo));
        EXPECT_FALSE(anyHeaderLine(job, "WMK"));
        // Without the plug-in the printer has no such feature, so naming it makes the job fail,
        // while the job above, which names none, prints.
        print({{"pwmk_print", "on"}}, false);
    }
}

// With the recording post-processor in its place: the display list the graphics module writes.
class PluginAdditionsRecordingTest : public PluginAdditionsPathTest {
  protected:
    // The inherited SetUp calls this, so the whole fixture, addDraft included, works on the
    // recording package.
    sampleprinter::PackageFiles packageFiles() const override {
        return sampleprinter::recordingPackageFiles();
    }

    // The job text of the display list the features give.
    static std::string jobText(const std::vector<DeviceFeature>& features) {
        JobOptions options;
        options.namedFeatures = features;
        const PrintResult result = printDocument(kPrinter, options, twoPages());
        EXPECT_TRUE(result.printed) << result.error;
        const auto stream = DisplayList::DisplayListDecoder::decodeStream(result.stream);
        EXPECT_TRUE(stream.ok()) << stream.error;
        // Job text may be spread over several items; they are joined in stream order so that a row
        // can be searched for in one string.
        std::string text;
        for (const auto& item : stream.items)
            if (item.type == static_cast<uint8_t>(DisplayList::ItemType::JobText))
                text.append(item.body.begin(), item.body.end());
        return text;
    }
};

// The render hook's rows in the job text, and rows that must not be there.
TEST_F(PluginAdditionsRecordingTest, TheDisplayListsJobTextHoldsTheAdditionsRows) {
    // One entry serves all the cases, since each case prints its own job with its own features.
    addDraft();
    struct Case {
        const char* name;
        std::vector<DeviceFeature> features;
        // A present row is looked for with "@PJL SET " before it, so "CAPTION2 = ON" must appear
        // as "@PJL SET CAPTION2 = ON". An absent part is a bare fragment that may occur nowhere:
        // "CAPTION" also rules out "CAPTION2", and "DRAFT" in the last case shows that the copy
        // guard's text has replaced the watermark's.
        std::vector<std::string> present, absent;
    } cases[] = {
        {"watermark",
         {{"pwmk_print", "on"}, {"pwmk_namelist", "DRAFT"}},
         {"WATERMARK = ON", "WMKKIND = TEXT", "WMKCHAR = \"DRAFT\""},
         {"CAPTION"}},
        {"no watermark", {{"pwmk_print", "off"}}, {}, {"WATERMARK", "WMKCHAR"}},
        {"page number",
         {{"phf_pagenumber_print", "on"}, {"phf_pagenumber_format", "p_dot"}},
         {"CAPTION2 = ON", "CAPCHAR2 = \"P.%P\""},
         {"WATERMARK"}},
        {"no page number", {{"phf_pagenumber_print", "off"}}, {}, {"CAPTION", "CAPCHAR"}},
        {"copy guard over the watermark",
         {{"pdcc_print", "on"},
          {"pdcc_copyguard_font", "Arial"},
          {"pwmk_print", "on"},
          {"pwmk_namelist", "DRAFT"}},
         {"WMKCHAR = \"COPY\"", "WMKFONTNAME = \"Arial\"", "WMKBACKGROUND = LOWERPATTERN_NORMAL",
          "IJDEPENDSFILENAME = "},
         {"DRAFT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = jobText(c.features);
        for (const std::string& row : c.present)
            EXPECT_NE(text.find("@PJL SET " + row), std::string::npos) << row << " in\n" << text;
        for (const std::string& part : c.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << part << " in\n" << text;
    }
}

}  // namespace
}  // namespace qivsprint
