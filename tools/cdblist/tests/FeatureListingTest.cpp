// The listing over the sample printer's databases in this process, for values the features
// command never sets: table rows whose cells are empty or expanded from a page range.
#include "tools/cdblist/FeatureListing.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <memory>
#include <sstream>
#include <string>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/DriverContext.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DatabaseFactoryIF.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

const std::wstring kPrinter = L"Office 4536";

// Gives each test a freshly opened set of databases over the installed sample package. The fixture
// owns the module, printer handle and factory; tests change values through capsDB and then read
// them back or render the listing.
class FeatureListingTest : public ::testing::Test {
  protected:
    // The flags come in through the constructor because context_ is built before SetUp runs and is
    // then handed to both the printer handle and the database factory.
    explicit FeatureListingTest(DWORD flags = DriverContext::kPrinterNameFromSpooler)
        : context_(flags) {}

    // The order matters: the package must be installed before its module can be loaded, and the
    // lock initialized and the printer opened before the factory receives them. A failed ASSERT
    // returns early and skips the test body, but TearDown still runs, so it has to cope with a
    // partly built fixture.
    void SetUp() override {
        const sampleprinter::PackageFiles files = sampleprinter::recordingPackageFiles();
        ASSERT_TRUE(sampleprinter::installSamplePackage(files, kPrinter)) << GetLastError();
        module_ = LoadLibraryW(sampleprinter::installedModulePath().c_str());
        ASSERT_NE(module_, nullptr);
        lock_.initialize();
        printer_.reset(PrinterHandle::createByName(kPrinter.c_str(), 1, &context_));
        ASSERT_NE(printer_, nullptr);
        databases_.reset(
            DatabaseFactoryIF::create(module_, &lock_, printer_.get(), &context_, nullptr));
        ASSERT_NE(databases_, nullptr);
        capsDB = databases_->getCapsDB();
        ASSERT_NE(capsDB, nullptr);
        ASSERT_NE(databases_->getLangDB(), nullptr);
    }
    void TearDown() override {
        // Released in reverse order of creation. The databases were made from the printer and the
        // module, so they go first, and the module is unloaded only when nothing made from it is
        // left.
        databases_.reset();
        printer_.reset();
        if (module_)
            FreeLibrary(module_);
    }

    std::string listing() {
        std::ostringstream out;
        FeatureListing(*capsDB, *databases_->getLangDB()).write(out);
        return out.str();
    }

    // Borrowed from databases_ and valid only until TearDown resets it; tests must not delete it.
    CapsDBIF* capsDB = nullptr;

  private:
    HMODULE module_ = nullptr;
    CriticalSectionLock lock_;
    DriverContext context_;
    std::unique_ptr<PrinterHandle> printer_;
    std::unique_ptr<DatabaseFactoryIF> databases_;
};

TEST_F(FeatureListingTest, ChapterPagesAreListedRowByRow) {
    ASSERT_TRUE(capsDB->setItemCurrentValue(L"chapterpages", L"on", 0));
    ASSERT_TRUE(capsDB->setItemCurrentValue(
        L"chapterpages_setting", L"1:leadchapterpage:tray1;3-4:oneside:tray2;8-9:multipages:tray3;",
        0));
    // The range 3-4 becomes two rows, one per page, with the same mode and tray. The first group
    // shows no tray although tray1 was given, and the group for pages 8-9 yields no row, so the
    // count is 3. Ending the text with the start of the next feature proves that nothing follows
    // row 3.
    const std::string expected =
        "  Chapter Page Settings [chapterpages_setting]: 3 rows (at most 30)\n"
        "    row 1: Pages: 1; Print Mode: Start Chapter on a New Sheet [leadchapterpage]; Input "
        "Tray: none\n"
        "    row 2: Pages: 3; Print Mode: Print One-Sided [oneside]; Input Tray: Tray 2 [tray2]\n"
        "    row 3: Pages: 4; Print Mode: Print One-Sided [oneside]; Input Tray: Tray 2 [tray2]\n"
        "  Registered Custom Paper Sizes";
    const std::string text = listing();
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(FeatureListingTest, AnInstalledOptionFreesWhatItsAbsenceDisabled) {
    ASSERT_TRUE(capsDB->setItemCurrentValue(L"option_papertray", L"installed", 0));
    const std::string text = listing();
    EXPECT_NE(text.find("  Paper Feed Unit (Trays 3 and 4) [option_papertray]: Not Installed "
                        "[notinstalled], *Installed [installed]\n"),
              std::string::npos)
        << text;
    // Tray 3 and Tray 4 lose their "(x)", while the Large Capacity Tray keeps it: the paper feed
    // unit frees only what depended on it.
    EXPECT_NE(text.find("Tray 2 [tray2], Tray 3 [tray3], Tray 4 [tray4], Large Capacity Tray "
                        "[largecapacitytray] (x), "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Tray 3 [tray3]: not available"), std::string::npos) << text;
}

// The printer as the printer interface module's conversions see it, with the hook plug-in's
// features.
class PluginFeaturesTest : public FeatureListingTest {
  protected:
    // Passing flags replaces the base fixture's default, so kPrinterNameFromSpooler has to be
    // named again beside the two added ones.
    PluginFeaturesTest()
        : FeatureListingTest(DriverContext::kHookFeatures | DriverContext::kPrinterNameFromSpooler |
                             DriverContext::kPrinterInterfaceCall) {}

    std::wstring current(const wchar_t* feature) {
        wchar_t* value = capsDB->getItemCurrentValue(feature);
        // The text is copied before releaseStream takes the value back. A null becomes "<null>",
        // so a failed comparison tells a missing value from an empty one.
        const std::wstring text = value ? value : L"<null>";
        capsDB->releaseStream(value);
        return text;
    }
};

TEST_F(PluginFeaturesTest, AValueSetThroughTheDatabaseReachesThePlugin) {
    EXPECT_EQ(current(L"pwmk_namelist"), L"Confidential");
    // Checked before the change, so that the "on" read back afterwards can only come from the set
    // call.
    EXPECT_EQ(current(L"pwmk_print"), L"off");
    EXPECT_TRUE(capsDB->setItemCurrentValue(L"pwmk_print", L"on", 0));
    EXPECT_EQ(current(L"pwmk_print"), L"on");
    EXPECT_TRUE(capsDB->setItemCurrentValue(L"phf_font", L"Courier New", 0));
    EXPECT_EQ(current(L"phf_font"), L"Courier New");
    // The layout is not available while the host's page-number switch is off.
    EXPECT_FALSE(capsDB->setItemCurrentValue(L"phf_pagenumber_format", L"hyphen", 0));
    // An entry-backed setting takes the selected entry's value when it is resolved.
    capsDB->setItemCurrentValue(L"pwmk_color", L"red", 0);
    // Red was asked for and black is read back. The set call's result is left unchecked, because
    // only the resolved value matters here.
    EXPECT_EQ(current(L"pwmk_color"), L"black");
}

TEST_F(PluginFeaturesTest, TheFactoryImageWatermarkNamesTheBitmapThePackageInstalls) {
    const std::wstring bitmap = current(L"piw_filepath");
    EXPECT_EQ(bitmap, L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\qivslogo.bmp");
    // The comparison above covers just the text of the setting; this shows that the package really
    // put a file at that path.
    EXPECT_TRUE(PathFileExistsW(bitmap.c_str())) << bitmap;
    EXPECT_EQ(current(L"pcp_managed_colorprofile"), L"mcp_Office");
}

}  // namespace
