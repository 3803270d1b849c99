// The two archive exports that need no database object: the driver's prepared extension
// archive extbin.psz built from its raw extension archive extraw.psz (both in the driver's
// "_common" folder), and an archive rebuilt with the serialised data of all its models.
#pragma once

#include <string>

#include <windows.h>

class ArchiveUpdates {
  public:
    // How long a conversion waits for another process converting the same raw archive.
    static constexpr DWORD kLockWaitMs = 3000;

    // Builds the prepared archive from the raw one (the driver's, unless a path is given), or
    // removes it when there is no raw archive: true when it is up to date. False, with no file
    // changed, when the raw archive's lock is not had within kLockWaitMs.
    static bool updateExtensionArchive(const std::wstring* rawArchivePath,
                                       const std::wstring& driverName);
    // Writes the target archive from the archive with fresh serialised data of every model.
    static bool updateSsd(const std::wstring& archivePath, const std::wstring& targetPath);
    // The model store over the two inner paths and the extension archive writes the target
    // from the extension archive (fromExtension) or the inner archive; false when the store
    // cannot be opened or the target not written.
    static bool rebuildArchive(const std::wstring& firstInnerPath,
                               const std::wstring& secondInnerPath,
                               const std::wstring& extensionPath, const std::wstring& targetPath,
                               bool fromExtension, bool allModels);

  private:
    // Under the lock: convert, or remove the prepared archive.
    static bool convertLocked(const std::wstring& rawArchivePath, const std::wstring& driverName);
};
