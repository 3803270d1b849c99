// The hook plug-in's features through the capability database's interface, on the sample
// printer as the printer interface module's conversions see it (with the plug-in's features).
#include <gtest/gtest.h>

#include <memory>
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

// The fixture owns the module, the printer handle and the database set. capsDB is a plain pointer
// obtained from databases_, so a test neither deletes it nor uses it after TearDown.
class PluginFeaturesTest : public ::testing::Test {
  protected:
    // Each step needs the one before: the package puts the module file in place, and the database
    // set takes the module, the lock and the printer handle. A failed assertion leaves SetUp early
    // with the later members still null, and GoogleTest still calls TearDown, which copes with
    // that.
    void SetUp() override {
        ASSERT_TRUE(
            sampleprinter::installSamplePackage(sampleprinter::builtPackageFiles(), kPrinter))
            << GetLastError();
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
    }
    // Goes backwards through SetUp. The database set was created from the printer handle and the
    // module, so it goes first and the module is unloaded last.
    void TearDown() override {
        databases_.reset();
        printer_.reset();
        if (module_)
            FreeLibrary(module_);
    }

    std::wstring current(const wchar_t* feature) {
        wchar_t* value = capsDB->getItemCurrentValue(feature);
        // A null value turns into the visible text "<null>", because a std::wstring cannot be
        // built from a null pointer. The text is copied before the stream is released.
        const std::wstring text = value ? value : L"<null>";
        capsDB->releaseStream(value);
        return text;
    }

    CapsDBIF* capsDB = nullptr;

  private:
    HMODULE module_ = nullptr;
    CriticalSectionLock lock_;
    // Declared before printer_, which was given its address: members are destroyed in reverse
    // order, so the context outlives the handle.
    DriverContext context_{DriverContext::kHookFeatures | DriverContext::kPrinterNameFromSpooler |
                           DriverContext::kPrinterInterfaceCall};
    std::unique_ptr<PrinterHandle> printer_;
    std::unique_ptr<DatabaseFactoryIF> databases_;
};

TEST_F(PluginFeaturesTest, AValueSetThroughTheDatabaseReachesThePlugin) {
    EXPECT_EQ(current(L"pwmk_namelist"), L"Confidential");
    EXPECT_EQ(current(L"pwmk_print"), L"off");
    EXPECT_TRUE(capsDB->setItemCurrentValue(L"pwmk_print", L"on", 0));
    EXPECT_EQ(current(L"pwmk_print"), L"on");
    EXPECT_TRUE(capsDB->setItemCurrentValue(L"phf_font", L"Courier New", 0));
    EXPECT_EQ(current(L"phf_font"), L"Courier New");
    // The layout is not available while the host's page-number switch is off.
    EXPECT_FALSE(capsDB->setItemCurrentValue(L"phf_pagenumber_format", L"hyphen", 0));
    // An entry-backed setting takes the selected entry's value when it is resolved.
    capsDB->setItemCurrentValue(L"pwmk_color", L"red", 0);
    EXPECT_EQ(current(L"pwmk_color"), L"black");
}

}  // namespace
