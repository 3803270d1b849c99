// Printer and driver events as the stand-in spooler sends them to the installed module: adding
// a printer initialises it, deleting it removes its local storage, installing the driver again
// upgrades its printers and deleting the driver removes the driver's storage.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CriticalSectionLock.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/events/PrinterUserList.h"
#include "driver/ui/mono/ddi/interface/tests/InterfaceMachine.h"
#include "platform/testing/FileSecurity.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

using interface_test::InterfaceMachine;
using interface_test::kDriverName;
using interface_test::kPrinterName;

// Tests name files by their Windows path; hostPath turns that into the place where the file really
// lies on the test host. Some targets, such as a user's folder under a printer's, are not created
// by the test beforehand.
void writeText(const std::wstring& path, const std::string& text) {
    platform::testing::writeFile(platform::hostPath(path), text);
}

// An empty server leaves pServerName null, which makes a local printer; a name such as \\srv marks
// a connection. The casts are there only because PRINTER_INFO_2W has non-const string fields. The
// handle is closed at once, since the tests open the printer again by name.
bool addPrinter(const std::wstring& name, const std::wstring& server = L"") {
    // The driver is installed already: only the printer is added.
    std::wstring port = L"LPT1:";
    PRINTER_INFO_2W info{};
    info.pServerName = server.empty() ? nullptr : const_cast<LPWSTR>(server.c_str());
    info.pPrinterName = const_cast<LPWSTR>(name.c_str());
    info.pPortName = port.data();
    info.pDriverName = const_cast<LPWSTR>(kDriverName.c_str());
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!handle)
        return false;
    ClosePrinter(handle);
    return true;
}

bool deletePrinter(const std::wstring& name) {
    // Deleting needs administrative access to the printer. With null defaults the handle would be
    // opened with lesser rights, so the access is asked for explicitly.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &handle, &defaults))
        return false;
    const BOOL deleted = DeletePrinter(handle);
    ClosePrinter(handle);
    return deleted != FALSE;
}

// The machine of the base class already has the driver installed and kPrinterName added, so a test
// starts after one full initialisation. The helpers here look at its traces: the directory name in
// the printer's registry data, and the folders built from that name.
class PrinterEventTest : public InterfaceMachine {
  protected:
    // The caller owns the handle. It may be null, which directoryOf answers with an empty name;
    // setDirectory does not check, so the printer it is given must exist.
    std::unique_ptr<PrinterHandle> open(const std::wstring& name) {
        return std::unique_ptr<PrinterHandle>(
            PrinterHandle::createByName(name.c_str(), 1, nullptr));
    }
    // An empty answer means that there is no such printer or that it has no folder name. Joined
    // into a path, an empty name gives the driver's own folder, as driverFolderOfStorage shows, so
    // a test must not take it for a printer's folder.
    std::wstring directoryOf(const std::wstring& name) {
        auto printer = open(name);
        return printer ? getPrinterDirectoryName(printer.get(), &lock_) : L"";
    }
    // Overwrites the name given at initialisation, so it has to come after addPrinter. A failed
    // assertion ends only this helper: the test itself goes on, already marked as failed.
    void setDirectory(const std::wstring& name, const std::wstring& directory) {
        auto printer = open(name);
        RegistryAccess registry(printer.get(), &lock_, L"PrinterDriverData");
        ASSERT_TRUE(registry.setString(L"PrinterDirectoryName", directory, L"common_scope"));
    }
    // The path ends with a separator, so callers append a file or folder name directly.
    static std::wstring driverFolderOfStorage() {
        return LocalStorage::makeFolderPath(kDriverName, L"", true);
    }
    static bool isFolder(const std::wstring& path) { return StorageFileAccess::isDirectory(path); }
    // The job-code translator the device settings are stored through, as the package installs it.
    void installTranslator() {
        const char parameter[] = "5146A20C33D1E7094B8E61F0A2C455";
        writeSetting(L"common_scope", L"JobCode_DllName", L"qjcode64.dll");
        // Widens character by character, which is enough for plain ASCII; the one taken off the
        // size leaves out the closing NUL.
        const std::wstring wide(parameter, parameter + sizeof parameter - 1);
        writeSetting(L"common_scope", L"JobCode_TranslationParameter", wide.c_str());
        writeText(driverFolder() + L"qjcode64.dll",
                  platform::testing::readFile(std::string(QIVS_MAKER_MODULES) + "/qjcode64.dll"));
        // The ini file beside the translator repeats the parameter stored in the registry. Both
        // come from the one constant, so they cannot drift apart.
        writeText(driverFolder() + L"qjcode64.ini",
                  std::string("[translator]\r\nParameter=") + parameter + "\r\n");
    }

    // Shared by the registry objects of a test, which take its address. As a member it outlives
    // those locals.
    CriticalSectionLock lock_;
};

TEST_F(PrinterEventTest, AddingAPrinterPreparesTheDriversStorageAndNamesItsFolder) {
    // No printer is added before these checks: the set-up's own printer must already have prepared
    // the storage.
    const std::wstring common = LocalStorage::makeFolderPath(kDriverName, L"_common", true);
    EXPECT_TRUE(isFolder(LocalStorage::makeFolderPath(L"", L"", true)));
    EXPECT_TRUE(isFolder(driverFolderOfStorage()));
    EXPECT_TRUE(isFolder(common));
    EXPECT_TRUE(StorageFileAccess::exists(driverFolderOfStorage() + L"do_not_delete_folders"));
    platform::KeptAccessList list;
    ASSERT_TRUE(platform::keptAccessList(common, list));
    // A protected list takes no entries from the parent folder, so a change of rights further up
    // does not reach the common folder.
    EXPECT_TRUE(list.isProtected);
    const std::wstring first = directoryOf(kPrinterName);
    EXPECT_FALSE(first.empty());
    ASSERT_TRUE(addPrinter(L"Second"));
    EXPECT_FALSE(directoryOf(L"Second").empty());
    // Two printers must not get the same name by default, or deleting one would touch the other's
    // files.
    EXPECT_NE(directoryOf(L"Second"), first);
}

TEST_F(PrinterEventTest, TheSeedFileBesideTheModuleIsWrittenAtInitialisation) {
    // Scope, then value name, then a pair of text and registry type: "5" with REG_DWORD is read
    // back below as the number 5. The file has to be there before the printer is added, because
    // adding is what reads it.
    writeText(driverFolder() + L"tonvexui.irj",
              R"({"common": {"gr_scope": {"Seeded": ["5", "REG_DWORD"]}}})");
    ASSERT_TRUE(addPrinter(L"Seeded printer"));
    auto printer = open(L"Seeded printer");
    RegistryAccess registry(printer.get(), &lock_, L"PrinterDriverData");
    DWORD value = 0;
    EXPECT_TRUE(registry.getDword(L"Seeded", value, L"gr_scope"));
    EXPECT_EQ(value, 5u);
    // Calls the module's exported function directly, so its own answer can be checked without the
    // spooler between.
    auto upgrade = entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
    ASSERT_NE(upgrade, nullptr);
    std::wstring name = L"Seeded printer";
    DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
    EXPECT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
    std::remove(platform::hostPath(driverFolder() + L"tonvexui.irj").c_str());
    EXPECT_FALSE(upgrade(1, reinterpret_cast<LPBYTE>(&info))) << "no seed file, no success";
}

TEST_F(PrinterEventTest, AFirstSetUpStoresTheDeviceSettingsAndAnUpgradeKeepsThem) {
    // The translator and both sample files must be in the driver's folder before the printer is
    // added, since the first set-up uses them to store the device settings.
    installTranslator();
    for (const char* file : {"tonvexui.irj", "tonvexui.rdj"})
        writeText(driverFolder() + StringUtil::utf8ToWide(file),
                  platform::testing::readFile(std::string(QIVS_SAMPLE_MODULE_FILES) + "/" + file));
    ASSERT_TRUE(addPrinter(L"Fresh"));
    auto printer = open(L"Fresh");
    RegistryAccess registry(printer.get(), &lock_, L"PrinterDriverData");
    std::wstring model;
    EXPECT_TRUE(registry.getString(L"PrinterModelName", model, L"common_scope"));
    EXPECT_EQ(model, L"QIVS 4536");
    std::vector<BYTE> settings;
    ASSERT_TRUE(registry.getBinary(L"Device_Settings", settings, L"ui_scope"));
    wchar_t loadDll[64] = {};
    // The default is an empty string, so a missing section or key fails the comparison below
    // instead of passing unnoticed.
    GetPrivateProfileStringW(L"QIVS 4530", L"LoadDll", L"", loadDll, 64,
                             L"C:\\Windows\\system32\\vlmdb.ini");
    EXPECT_STREQ(loadDll, L"tonvexui.dll");
    const std::wstring directory = directoryOf(L"Fresh");

    // Four bytes that a set-up would not produce by itself. If the upgrade wrote the settings
    // anew, they would no longer compare equal.
    const std::vector<BYTE> kept = {1, 2, 3, 4};
    ASSERT_TRUE(registry.setBinary(L"Device_Settings", kept, L"ui_scope"));
    auto upgrade = entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
    std::wstring name = L"Fresh";
    DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
    // The answer is not looked at here; the test is about what the upgrade leaves in the registry.
    upgrade(1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_TRUE(registry.getBinary(L"Device_Settings", settings, L"ui_scope"));
    EXPECT_EQ(settings, kept);
    EXPECT_EQ(directoryOf(L"Fresh"), directory) << "a printer set up before keeps its folder";
}

TEST_F(PrinterEventTest, DeletingAPrinterRemovesItsFolderButNotTheDriversOwn) {
    // Worked out before the deletion, because the directory name is read through the printer and
    // cannot be asked for afterwards.
    const std::wstring folder =
        LocalStorage::makeFolderPath(kDriverName, directoryOf(kPrinterName), true);
    // A file inside a user's subfolder shows that the folder goes with its contents, not only when
    // it is empty.
    writeText(folder + L"someone\\settings.json", "{}");
    ASSERT_TRUE(deletePrinter(kPrinterName));
    EXPECT_FALSE(isFolder(folder));
    EXPECT_TRUE(isFolder(LocalStorage::makeFolderPath(kDriverName, L"_common", true)));
    EXPECT_TRUE(StorageFileAccess::exists(driverFolderOfStorage() + L"do_not_delete_folders"));
}

TEST_F(PrinterEventTest, APrinterSharingItsFolderTakesOnlyItsUsersPart) {
    ASSERT_TRUE(addPrinter(L"P2"));
    ASSERT_TRUE(addPrinter(L"P3"));
    const std::wstring shared = directoryOf(kPrinterName);
    setDirectory(L"P2", shared);
    setDirectory(L"P3", shared);
    const std::wstring folder = LocalStorage::makeFolderPath(kDriverName, shared, true);
    PrinterUserList list(folder);
    // The two lists run in parallel: kPrinterName belongs to anna, P2 to bert, P3 to anna and Gone
    // to carl. No printer called Gone exists, so its entry is stale from the start.
    list.printers = {kPrinterName, L"P2", L"P3", L"Gone"};
    list.users = {L"anna", L"bert", L"anna", L"carl"};
    ASSERT_TRUE(list.save());
    for (const wchar_t* user : {L"anna", L"bert", L"carl"})
        writeText(folder + user + L"\\a.json", "{}");

    // No other entry names bert, so his folder goes with P2. Saving the list also drops Gone,
    // which leaves kPrinterName and P3, both anna's.
    ASSERT_TRUE(deletePrinter(L"P2"));
    EXPECT_FALSE(isFolder(folder + L"bert\\"));
    EXPECT_TRUE(isFolder(folder + L"anna\\"));
    // A new object reads the list from the folder again; the local one still holds what the test
    // put in.
    EXPECT_EQ(PrinterUserList(folder).printers, (std::vector<std::wstring>{kPrinterName, L"P3"}))
        << "a printer that is gone is dropped from the list";

    ASSERT_TRUE(deletePrinter(L"P3"));
    EXPECT_TRUE(isFolder(folder + L"anna\\")) << "another listed printer belongs to anna";
    ASSERT_TRUE(deletePrinter(kPrinterName));
    EXPECT_FALSE(isFolder(folder)) << "the last printer takes the whole folder";
}

// Every user may write the shared user list: a listed name that is not one plain folder name
// removes nothing, and nothing outside the printer's folder is ever removed.
TEST_F(PrinterEventTest, AUserNameThatLeavesThePrinterFolderRemovesNothing) {
    const std::wstring shared = directoryOf(kPrinterName);
    const std::wstring folder = LocalStorage::makeFolderPath(kDriverName, shared, true);
    // Joined to the printer's folder, "a\..\.." leads to the driver's folder and "..\..\victim" to
    // a folder beside it; others are a drive path and a network path. The length 4 keeps the NUL
    // and the x in the sixth name: without it the string would end after two characters and repeat
    // the first case.
    const std::wstring names[] = {L"..",    L"a\\..\\..",  L"..\\..\\victim",
                                  L"C:\\x", L"\\\\srv\\x", std::wstring(L"..\0x", 4),
                                  L"..."};
    // Places the names could lead to: a sibling of the printer's folder, a sibling of the driver's
    // folder, and the drive path from the list.
    const std::wstring outside[] = {driverFolderOfStorage() + L"victim\\",
                                    LocalStorage::makeFolderPath(L"", L"", true) + L"victim\\",
                                    L"C:\\x\\"};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        // The round before has deleted P2, so each round adds it again and then moves it into the
        // shared folder.
        ASSERT_TRUE(addPrinter(L"P2"));
        setDirectory(L"P2", shared);
        PrinterUserList list(folder);
        // kPrinterName stays listed with anna, so the shared folder is still in use after P2 goes
        // and only the second user's entry is at stake.
        list.printers = {kPrinterName, L"P2"};
        list.users = {L"anna", name};
        ASSERT_TRUE(list.save());
        writeText(folder + L"anna\\a.json", "{}");
        for (const std::wstring& victim : outside)
            writeText(victim + L"a.json", "{}");

        ASSERT_TRUE(deletePrinter(L"P2"));
        EXPECT_TRUE(isFolder(folder + L"anna\\"));
        for (const std::wstring& victim : outside)
            EXPECT_TRUE(StorageFileAccess::exists(victim + L"a.json")) << victim;
        EXPECT_TRUE(StorageFileAccess::exists(driverFolderOfStorage() + L"do_not_delete_folders"));
    }
}

TEST_F(PrinterEventTest, APrinterDirectoryNameThatIsNoFolderNameRemovesNothing) {
    const std::wstring victim = driverFolderOfStorage() + L"victim\\";
    // Here the printer's own directory name is the odd one. Seen from the driver's folder, ".."
    // and "a\..\.." both mean the storage root, so following them would take the driver's folder
    // and the victim in it.
    for (const wchar_t* name : {L"..", L"a\\..\\..", L"..\\victim"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        ASSERT_TRUE(addPrinter(L"P2"));
        setDirectory(L"P2", name);
        writeText(victim + L"a.json", "{}");
        ASSERT_TRUE(deletePrinter(L"P2"));
        EXPECT_TRUE(StorageFileAccess::exists(victim + L"a.json"));
        EXPECT_TRUE(StorageFileAccess::exists(driverFolderOfStorage() + L"do_not_delete_folders"));
    }
}

TEST_F(PrinterEventTest, DeletingAConnectionRemovesOnlyTheCurrentUsersFolder) {
    ASSERT_TRUE(addPrinter(L"\\\\srv\\Shared", L"\\\\srv"));
    const std::wstring directory = directoryOf(kPrinterName);
    // Gives the connection the local printer's directory name, so both refer to one folder and
    // only the kind of printer decides what is removed.
    setDirectory(L"\\\\srv\\Shared", directory);
    // With false as the last argument the path is the current user's folder for that name; with
    // true it is the printer's folder, which holds the users' folders.
    const std::wstring mine = LocalStorage::makeFolderPath(kDriverName, directory, false);
    const std::wstring folder = LocalStorage::makeFolderPath(kDriverName, directory, true);
    writeText(mine + L"a.json", "{}");
    writeText(folder + L"other\\a.json", "{}");
    ASSERT_TRUE(deletePrinter(L"\\\\srv\\Shared"));
    EXPECT_FALSE(isFolder(mine));
    EXPECT_TRUE(isFolder(folder + L"other\\"));
}

TEST_F(PrinterEventTest, DeletingTheDriverRemovesItsStorageAndTheCompanionCopy) {
    const std::wstring systemCopy = SystemUtil::getSystemDirectory() + L"\\tonvexcg.dll";
    writeText(systemCopy, "companion");
    // The driver can only be deleted once no printer uses it, so its one printer goes first.
    ASSERT_TRUE(deletePrinter(kPrinterName));
    std::wstring name = kDriverName;
    EXPECT_TRUE(DeletePrinterDriverW(nullptr, nullptr, name.data()));
    EXPECT_FALSE(isFolder(driverFolderOfStorage()));
    EXPECT_FALSE(StorageFileAccess::exists(systemCopy));
}

TEST_F(PrinterEventTest, ADriverInUseIsNotDeleted) {
    std::wstring name = kDriverName;
    EXPECT_FALSE(DeletePrinterDriverW(nullptr, nullptr, name.data()));
    // Read before any other system call, which could replace the error code.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DRIVER_IN_USE));
    EXPECT_TRUE(isFolder(driverFolderOfStorage()));
}

// These tests send the driver event themselves and compare two places: the driver's folder, where
// modules are installed from, and the system directory, where the copies go.
class DriverInstallTest : public InterfaceMachine {
  protected:
    // The fixture's file name plays no part after the copy: one versioned file can stand for
    // several modules, and only the version inside it matters.
    void installModule(const std::string& fixture, const std::wstring& target) {
        writeText(target,
                  platform::testing::readFile(std::string(QIVS_EVENTS_FIXTURES) + "/" + fixture));
    }
    BOOL driverEvent(DWORD event) {
        auto handler = entry<PFN_DrvDriverEvent>("DrvDriverEvent");
        std::wstring name = kDriverName;
        DRIVER_INFO_1W info{name.data()};
        return handler(event, 1, reinterpret_cast<LPBYTE>(&info), 0);
    }
    // A missing file reads as an empty string, which is how a test sees that no copy was made.
    std::string systemCopy(const wchar_t* name) {
        return platform::testing::readFile(
            platform::hostPath(SystemUtil::getSystemDirectory() + L"\\" + name));
    }
};

TEST_F(DriverInstallTest, OlderCompanionModulesAreReplacedAndNewerOnesKept) {
    const std::wstring system = SystemUtil::getSystemDirectory() + L"\\";
    // Three situations in one event: tonvexcg has an older system copy, QCPRINT has none, and
    // QC00C140 has a source without a version against a versioned copy.
    installModule("version_new.dll", driverFolder() + L"tonvexcg.dll");
    installModule("version_new.dll", driverFolder() + L"QCPRINT.dll");
    installModule("version_old.dll", system + L"tonvexcg.dll");
    installModule("version_new.dll", system + L"QC00C140.dll");
    writeText(driverFolder() + L"QC00C140.dll", "not a module, no version");
    EXPECT_EQ(driverEvent(DRIVER_EVENT_INITIALIZE), 1);
    const std::string newer =
        platform::testing::readFile(platform::hostPath(driverFolder() + L"tonvexcg.dll"));
    EXPECT_EQ(systemCopy(L"tonvexcg.dll"), newer) << "1.10.0.5 replaces 1.9.0.5";
    EXPECT_EQ(systemCopy(L"QCPRINT.dll"), newer) << "a missing copy is made";
    EXPECT_EQ(systemCopy(L"QC00C140.dll"), newer) << "a source without a version is not newer";

    // The reverse of the first case: the driver's folder now has the older module and the system
    // directory the newer one.
    installModule("version_old.dll", driverFolder() + L"tonvexcg.dll");
    installModule("version_new.dll", system + L"tonvexcg.dll");
    EXPECT_EQ(driverEvent(DRIVER_EVENT_INITIALIZE), 1);
    EXPECT_EQ(systemCopy(L"tonvexcg.dll"), newer) << "a newer copy stays";
}

TEST_F(DriverInstallTest, WithoutTheCompanionModuleNothingIsCopied) {
    // QCPRINT has no system copy and would be copied as in the test before, but tonvexcg is absent
    // from the driver's folder, and without it the event leaves the other modules alone too. It
    // still answers success.
    writeText(driverFolder() + L"QCPRINT.dll", "module");
    EXPECT_EQ(driverEvent(DRIVER_EVENT_INITIALIZE), 1);
    EXPECT_TRUE(systemCopy(L"QCPRINT.dll").empty());
}

}  // namespace
