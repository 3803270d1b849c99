/*
 * Builds a driver's folder tree in local storage and later removes the printer folders that have
 * fallen out of use. Preparation makes the root, the driver's folder, the common folder and the
 * marker file, then for a printer records a fresh folder name in its PrinterDriverData. The
 * clean-up lists the folders on disk, gathers the folder names of the driver's printers and
 * deletes what is left over, or in its other mode goes by emptiness alone. A named mutex, held
 * open for the whole clean-up, makes a second run for the same driver return at once.
 */
#include "driver/ui/mono/ddi/interface/events/LocalStoragePreparation.h"

#include <memory>
#include <set>

#include <windows.h>

#include "common/foundation/FolderTree.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RandomId.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/Utf16.h"
#include "driver/ui/mono/ddi/interface/services/WinSpoolWrapper.h"

namespace LocalStoragePreparation {

namespace {

constexpr DWORD kReadAndExecute = GENERIC_READ | GENERIC_EXECUTE;

// The printer folders of the driver folder: its sub-folders but "_common".
std::vector<std::wstring> printerFolders(const std::wstring& driverFolder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((driverFolder + L"*").c_str(), &data);
    // A failed search must not reach FindClose. The empty list makes the clean-up delete nothing.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = Utf16::toWideZ(data.cFileName, MAX_PATH);
        // The search also reports "." and "..", which as deletion targets would mean the driver
        // folder itself and its parent.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L".." &&
            name != kCommonFolder)
            names.push_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return names;
}

// The folder names the driver's printers use; false when the printers cannot be listed.
bool usedFolderNames(const std::wstring& driverName, CriticalSectionLock* lock,
                     std::set<std::wstring>& names) {
    std::vector<WinSpoolWrapper::ListedPrinter> printers;
    // Failure is kept apart from an empty set, since with an empty set the clean-up would take all
    // listed folders for unused.
    if (!WinSpoolWrapper::enumPrinters(printers))
        return false;
    for (const auto& printer : printers) {
        if (printer.driverName != driverName)
            continue;
        std::unique_ptr<PrinterHandle> handle(
            PrinterHandle::createByName(printer.printerName.c_str(), 0, nullptr));
        const std::wstring name = handle ? getPrinterDirectoryName(handle.get(), lock) : L"";
        if (!name.empty())
            names.insert(name);
    }
    return true;
}

// A name no folder of the driver has: a random identifier, lengthened while it is taken.
std::wstring freeFolderName(const std::wstring& driverFolder) {
    RandomId random;
    std::wstring name = random.generate();
    // An empty name would stand for the driver folder itself, so it counts as taken. Each round
    // adds at most one character: a taken "ab" becomes "ab7" when the next identifier starts with
    // 7.
    while (name.empty() || StorageFileAccess::isDirectory(driverFolder + name))
        name += random.generate().substr(0, 1);
    return name;
}

// Uses a named mutex as a sign of presence: nobody waits for it or owns it, and the existence of
// the name alone tells that a clean-up is running. The name vanishes when the last handle closes,
// so the object has to live as long as the work it guards.
class CleanupMutex {
  public:
    explicit CleanupMutex(const std::wstring& driverName) {
        // Access for everyone lets a process of another account open the same mutex. Without a
        // descriptor the default security applies.
        PSECURITY_DESCRIPTOR descriptor = makeSecurityDescriptor(folderAccessList());
        SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), descriptor, TRUE};
        handle_ = CreateMutexW(descriptor ? &attributes : nullptr, FALSE,
                               cleanupMutexName(driverName).c_str());
        // The last error is read before the descriptor is freed, because later calls may overwrite
        // it.
        alreadyRunning_ = handle_ && GetLastError() == ERROR_ALREADY_EXISTS;
        freeSecurityDescriptor(descriptor);
    }
    ~CleanupMutex() {
        if (handle_)
            CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    CleanupMutex(const CleanupMutex&) = delete;
    CleanupMutex& operator=(const CleanupMutex&) = delete;
    bool alreadyRunning() const { return alreadyRunning_; }

  private:
    HANDLE handle_ = nullptr;
    bool alreadyRunning_ = false;
};

}  // namespace

std::vector<AceSpec> folderAccessList() {
    return {AceSpec{everyone, true, GENERIC_ALL, L""}};
}

std::vector<AceSpec> commonFolderAccessList() {
    return {AceSpec{administrators, true, GENERIC_ALL, L""},
            AceSpec{localSystem, true, GENERIC_ALL, L""},
            AceSpec{everyone, true, kReadAndExecute, L""}};
}

// Everyone has no entry here, unlike in the two folder lists, so ordinary users get no access to
// the marker through this list.
std::vector<AceSpec> markerAccessList() {
    return {AceSpec{localSystem, true, GENERIC_ALL, L""},
            AceSpec{administrators, true, GENERIC_ALL, L""}};
}

void createHiddenFolder(const std::wstring& path, const std::vector<AceSpec>& accessList,
                        bool protectedList) {
    StorageFileAccess::createDirectories(path, accessList, protectedList);
    // Hides the last folder of the path, not the parents that were created on the way.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
}

std::wstring cleanupMutexName(const std::wstring& driverName) {
    // The "Global\" prefix makes the name visible across all sessions. After that prefix Windows
    // accepts no further backslash, so a driver "A\B" yields a name ending in "A/B".
    return L"Global\\DeleteObsoleterLocalStorageThread:" +
           StringUtil::replaceChar(driverName, L'\\', L'/');
}

std::wstring prepareDriverStorage(const std::wstring& driverName, PrinterHandle* printer,
                                  CriticalSectionLock* lock) {
    // With an empty name the driver folder would be the same path as the root, and the marker
    // would land there.
    if (driverName.empty())
        return std::wstring();
    const std::wstring root = LocalStorage::makeFolderPath(L"", L"", true);
    const std::wstring driverFolder = LocalStorage::makeFolderPath(driverName, L"", true);
    const std::wstring common = LocalStorage::makeFolderPath(driverName, kCommonFolder, true);
    // The root has to come first: made as a missing parent of the driver folder, it would then be
    // found existing, be skipped and stay visible.
    for (const std::wstring& folder : {root, driverFolder}) {
        if (!StorageFileAccess::isDirectory(folder))
            createHiddenFolder(folder, folderAccessList());
    }
    if (!StorageFileAccess::isDirectory(common))
        createHiddenFolder(common, commonFolderAccessList(), true);
    const std::wstring marker = driverFolder + kMarkerFile;
    // An existing marker is left as it is. A new one is written with normal attributes and hidden
    // once the write has succeeded.
    if (!StorageFileAccess::exists(marker) &&
        StorageFileAccess::writeFile(marker, {}, markerAccessList(), FILE_ATTRIBUTE_NORMAL))
        SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_HIDDEN);
    if (!printer)
        return std::wstring();
    // The name is chosen and recorded here, while the printer's folder itself is not created.
    const std::wstring name = freeFolderName(driverFolder);
    RegistryAccess registry(printer, lock, L"PrinterDriverData");
    registry.setString(L"PrinterDirectoryName", name, L"common_scope");
    return name;
}

void deleteObsoleteLocalStorage(const std::wstring& driverName, CriticalSectionLock* lock,
                                bool onlyEmptyFolders) {
    try {
        CleanupMutex mutex(driverName);
        if (mutex.alreadyRunning())
            return;
        const std::wstring driverFolder = LocalStorage::makeFolderPath(driverName, L"", true);
        // The folders are listed before the printers are asked, so a folder created after this
        // point cannot be among those deleted.
        const std::vector<std::wstring> folders = printerFolders(driverFolder);
        // This mode looks at the folders' contents alone and does not ask the printers for their
        // names.
        if (onlyEmptyFolders) {
            for (const std::wstring& name : folders) {
                if (StorageFileAccess::isEmptyFolder(driverFolder + name + L"\\"))
                    deleteFolderTree(driverFolder + name + L"\\");
            }
            return;
        }
        std::set<std::wstring> used;
        if (!usedFolderNames(driverName, lock, used))
            return;
        for (const std::wstring& name : folders) {
            if (!used.count(name))
                deleteFolderTree(driverFolder + name + L"\\");
        }
    } catch (...) {
    }
}

}  // namespace LocalStoragePreparation
