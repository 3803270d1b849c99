// The installed sample package: its plug-in repository carries the hook plug-in as built, and
// its settings name the printer picture's archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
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
    // Despite its name, folder holds the module's full path. Cutting after the last backslash
    // keeps the separator, so C:\x\caps.dll gives C:\x\plugins.dlz.
    const std::wstring repository = folder.substr(0, folder.rfind(L'\\') + 1) + L"plugins.dlz";
    std::unique_ptr<ZipArchive> zip(ZipArchive::open(repository));
    ASSERT_NE(zip, nullptr);
    std::vector<unsigned char> module;
    ASSERT_TRUE(zip->read(L"scripthook.dll", module));
    // Building the string from the iterator range compares the whole module, zero bytes included;
    // a conversion from a C string would stop at the first zero.
    EXPECT_EQ(std::string(module.begin(), module.end()),
              platform::testing::readFile(QIVS_SCRIPTHOOK_MODULE));
    // The file is written through its host path and loaded through its Windows path; both must
    // name the same file for the load to work.
    platform::testing::writeFile(platform::hostPath(L"C:\\scripthook.dll"),
                                 std::string(module.begin(), module.end()));
    HMODULE loaded = LoadLibraryW(L"C:\\scripthook.dll");
    ASSERT_NE(loaded, nullptr);
    // Looks the export up without calling it, so the test shows that the extracted module loads
    // and offers its entry point.
    EXPECT_NE(GetProcAddress(loaded, "ActivateHook"), nullptr);
    FreeLibrary(loaded);
}

TEST(SamplePackage, TheSettingsNameThePrinterPictureArchiveOfTheSampleModel) {
    ASSERT_TRUE(sampleprinter::installSamplePackage(sampleprinter::recordingPackageFiles(),
                                                    L"Office 4536"));
    const std::wstring settings = sampleprinter::driverFolder() + L"tonvexcl.ini";
    wchar_t name[MAX_PATH] = {};
    // The default is empty, so a missing key or file leaves an empty name and the assertion below
    // stops the test before that name is used in a path.
    GetPrivateProfileStringW(L"ui_scope", L"MachineImage_FileName", L"", name, MAX_PATH,
                             settings.c_str());
    ASSERT_STREQ(name, L"QIVS4536.miz");
    // The folder and the file name are joined without a separator, so driverFolder() has to end
    // with one, as for the settings file above.
    std::unique_ptr<LocalStorage> pictures(LocalStorage::create(
        L"QIVS 4536 PCL", L"Office 4536", sampleprinter::driverFolder() + name, {}, L"miz"));
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->getString(L"", L"modelinfo", L".modelinfo[0].modelgroup"), L"qivs4536");
    EXPECT_EQ(pictures->getStringList(L"", L"modelinfo", L".modelinfo[0].modelname"),
              std::vector<std::wstring>{L"QIVS 4536"});
    LocalStorage::Bytes body;
    EXPECT_TRUE(pictures->readFile(body, L"qivs4536/bmpdata", L"qivs4536_body.bmp", 0));
    // The min keeps the range inside a body shorter than two bytes: an empty body gives an empty
    // string, which fails the comparison instead of reading past the end. BM is the signature at
    // the start of a bitmap file.
    EXPECT_EQ(std::string(body.begin(), body.begin() + std::min<size_t>(2, body.size())), "BM");
}

}  // namespace
