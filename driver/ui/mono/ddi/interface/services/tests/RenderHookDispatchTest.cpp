// The sample package's render hook reached as the graphics module reaches it: the broadcast
// dispatcher over the package's own hookmodules.json and a plug-in repository holding the
// maker's renderhook.dll.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "common/include/RenderHookRecords.h"
#include "driver/ui/mono/ddi/interface/services/HookDispatcher.h"
#include "driver/ui/mono/ddi/interface/services/tests/HookFixture.h"

using services_test::HookFixture;
using services_test::kDriverFolder;

namespace {

// Global because collect is a plain function with no link to the fixture. It outlives a test, so
// SetUp clears it.
std::vector<std::string> g_texts;

// Builds the string from the given length and so needs no final NUL. Each call adds one entry,
// which lets the test see how the text was split into writes.
BOOL collect(void*, const char* text, ULONG length) {
    g_texts.emplace_back(text, length);
    return TRUE;
}

// Uses the sample package's own module list instead of one written by the test, with the real
// render hook in the repository.
class RenderHookDispatchTest : public HookFixture {
  protected:
    void SetUp() override {
        HookFixture::SetUp();
        g_texts.clear();
        // No entry is replaced here, unlike in writeList, so the list is the one shipped in the
        // sample data.
        ASSERT_TRUE(testsupport::SampleDriverData().write(kDriverFolder + L"QIVSDRV.cfz"));
        testsupport::ZipBuilder zip;
        // The name in the archive must equal the file name in the package's list, or the manager
        // skips the module.
        zip.file("renderhook.dll",
                 platform::testing::readFile(std::string(QIVS_MAKER_MODULES) + "/renderhook.dll"),
                 testsupport::ZipMethod::Stored);
        ASSERT_TRUE(zip.write(platform::hostPath(kDriverFolder + L"plugins.dlz")));
        manager_ = makeManager();
        ASSERT_NE(manager_, nullptr);
        broadcast_.reset(HookDispatcher::createBroadcastHook(manager_.get()));
    }
    void TearDown() override {
        // Taken down in reverse order: the dispatcher works on the manager, and the manager on the
        // base fixture's printer and module.
        broadcast_.reset();
        manager_.reset();
        HookFixture::TearDown();
    }
    std::unique_ptr<HookModuleManager> manager_;
    std::unique_ptr<BroadcastHookIF> broadcast_;
};

TEST_F(RenderHookDispatchTest, PackageRenderHookWritesJobAndPageText) {
    // Makes sure the hook was found before any event is sent; without a render module the later
    // comparison would only show missing text.
    ASSERT_EQ(manager_->modulesForRender().size(), 1u);
    // The ticket the hook turns into text: copies 2 becomes COPIES = 2, dmCollate 1 becomes
    // COLLATE = SORT, and a4 becomes PAPER = A4.
    RenderEvent_S event{nullptr, nullptr, nullptr, nullptr,
                        "{ \"dmCollate\":\"1\", \"copies\":\"2\", \"documentsize\":\"a4\" }"};
    RenderTextWriter_S writer{&collect};
    int pdev = 0;
    // The job starts before the page, as in printing, and the order of the collected texts depends
    // on it.
    EXPECT_TRUE(broadcast_->event202(kRenderEventStartJob, &event, &pdev, &writer, nullptr));
    EXPECT_TRUE(broadcast_->event202(kRenderEventStartPage, &event, &pdev, &writer, nullptr));
    // Exactly two entries: the three job lines arrive in one write, the page line in another. Line
    // ends are CR LF.
    EXPECT_EQ(g_texts,
              (std::vector<std::string>{
                  "@PJL SET COPIES = 2\r\n@PJL SET COLLATE = SORT\r\n@PJL SET PAPER = A4\r\n",
                  "@PJL SET APLPAGESIZE = A4\r\n",
              }));
}

}  // namespace
