// The sample driver installed from the media the build lays out into a fresh stand-in machine,
// as the installer application does, with nothing else on the machine: the driver and its
// files, a printer of the model that prints a page, a second installation, an upgrade over
// printers that use the driver, and a file copy that fails.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <icm.h>
#include <windows.h>
#include <winspool.h>

#include "installer/catalogue/QCDIError.h"
#include "installer/support/Environment.h"
#include "installer/support/tests/InstallerTestSupport.h"
#include "installer/support/tests/SpoolerTestSupport.h"
#include "tools/qivsinstall/InstallRoad.h"
#include "tools/qivsprint/JobSummary.h"
#include "tools/qivsprint/PrintCommand.h"
#include "tools/sampleprinter/BuiltPackage.h"

namespace qivsinstall {
namespace {

using namespace installertest;

constexpr char kDriverFolder[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr char kColourFolder[] = "C:\\Windows\\System32\\spool\\drivers\\color";
constexpr char kLog[] = "C:\\qivsinstall.log";

std::string hostFile(const std::string& path) {
    return platform::testing::readFile(path);
}

// The names of the built x64 media's files.
std::vector<std::string> mediaFiles() {
    std::vector<std::string> names;
    const std::string host = std::string(QIVS_SAMPLE_MEDIA_DIR) + "/x64";
    DIR* dir = opendir(host.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    if (dir)
        closedir(dir);
    return names;
}

std::string mediaFile(const std::string& name) {
    return hostFile(std::string(QIVS_SAMPLE_MEDIA_DIR) + "/x64/" + name);
}

// The built media copied onto the machine as they are, and their setup options.
void layBuiltMedia(const char* folder) {
    const std::vector<std::string> names = mediaFiles();
    ASSERT_FALSE(names.empty()) << QIVS_SAMPLE_MEDIA_DIR;
    for (const std::string& name : names)
        writeMachineFile((std::string(folder) + "\\" + name).c_str(), mediaFile(name));
    writeMachineFile("C:\\Setup\\ZQISETUP.INI",
                     hostFile(std::string(QIVS_SAMPLE_MEDIA_DIR) + "/ZQISETUP.INI"));
}

std::string printerDriverOf(const char* printer) {
    return printerField(printer, &PRINTER_INFO_2A::pDriverName);
}

bool setPrintProcessor(const char* printer, const char* processor) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(printer), &h, &defaults))
        return false;
    BYTE buffer[4096];
    DWORD needed = 0;
    bool set = false;
    if (GetPrinterA(h, 2, buffer, sizeof buffer, &needed)) {
        reinterpret_cast<PRINTER_INFO_2A*>(buffer)->pPrintProcessor = const_cast<LPSTR>(processor);
        set = SetPrinterA(h, 2, buffer, 0) != FALSE;
    }
    ClosePrinter(h);
    return set;
}

class InstallRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        layBuiltMedia("C:\\Media\\x64");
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
    char dependents[4096] = {};
    DWORD size = sizeof dependents - 2;
    RegQueryValueExA(key, "Dependent Files", nullptr, nullptr, reinterpret_cast<BYTE*>(dependents),
                     &size);
    RegCloseKey(key);
    // The spooler keeps them as full paths in its driver folder.
    std::vector<std::string> dependentFiles;
    for (const char* n = dependents; *n; n += std::strlen(n) + 1)
        dependentFiles.emplace_back(std::strrchr(n, '\\') ? std::strrchr(n, '\\') + 1 : n);
    auto depends = [&](const char* name) {
        return std::find(dependentFiles.begin(), dependentFiles.end(), name) !=
               dependentFiles.end();
    };
    EXPECT_TRUE(depends("QIVSDRV.cfz") && depends("qjcode64.dll") && depends("tonvexui.rcf"))
        << ::testing::PrintToString(dependentFiles);
    EXPECT_FALSE(depends("qivslm.dll") || depends("qdrvlg64.dll") || depends("qivs4536.icm"))
        << "the system and colour folders' files are not the driver's own";
    // The compressed driver file is expanded into the driver folder, where the record's bare
    // names point; every other file goes as it is to the folder its copy list names.
    EXPECT_EQ(readMachineFile((std::string(kDriverFolder) + "\\QIVSGR.DLL").c_str()),
              hostFile(QIVS_QIVSGR_MODULE));
    for (const std::string& name : mediaFiles()) {
        if (name == "QIVSGR.DL_" || name == "QIVS4536.INF" || name == "qivslay.inf" ||
            name == "DRVINST.DSC")
            continue;
        const bool system = name == "qivslm.dll" || name == "qdrvlg64.dll";
        const std::string folder = system                   ? "C:\\Windows\\System32"
                                   : name == "qivs4536.icm" ? kColourFolder
                                                            : kDriverFolder;
        EXPECT_EQ(readMachineFile((folder + "\\" + name).c_str()), mediaFile(name)) << name;
        EXPECT_FALSE(machineFileExists((folder + "\\" + name + ".qivsnew").c_str())) << name;
    }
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
    // Newer media whose graphics settings are there but whose interface settings are gone.
    writeMachineFile("C:\\Media\\x64\\qivscl.ini",
                     "[gr_scope]\r\nGraphicsCore_DllName=new.dll\r\n");
    ASSERT_TRUE(DeleteFileA("C:\\Media\\x64\\tonvexcl.ini"));
    const InstallResult failed = installFromMedia(options);
    EXPECT_EQ(failed.step, RoadStep::kCopy) << failed.message;
    EXPECT_EQ(failed.code, QCDIERR_ADDDRIVERERR);
    EXPECT_EQ(readMachineFile(driverFile.c_str()), installed);
    EXPECT_TRUE(machineFileExists((std::string(kDriverFolder) + "\\tonvexcl.ini").c_str()));
    EXPECT_FALSE(machineFileExists((driverFile + ".qivsnew").c_str()));
    EXPECT_FALSE(machineFileExists((std::string(kDriverFolder) + "\\QIVSGR.DLL.qivsnew").c_str()));
    EXPECT_EQ(printerDriverOf("Office 4536"), "QIVS 4536 PCL");
}

// A media INF whose colour folder line would leave the system's folders: the INF is refused
// before anything is copied, and no file goes to the driver folder in its place.
TEST_F(InstallRoadTest, AnInfWithARefusedDestinationLineInstallsNothing) {
    std::string inf = readMachineFile("C:\\Media\\x64\\QIVS4536.INF");
    const std::string line = "QIVS_COLOR=66003";
    const size_t at = inf.find(line);
    ASSERT_NE(at, std::string::npos);
    inf.replace(at, line.size(), "QIVS_COLOR=-1,C:\\evil");
    writeMachineFile("C:\\Media\\x64\\QIVS4536.INF", inf);
    const InstallResult result = installFromMedia(options);
    EXPECT_EQ(result.step, RoadStep::kCatalogue) << result.message;
    EXPECT_EQ(result.code, QCDIERR_READINFERR);
    EXPECT_FALSE(machineFileExists("C:\\evil\\qivs4536.icm"));
    for (const char* name : {"qivs4536.icm", "qivslm.dll", "tonvexui.dll", "QIVSGR.DLL"})
        EXPECT_FALSE(machineFileExists((std::string(kDriverFolder) + "\\" + name).c_str())) << name;
    EXPECT_EQ(printerDriverOf("Office 4536"), "<none>");
}

// A file missing from the x64 media is looked for in the folders of nearly the same name, the
// x86 media's among them: a data file may come from there, a module may not.
TEST_F(InstallRoadTest, AMissingModuleIsNotTakenFromTheOtherPlatformsFolder) {
    writeMachineFile("C:\\Media\\x86\\tonvexcd.dll", "the x86 build");
    ASSERT_TRUE(DeleteFileA("C:\\Media\\x64\\tonvexcd.dll"));
    const InstallResult missing = installFromMedia(options);
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(machineFileExists((std::string(kDriverFolder) + "\\tonvexcd.dll").c_str()));
    EXPECT_EQ(printerDriverOf("Office 4536"), "<none>");

    writeMachineFile("C:\\Media\\x64\\tonvexcd.dll", mediaFile("tonvexcd.dll"));
    writeMachineFile("C:\\Media\\x86\\tonvexcd.psz", "the x86 models");
    ASSERT_TRUE(DeleteFileA("C:\\Media\\x64\\tonvexcd.psz"));
    const InstallResult installed = installFromMedia(options);
    ASSERT_TRUE(installed.ok()) << installed.message;
    EXPECT_EQ(readMachineFile((std::string(kDriverFolder) + "\\tonvexcd.psz").c_str()),
              "the x86 models");
}

// The printer of the first installation has come to use another print processor and a colour
// profile the driver does not give; the upgrade renews it.
TEST_F(InstallRoadTest, AnUpgradeKeepsThePrintersWithTheCandidatesProcessorAndExactlyItsProfiles) {
    ASSERT_TRUE(installFromMedia(options).ok());
    writeMachineFile("C:\\Windows\\System32\\spool\\prtprocs\\x64\\qivspp.dll", "processor");
    ASSERT_TRUE(AddPrintProcessorA(nullptr, nullptr, const_cast<LPSTR>("qivspp.dll"),
                                   const_cast<LPSTR>("QIVSPP")));
    ASSERT_TRUE(setPrintProcessor("Office 4536", "QIVSPP"));
    writeMachineFile((std::string(kColourFolder) + "\\other.icm").c_str(), "profile");
    ASSERT_TRUE(InstallColorProfileA(nullptr, "other.icm"));
    ASSERT_TRUE(AssociateColorProfileWithDeviceA(nullptr, "other.icm", "Office 4536"));

    options.printerName = "Second 4536";
    const InstallResult upgrade = installFromMedia(options);
    ASSERT_TRUE(upgrade.ok()) << upgrade.message;
    EXPECT_EQ(printerDriverOf("Office 4536"), "QIVS 4536 PCL");
    EXPECT_EQ(printProcessorOf("Office 4536"), "winprint");
    EXPECT_EQ(associated("Office 4536"), std::vector<std::string>{"qivs4536.icm"});
    EXPECT_EQ(printerDriverOf("Second 4536"), "QIVS 4536 PCL");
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
    writeMachineFile("C:\\Media\\x64\\qivscl.ini",
                     "[gr_scope]\r\nGraphicsCore_DllName=new.dll\r\n");
    options.printerName = "Second 4536";
    const InstallResult result = installFromMedia(options);
    EXPECT_EQ(result.step, RoadStep::kNeedRestart) << result.message;
    EXPECT_EQ(readMachineFile(driverFile.c_str()), installed);
    EXPECT_EQ(printerDriverOf("Second 4536"), "<none>");
    EXPECT_EQ(log().find("StopService"), std::string::npos) << "the spooler was left running";
}

TEST_F(InstallRoadTest, ADifferentModelIsChosenByName) {
    options.model = "No Such Model";
    const InstallResult result = installFromMedia(options);
    EXPECT_EQ(result.step, RoadStep::kNoModel);
    EXPECT_EQ(printerDriverOf("Office 4536"), "<none>");
}

// Everything the driver prints with comes from the media: its modules, data and settings.
TEST_F(InstallRoadTest, APrinterAddedWithTheInstalledDriverPrintsAPage) {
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
