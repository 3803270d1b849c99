/*
 * Turns a raw extension archive into the prepared one that model loading uses, and rebuilds an
 * archive with fresh data for its models. Both jobs end in rebuildArchive, which opens a PsdStore
 * without a printer and lets it write the target. The extension conversion runs under a mutex made
 * from the raw archive's path and goes through a temporary file, so a failed rebuild leaves the
 * existing prepared archive in place. The plain rebuild takes no lock.
 */
#include "driver/capsdb/capsdb/ArchiveUpdates.h"

#include <windows.h>

#include "common/foundation/StorageFileAccess.h"
#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/PsdStore.h"

namespace {

// A named mutex waited for with a limit and released when the object goes.
class HeldMutex {
  public:
    HeldMutex(const std::wstring& path, DWORD waitMs)
        : mutex_(StorageFileAccess::createPathMutex(path)) {
        // The wait is tried only on a mutex that was created. After a timeout held_ stays false,
        // and the destructor closes the handle without releasing the mutex.
        held_ = mutex_ && WaitForSingleObject(mutex_, waitMs) == WAIT_OBJECT_0;
    }
    ~HeldMutex() {
        if (held_)
            ReleaseMutex(mutex_);
        if (mutex_)
            CloseHandle(mutex_);
    }
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;

    bool held() const { return held_; }

  private:
    HANDLE mutex_;
    bool held_ = false;
};

}  // namespace

bool ArchiveUpdates::updateExtensionArchive(const std::wstring* rawArchivePath,
                                            const std::wstring& driverName) {
    const std::wstring raw =
        rawArchivePath ? *rawArchivePath : PsdStore::commonFolderPath(driverName) + L"\\extraw.psz";
    // Lives until the return, so the lock covers the whole conversion, with the final copy and the
    // removal of the temporary file.
    HeldMutex lock(raw, kLockWaitMs);
    if (!lock.held())
        return false;
    return convertLocked(raw, driverName);
}

bool ArchiveUpdates::convertLocked(const std::wstring& rawArchivePath,
                                   const std::wstring& driverName) {
    const std::wstring prepared = PsdStore::extBinPath(driverName);
    // Without its raw archive, a prepared one left from earlier would still be found by model
    // loading, so it is removed.
    if (!StorageFileAccess::exists(rawArchivePath)) {
        StorageFileAccess::remove(prepared);
        return true;
    }
    const std::wstring common = PsdStore::commonFolderPath(driverName);
    const std::wstring temporary = common + L"\\tmp_extbin.psz";
    const std::wstring inner = PsdStore::modelArchivePath();
    // A raw archive given from elsewhere: the driver's folder may not be there yet.
    StorageFileAccess::createDirectories(common + L"\\");
    if (!rebuildArchive(inner, inner, rawArchivePath, temporary, true, false))
        return false;
    // A copy that fails leaves the old prepared archive, and says so.
    const bool copied = StorageFileAccess::copy(temporary, prepared, true);
    StorageFileAccess::remove(temporary);
    return copied;
}

bool ArchiveUpdates::updateSsd(const std::wstring& archivePath, const std::wstring& targetPath) {
    // With no extension path and fromExtension false, the target is built from the inner archive.
    return rebuildArchive(archivePath, archivePath, std::wstring(), targetPath, false, true);
}

bool ArchiveUpdates::rebuildArchive(const std::wstring& firstInnerPath,
                                    const std::wstring& secondInnerPath,
                                    const std::wstring& extensionPath,
                                    const std::wstring& targetPath, bool fromExtension,
                                    bool allModels) {
    // No printer: an all-zero information block and an empty data access.
    const CDB_PrinterInfoAccess_S noPrinter{};
    PrinterInfoAdapter printerInfo(&noPrinter, L"dummy");
    std::unique_ptr<PsdStore> store = PsdStore::create(
        &printerInfo, DataAccessAdapter(), firstInnerPath, secondInnerPath, extensionPath);
    return store && store->updateSsd(targetPath, fromExtension, allModels);
}
