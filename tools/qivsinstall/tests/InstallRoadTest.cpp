// The sample driver installed from the media the build lays out into a fresh stand-in machine,
// as the installer application does: the driver and its files, a printer of the model that
// prints a page, a second installation, and a file copy that fails.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

#include <windows.h>
#include <winspool.h>

#include "installer/catalogue/QCDIError.h"
#include "installer/support/Environment.h"
#include "installer/support/tests/InstallerTestSupport.h"
#include "platform/testing/MakerLibraries.h"
#include "tools/qivsinstall/InstallRoad.h"
#include "tools/qivsprint/JobSummary.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"

namespace qivsinstall {
namespace {

using namespace installertest;

constexpr char kDriverFolder[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr char kLog[] = "C:\\qivsinstall.log";

std::string hostFile(const std::string& path) {
    return platform::testing::readFile(path);
}

// The built media copied onto the machine as they are, and the package's setup options.
void layBuiltMedia(const char* folder) {
    const std::string host = std::string(QIVS_SAMPLE_MEDIA_DIR) + "/x64";
    DIR* dir = opendir(host.c_str());
    ASSERT_NE(dir, nullptr) << host;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::string(entry->d_name) == "media.stamp")
            continue;
        writeMachineFile((std::string(folder) + "\\" + entry->d_name).c_str(),
                         hostFile(host + "/" + entry->d_name));
    }
    closedir(dir);
    writeMachineFile("C:\\Setup\\ZQISETUP.INI",
                     hostFile(std::string(QIVS_TESTDATA_DIR) + "/sample/installer/ZQISETUP.INI"));
}

std::string printerDriverOf(const char* printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(printer), &h, nullptr))
        return "<no printer>";
    BYTE buffer[4096];
    DWORD needed = 0;
    std::string driver = "<unread>";
    if (GetPrinterA(h, 2, buffer, sizeof buffer, &needed))
        driver = reinterpret_cast<PRINTER_INFO_2A*>(buffer)->pDriverName;
    ClosePrinter(h);
    return driver;
}

class InstallRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A user's machine has its temporary folder, where the catalogue expands the driver
        // file to read its version.
        layBuiltMedia("C:\\Media\\x64");
        // The media copy no language monitor: the maker's is on the machine already.
        options.setupIni = "C:\\Setup\\ZQISETUP.INI";
        options.mediaFolder = "C:\\Media";
        options.printerName = "Office 4536";
        options.logFile = kLog;
    }
    void TearDown() override { CEnvironment::OsKindFlags = 0; }
    static std::string log() { return readMachineFile(kLog); }

    InstallOptions options;
};

TEST_F(InstallRoadTest, TheSampleDriverInstallsIntoAFreshMachineWithAPrinterOfItsModel) {
    const InstallResult result = installFromMedia(options);
    ASSERT_TRUE(result.ok()) << result.message << " code " << result.code;
    EXPECT_EQ(printerDriverOf("Office 4536"), "QIVS 4536 PCL");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows "
                            "x64\\Drivers\\Version-3\\QIVS 4536 PCL",
                            0, KEY_READ, &key),
              ERROR_SUCCESS)
        << "a version-3 driver, as its file's version resource tells";
    RegCloseKey(key);
    // The compressed driver file is expanded into the driver folder, where the record's bare
    // names point; the plain ones are copied as they are.
    EXPECT_EQ(readMachineFile((std::string(kDriverFolder) + "\\QIVSGR.DLL").c_str()),
              hostFile(QIVS_QIVSGR_MODULE));
    EXPECT_EQ(readMachineFile((std::string(kDriverFolder) + "\\qivscl.ini").c_str()),
              readMachineFile("C:\\Media\\x64\\qivscl.ini"));
    EXPECT_FALSE(machineFileExists((std::string(kDriverFolder) + "\\QIVSGR.DLL.qivsnew").c_str()));
    EXPECT_NE(log().find("AddPrinterDriverEx Success"), std::string::npos);
    EXPECT_NE(log().find("qivsinstall done printer=[Office 4536]"), std::string::npos);
}

TEST_F(InstallRoadTest, InstallingTwiceSucceedsWithTheAlreadyInstalledAnswer) {
    ASSERT_TRUE(installFromMedia(options).ok());
    const InstallResult again = installFromMedia(options);
    ASSERT_TRUE(again.ok()) << again.message;
    EXPECT_EQ(again.code, QCDIERR_SUCCESS);
    // The monitor answers that it is there already; the driver is added again.
    EXPECT_EQ(again.lastError, static_cast<DWORD>(ERROR_PRINT_MONITOR_ALREADY_INSTALLED));
    EXPECT_EQ(printerDriverOf("Office 4536"), "QIVS 4536 PCL");
}

TEST_F(InstallRoadTest, AFailedFileCopyLeavesTheInstalledDriverAsItWas) {
    ASSERT_TRUE(installFromMedia(options).ok());
    const std::string driverFile = std::string(kDriverFolder) + "\\qivscl.ini";
    const std::string installed = readMachineFile(driverFile.c_str());
    // Newer media whose colour settings are there but whose interface settings are gone.
    writeMachineFile("C:\\Media\\x64\\qivscl.ini", "[Color]\r\nMode=Newer\r\n");
    ASSERT_TRUE(DeleteFileA("C:\\Media\\x64\\tonvexcl.ini"));
    const InstallResult failed = installFromMedia(options);
    EXPECT_EQ(failed.step, RoadStep::kCopy) << failed.message;
    EXPECT_EQ(failed.code, QCDIERR_ADDDRIVERERR);
    EXPECT_EQ(readMachineFile(driverFile.c_str()), installed);
    EXPECT_FALSE(machineFileExists((driverFile + ".qivsnew").c_str()));
    EXPECT_FALSE(machineFileExists((std::string(kDriverFolder) + "\\QIVSGR.DLL.qivsnew").c_str()));
    EXPECT_EQ(printerDriverOf("Office 4536"), "QIVS 4536 PCL");
}

TEST_F(InstallRoadTest, AnUpgradeWaitingForARestartInstallsNothing) {
    ASSERT_TRUE(installFromMedia(options).ok());
    const std::string driverFile = std::string(kDriverFolder) + "\\qivscl.ini";
    const std::string installed = readMachineFile(driverFile.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SYSTEM\\CurrentControlSet\\Control\\Print\\PendingUpgrades\\"
                              "Version-3\\QIVS 4536 PCL",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    writeMachineFile("C:\\Media\\x64\\qivscl.ini", "[Color]\r\nMode=Newer\r\n");
    options.printerName = "Second 4536";
    const InstallResult result = installFromMedia(options);
    EXPECT_EQ(result.step, RoadStep::kNeedRestart) << result.message;
    EXPECT_EQ(readMachineFile(driverFile.c_str()), installed);
    EXPECT_EQ(printerDriverOf("Second 4536"), "<no printer>");
    EXPECT_EQ(log().find("StopService"), std::string::npos) << "the spooler was left running";
}

TEST_F(InstallRoadTest, ADifferentModelIsChosenByName) {
    options.model = "No Such Model";
    const InstallResult result = installFromMedia(options);
    EXPECT_EQ(result.step, RoadStep::kNoModel);
    EXPECT_EQ(printerDriverOf("Office 4536"), "<no printer>");
}

// The package's data and plug-ins come from its own installation; the driver and the printer
// that prints come from the media.
TEST_F(InstallRoadTest, APrinterAddedWithTheInstalledDriverPrintsAPage) {
    const sampleprinter::PackageFiles files = sampleprinter::builtPackageFiles();
    ASSERT_TRUE(sampleprinter::installSamplePackage(files, L"Package 4536")) << GetLastError();
    // The media carry the package's own settings files in place of their placeholders.
    for (const char* name : {"qivscl.ini", "tonvexcl.ini"})
        writeMachineFile((std::string("C:\\Media\\x64\\") + name).c_str(),
                         readMachineFile((std::string(kDriverFolder) + "\\" + name).c_str()));
    options.printerName = "Media 4536";
    options.portName = "C:\\QIVS 4536.prn";
    const InstallResult result = installFromMedia(options);
    ASSERT_TRUE(result.ok()) << result.message;
    qivsprint::Document page;
    const qivsprint::PrintResult printed =
        qivsprint::printDocument(L"Media 4536", {}, page, true, sampleprinter::kSamplePortFile);
    ASSERT_TRUE(printed.printed) << printed.error;
    const qivsprint::JobSummary job = qivsprint::JobSummary::of(printed.stream);
    ASSERT_TRUE(job.readWhole()) << job.error;
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_GT(job.bands, 0);
}

}  // namespace
}  // namespace qivsinstall
