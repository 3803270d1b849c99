// The hook plug-in's additions on the whole print path: a text watermark the user's store
// holds and the copy-guard pattern, set as a print dialog sets the
// plug-in's features, reach the printer's job.
#include <gtest/gtest.h>

#include <windows.h>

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
#include "hook/plugin/pdl/qivs/interface/WatermarkStore.h"
#include "hook/plugin/pdl/qivs/interface/tests/StoreFixture.h"
#include "tools/qivsprint/JobSummary.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace qivsprint {
namespace {

const std::wstring kPrinter = L"Office 4536";

Document twoPages() {
    const std::string text = "The first page of the notes.\n\fThe second page.\n";
    Document d;
    d.kind = Document::Kind::kText;
    d.content.assign(text.begin(), text.end());
    d.name = L"notes.txt";
    return d;
}

class PluginAdditionsPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinter))
            << GetLastError();
    }

    // The user's text watermark store of the printer, as the plug-in opens it.
    std::shared_ptr<WatermarkStore> userStore() {
        lock_.initialize();
        DriverContext context(DriverContext::kPrinterNameFromSpooler);
        std::unique_ptr<PrinterHandle> printer(
            PrinterHandle::createByName(kPrinter.c_str(), 1, &context));
        if (!printer)
            return nullptr;
        const std::wstring folder = getPrinterDirectoryName(printer.get(), &lock_);
        std::shared_ptr<LocalStorage> storage(LocalStorage::create(
            L"QIVS 4536 PCL", folder, sampleprinter::driverFolder() + L"QIVSDRV.cfz", {}, L"cfz"));
        return WatermarkStore::create(storage, &wordings_);
    }

    // A "DRAFT" entry added and saved, as the plug-in's dialog adds one with OK.
    void addDraft() {
        auto store = userStore();
        ASSERT_NE(store, nullptr);
        EntryCheckResult result;
        ASSERT_TRUE(store->addEntry({{L"pwmk_namestring", L"DRAFT"},
                                     {L"pwmk_text", L"DRAFT"},
                                     {L"pwmk_fontsize", L"72"},
                                     {L"pwmk_angle", L"0"},
                                     {L"pwmk_density", L"50"},
                                     {L"pwmk_position", L"center"}},
                                    result));
        ASSERT_FALSE(result.failed());
        ASSERT_TRUE(store->save());
    }

    static JobSummary print(const std::vector<DeviceFeature>& features) {
        JobOptions options;
        options.namedFeatures = features;
        const PrintResult result =
            printDocument(kPrinter, options, twoPages(), true, sampleprinter::kSamplePortFile);
        EXPECT_TRUE(result.printed) << result.error;
        JobSummary job = JobSummary::of(result.stream);
        EXPECT_TRUE(job.readWhole()) << job.error;
        EXPECT_EQ(job.pages.size(), 2u);
        return job;
    }
    static bool holds(const JobSummary& s, const std::string& line) {
        return std::find(s.header.begin(), s.header.end(), line) != s.header.end();
    }
    static bool anyHeaderLine(const JobSummary& s, const std::string& part) {
        return std::any_of(s.header.begin(), s.header.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    CriticalSectionLock lock_;
    storetest::WordingDouble wordings_;
};

const char kWatermarkInfo[] =
    "@PJL SET PRINTINFO = \"DUPLEX_NUP=00000000/SCALING=3/OTHER=00000008\"";
const char kPlainInfo[] = "@PJL SET PRINTINFO = \"DUPLEX_NUP=00000000/SCALING=3/OTHER=00000000\"";

TEST_F(PluginAdditionsPathTest, TheUsersTextWatermarkPrintsOnEachPage) {
    addDraft();
    const JobSummary on = print({{"pwmk_print", "on"}, {"pwmk_namelist", "DRAFT"}});
    const JobSummary off = print({{"pwmk_print", "off"}});
    EXPECT_TRUE(holds(on, kWatermarkInfo));
    EXPECT_FALSE(anyHeaderLine(on, "WMK"));
    EXPECT_TRUE(holds(off, kPlainInfo));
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

TEST_F(PluginAdditionsPathTest, TheCopyGuardPatternTakesTheWatermarkRecord) {
    addDraft();
    const JobSummary guard = print({{"pdcc_print", "on"},
                                    {"pdcc_copyguard_font", "Arial"},
                                    {"pwmk_print", "on"},
                                    {"pwmk_namelist", "DRAFT"}});
    EXPECT_TRUE(holds(guard, "@PJL COMMENT COPYGUARD"));
    const auto& p = guard.pages.at(1);
    // The background pattern covers the otherwise blank lower half of the page.
    EXPECT_GT(p.markedIn(0, p.height / 2, p.width - 1, p.height - 1), 10000u);
}

}  // namespace
}  // namespace qivsprint
