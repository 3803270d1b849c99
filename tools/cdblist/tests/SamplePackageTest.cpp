// The installed sample package's plug-in repository carries the hook plug-in as built.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/ZipArchive.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"
#include "tools/sampleprinter/BuiltPackage.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace {

TEST(SamplePackage, ThePluginRepositoryHoldsTheHookPluginThatActivates) {
    ASSERT_TRUE(sampleprinter::installSamplePackage(sampleprinter::recordingPackageFiles(),
                                                    L"Office 4536"));
    const std::wstring folder = sampleprinter::installedModulePath();
    const std::wstring repository = folder.substr(0, folder.rfind(L'\\') + 1) + L"plugins.dlz";
    std::unique_ptr<ZipArchive> zip(ZipArchive::open(repository));
    ASSERT_NE(zip, nullptr);
    std::vector<unsigned char> module;
    ASSERT_TRUE(zip->read(L"scripthook.dll", module));
    EXPECT_EQ(std::string(module.begin(), module.end()),
              platform::testing::readFile(QIVS_SCRIPTHOOK_MODULE));
    platform::testing::writeFile(platform::hostPath(L"C:\\scripthook.dll"),
                                 std::string(module.begin(), module.end()));
    HMODULE loaded = LoadLibraryW(L"C:\\scripthook.dll");
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(GetProcAddress(loaded, "ActivateHook"), nullptr);
    FreeLibrary(loaded);
}

}  // namespace
