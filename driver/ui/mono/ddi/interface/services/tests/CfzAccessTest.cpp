/*
 * Tests CfzAccess against a sample archive placed in the driver folder: reading and listing
 * entries, refusing empty names and writes, and answering with nothing when no archive can be
 * determined. Each test starts from the fixture's installed module, settings file and archive, and
 * varies one of these or arms a fault.
 */
#include "driver/ui/mono/ddi/interface/services/CfzAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/ddi/interface/services/tests/DriverFolder.h"
#include "platform/testing/Faults.h"

using services_test::installHost;
using services_test::kDriverFolder;
using services_test::writeText;

namespace {

using Bytes = std::vector<unsigned char>;

// Sets up the chain the tests depend on: a host module, the settings file beside it, and the
// archive under the name those settings give. TearDown releases the module that SetUp obtained.
class CfzAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = installHost(L"tonvexui.dll");
        writeText(kDriverFolder + L"tonvexcl.ini",
                  "[common_scope]\r\nArchive_FileName=QIVSDRV.cfz\r\n");
        ASSERT_TRUE(data_.write(kDriverFolder + L"QIVSDRV.cfz"));
    }
    void TearDown() override { FreeLibrary(module_); }

    std::unique_ptr<CfzAccess> make(HMODULE module) {
        return std::unique_ptr<CfzAccess>(CfzAccess::create(module, nullptr));
    }

    HMODULE module_ = nullptr;
    testsupport::SampleDriverData data_;
};

}  // namespace

TEST_F(CfzAccessTest, ReadsTheArchiveTheSettingsName) {
    auto access = make(module_);
    ASSERT_NE(access, nullptr);
    const std::string entry = "metadata/config/hookmodules.json";
    Bytes bytes;
    ASSERT_TRUE(access->read(L"metadata/config/hookmodules.json", bytes));
    // The bytes are compared with the sample data's own copy of the entry, so a truncated or
    // altered read fails.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data_.entry(entry));
    const auto names = access->list(L"metadata/config/");
    EXPECT_NE(std::find(names.begin(), names.end(), L"metadata/config/hookmodules.json"),
              names.end());
    EXPECT_NE(access->getFileTime(L"").year, 0);
}

TEST_F(CfzAccessTest, EmptyNamesAndWritesFailWithoutTouchingTheArchive) {
    auto access = make(module_);
    // Armed as a probe: a fired count of 0 shows that the empty name was refused before any file
    // was opened.
    platform::faults::arm("CreateFileW", platform::faults::Fault{});
    Bytes bytes{1, 2};
    EXPECT_FALSE(access->read(L"", bytes));
    EXPECT_EQ(platform::faults::firedCount("CreateFileW"), 0u);
    // A refused read must leave the caller's buffer as it was.
    EXPECT_EQ(bytes, (Bytes{1, 2}));
    platform::faults::disarmAll();
    // A plain entry, an empty name and empty data are all refused.
    EXPECT_FALSE(access->write(L"metadata/x.json", Bytes{1}));
    EXPECT_FALSE(access->write(L"", Bytes{1}));
    EXPECT_FALSE(access->write(L"metadata/x.json", Bytes{}));
}

TEST_F(CfzAccessTest, WithoutAModuleOrArchiveNothingIsFound) {
    // A null module still yields an object; its calls then find nothing.
    auto none = make(nullptr);
    ASSERT_NE(none, nullptr);
    Bytes bytes;
    EXPECT_TRUE(none->list(L"").empty());
    EXPECT_FALSE(none->read(L"metadata/config/hookmodules.json", bytes));
    // The time not found is year 0, which format pads with spaces to four places.
    EXPECT_EQ(DateTime::format(none->getFileTime(L"")), L"   0-01-01 00:00:00");

    // The archive still lies in the folder, but the settings no longer name it, so it must not be
    // found.
    writeText(kDriverFolder + L"tonvexcl.ini", "[common_scope]\r\n");
    auto unnamed = make(module_);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(unnamed->list(L"").empty());
    EXPECT_FALSE(unnamed->read(L"metadata/config/hookmodules.json", bytes));
    EXPECT_EQ(unnamed->getFileTime(L"x").year, 0);
}
