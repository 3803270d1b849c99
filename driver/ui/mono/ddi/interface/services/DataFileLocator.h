// Files of an archive of the driver (the plug-in repository, kind "dlz") as local copies:
// kept in the driver's common local-storage folder under the archive kind, and extracted
// again whenever a copy is missing or its time differs from the archive file's.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class CriticalSectionLock;
class LocalStorage;
class PrinterHandle;

class DataFileLocator {
  public:
    // Nothing is owned; the caller keeps the lock, module and printer alive.
    DataFileLocator(CriticalSectionLock* lock, HMODULE module, PrinterHandle* printer,
                    const std::wstring& archivePath, const std::wstring& archiveKind);
    virtual ~DataFileLocator();
    DataFileLocator(const DataFileLocator&) = delete;
    DataFileLocator& operator=(const DataFileLocator&) = delete;

    // The full path of the local copy of the entry folder/name, extracted first when needed;
    // empty without a lock or printer, when the entry cannot be read or the copy written, and
    // for a folder or name that would reach outside the copy folder.
    std::wstring findFile(const std::wstring& folder, const std::wstring& name);
    // Where the copies lie ("...\_common\<kind>\"); empty until the first findFile.
    const std::wstring& getLocalFolder() const { return localFolder_; }

  private:
    void openArchiveStorage();

    CriticalSectionLock* lock_;
    HMODULE module_;
    PrinterHandle* printer_;
    std::wstring archivePath_;
    std::wstring archiveKind_;
    std::wstring localFolder_;
    std::shared_ptr<LocalStorage> storage_;
};
