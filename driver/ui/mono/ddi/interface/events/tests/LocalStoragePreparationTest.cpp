/*
 * Checks how the driver's local storage is prepared and cleaned up: which folders and marker file
 * appear, who may access them, which folder name a printer is given and which folders a clean-up
 * removes. Preparation has to come first, because it lays down the _common folder and the marker
 * that the clean-up must spare, so the second fixture runs it in SetUp. Access lists are compared
 * as ordered text of the form sid:mask.
 */
#include "driver/ui/mono/ddi/interface/events/LocalStoragePreparation.h"

#include <gtest/gtest.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/events/tests/EventsMachine.h"
#include "platform/testing/FileSecurity.h"

namespace {

using events_test::EventsMachine;
using events_test::fileExists;
using events_test::kDriverName;
using events_test::writeText;
namespace prep = LocalStoragePreparation;

const wchar_t kEveryone[] = L"S-1-1-0";
const wchar_t kSystem[] = L"S-1-5-18";
const wchar_t kAdministrators[] = L"S-1-5-32-544";

std::wstring driverFolder() {
    return LocalStorage::makeFolderPath(kDriverName, L"", true);
}

bool isHidden(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A missing path returns a value with all bits set, so without the first check it would pass
    // for hidden.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

// "sid:mask" of every entry, in order.
std::vector<std::wstring> entries(const std::wstring& path, bool* isProtected = nullptr) {
    platform::KeptAccessList list;
    EXPECT_TRUE(platform::keptAccessList(path, list)) << path;
    if (isProtected)
        *isProtected = list.isProtected;
    std::vector<std::wstring> out;
    for (const auto& ace : list.aces) {
        EXPECT_EQ(ace.type, ACCESS_ALLOWED_ACE_TYPE);
        // Required of the marker as well, although a file has nothing below it to inherit.
        EXPECT_EQ(ace.flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) << path;
        out.push_back(ace.sid + L":" + std::to_wstring(ace.mask));
    }
    return out;
}

// Builds the same form as entries(), with the mask in decimal: full access for kSystem gives
// S-1-5-18:268435456.
std::wstring entry(const wchar_t* sid, DWORD mask) {
    return std::wstring(sid) + L":" + std::to_wstring(mask);
}

class LocalStoragePreparationTest : public EventsMachine {};

TEST_F(LocalStoragePreparationTest, FoldersMarkerAndAccessLists) {
    // Without a printer the shared tree is prepared and no folder name is returned.
    EXPECT_EQ(prep::prepareDriverStorage(kDriverName, nullptr, &lock_), L"");
    const std::wstring root = LocalStorage::makeFolderPath(L"", L"", true);
    const std::wstring common = LocalStorage::makeFolderPath(kDriverName, L"_common", true);
    const std::wstring marker = driverFolder() + L"do_not_delete_folders";
    for (const std::wstring& folder : {root, driverFolder(), common}) {
        EXPECT_TRUE(StorageFileAccess::isDirectory(folder)) << folder;
        EXPECT_TRUE(isHidden(folder)) << folder;
    }
    const std::vector<std::wstring> open = {entry(kEveryone, GENERIC_ALL)};
    EXPECT_EQ(entries(root), open);
    EXPECT_EQ(entries(driverFolder()), open);
    bool isProtected = false;
    // Order counts as well as content. Everyone may read and execute in _common but not write, in
    // contrast to the two open folders above it.
    EXPECT_EQ(
        entries(common, &isProtected),
        (std::vector<std::wstring>{entry(kAdministrators, GENERIC_ALL), entry(kSystem, GENERIC_ALL),
                                   entry(kEveryone, GENERIC_READ | GENERIC_EXECUTE)}));
    EXPECT_TRUE(isProtected) << "the driver folder's rights must not flow into _common";
    EXPECT_TRUE(isHidden(marker));
    EXPECT_EQ(entries(marker), (std::vector<std::wstring>{entry(kSystem, GENERIC_ALL),
                                                          entry(kAdministrators, GENERIC_ALL)}));
    EXPECT_EQ(prep::prepareDriverStorage(L"", nullptr, &lock_), L"");
}

TEST_F(LocalStoragePreparationTest, EachPreparationOfAPrinterPicksAFreeName) {
    PrinterHandle* printer = addPrinter(L"P1");
    const std::wstring first = prep::prepareDriverStorage(kDriverName, printer, &lock_);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(getPrinterDirectoryName(printer, &lock_), first);
    const std::wstring marker = driverFolder() + L"do_not_delete_folders";
    // Read before the second preparation, to show that an existing marker is not written again.
    const DateTime markerTime = StorageFileAccess::getFileTimeOf(marker);
    // Occupying the first name forces the next preparation to find another. Preparation picks and
    // records a name but does not create the folder, as the check on the second name shows.
    StorageFileAccess::createDirectories(driverFolder() + first + L"\\");
    const std::wstring second = prep::prepareDriverStorage(kDriverName, printer, &lock_);
    EXPECT_NE(second, first);
    EXPECT_FALSE(StorageFileAccess::isDirectory(driverFolder() + second + L"\\"));
    EXPECT_EQ(getPrinterDirectoryName(printer, &lock_), second);
    EXPECT_TRUE(StorageFileAccess::getFileTimeOf(marker) == markerTime);
    for (wchar_t c : second)
        EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z')) << second;
}

class ObsoleteFoldersTest : public EventsMachine {
  protected:
    void SetUp() override {
        EventsMachine::SetUp();
        prep::prepareDriverStorage(kDriverName, nullptr, &lock_);
    }
    std::wstring folderOf(PrinterHandle* printer) {
        const std::wstring name = prep::prepareDriverStorage(kDriverName, printer, &lock_);
        // The file brings the printer's folder into being, since preparation hands out just the
        // name.
        writeText(driverFolder() + name + L"\\user\\a.json", "{}");
        return name;
    }
    bool has(const std::wstring& name) {
        return StorageFileAccess::isDirectory(driverFolder() + name + L"\\");
    }
};

TEST_F(ObsoleteFoldersTest, PrinterModeKeepsTheFoldersOfTheDriversPrintersAndConnections) {
    const std::wstring local = folderOf(addPrinter(L"P1"));
    const std::wstring connection =
        folderOf(addPrinter(L"\\\\srv\\Shared", kDriverName, L"\\\\srv"));
    StorageFileAccess::createDirectories(driverFolder() + L"orphan\\");
    writeText(driverFolder() + L"_common\\cache.dat", "x");
    // False selects printer mode: a folder stays if its name is recorded for a printer or
    // connection of this driver. _common and the marker belong to no printer and must survive too.
    prep::deleteObsoleteLocalStorage(kDriverName, &lock_, false);
    EXPECT_TRUE(has(local));
    EXPECT_TRUE(has(connection));
    EXPECT_FALSE(has(L"orphan"));
    EXPECT_TRUE(fileExists(driverFolder() + L"_common\\cache.dat"));
    EXPECT_TRUE(fileExists(driverFolder() + L"do_not_delete_folders"));
}

TEST_F(ObsoleteFoldersTest, PrinterModeWithoutPrintersOfTheDriverDeletesEveryPrinterFolder) {
    // A printer of another driver protects nothing here, and neither does content: b2 holds a file
    // and still goes.
    addPrinter(L"Other", L"Another Driver");
    StorageFileAccess::createDirectories(driverFolder() + L"a1\\");
    writeText(driverFolder() + L"b2\\u\\x.json", "{}");
    prep::deleteObsoleteLocalStorage(kDriverName, &lock_, false);
    EXPECT_FALSE(has(L"a1"));
    EXPECT_FALSE(has(L"b2"));
    EXPECT_TRUE(has(L"_common"));
}

TEST_F(ObsoleteFoldersTest, EmptyFolderModeKeepsAnyFolderWithAFile) {
    StorageFileAccess::createDirectories(driverFolder() + L"empty\\sub\\deeper\\");
    writeText(driverFolder() + L"full\\sub\\deeper\\f.json", "{}");
    // True selects empty-folder mode: nested empty folders count as empty, while a single file
    // deep inside keeps the whole folder.
    prep::deleteObsoleteLocalStorage(kDriverName, &lock_, true);
    EXPECT_FALSE(has(L"empty"));
    EXPECT_TRUE(has(L"full"));
    EXPECT_TRUE(has(L"_common"));
}

TEST_F(ObsoleteFoldersTest, ARunningCleanUpForTheDriverIsNotJoined) {
    StorageFileAccess::createDirectories(driverFolder() + L"orphan\\");
    // The mutex is created unowned, so its mere existence under this name makes the clean-up
    // return without deleting. Closing the last handle removes the name and lets the next call
    // through.
    HANDLE running = CreateMutexW(nullptr, FALSE, prep::cleanupMutexName(kDriverName).c_str());
    ASSERT_NE(running, nullptr);
    prep::deleteObsoleteLocalStorage(kDriverName, &lock_, true);
    EXPECT_TRUE(has(L"orphan"));
    CloseHandle(running);
    prep::deleteObsoleteLocalStorage(kDriverName, &lock_, true);
    EXPECT_FALSE(has(L"orphan"));
    // A mutex name may not contain a backslash after the Global prefix, so those in the driver
    // name become slashes.
    EXPECT_EQ(prep::cleanupMutexName(L"a\\b\\c"),
              L"Global\\DeleteObsoleterLocalStorageThread:a/b/c");
}

}  // namespace
