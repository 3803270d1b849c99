/*
 * Loads modules by path and checks the handle obtained. A failure shows as a null pointer from
 * load(), or as false from open() with the handle still null. A loaded module belongs to its
 * object and is unloaded when that is destroyed.
 */
#include "common/foundation/DllFile.h"

#include <gtest/gtest.h>

#include "platform/testing/Machine.h"
#include "platform/testing/SystemModules.h"
#include "platform/testing/TempRoot.h"

namespace {

TEST(DllFileTest, MissingOrEmptyPathGivesNull) {
    EXPECT_EQ(DllFile::load(L""), nullptr);
    EXPECT_EQ(DllFile::load(L"C:\\nowhere\\missing.dll"), nullptr);
    DllFile file;
    EXPECT_FALSE(file.open(L"C:\\missing.dll"));
    EXPECT_EQ(file.getHandle(), nullptr);
}

TEST(DllFileTest, LoadsASystemLibraryByFullPath) {
    auto file = DllFile::load(platform::systemDirectory() + L"\\wtsapi32.dll");
    ASSERT_NE(file, nullptr);
    // Finding an export shows that the handle is that of the mapped library, not merely non-null.
    EXPECT_NE(GetProcAddress(file->getHandle(), "WTSFreeMemory"), nullptr);
}

#ifdef QIVS_MODULE_FIXTURES
TEST(DllFileTest, DestroyingTheObjectUnloadsTheModule) {
    platform::testing::writeFile(
        platform::hostPath(L"C:\\drv\\recorder.dll"),
        platform::testing::readFile(std::string(QIVS_MODULE_FIXTURES) + "/recorder.dll"));
    auto file = DllFile::load(L"C:\\drv\\recorder.dll");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(GetProcAddress(file->getHandle(), "fixtureAnswer"), nullptr);
    // Must come before the log is read, since the detach entry appears only once the module is
    // unloaded.
    file.reset();
    std::string log = platform::testing::readFile(platform::hostPath(L"C:\\dllmain.log"));
    EXPECT_NE(log.find("recorder attach"), std::string::npos);
    EXPECT_NE(log.find("recorder detach"), std::string::npos) << log;
}
#endif

}  // namespace
