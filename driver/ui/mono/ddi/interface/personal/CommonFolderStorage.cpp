/*
 * Keeps each job-code document in a file of its own, named after its entry. Reads and writes of
 * the default and current documents meet in readDocument and writeDocument, which convert between
 * the document and its stored form. On the way they use the base class to fill in the user code or
 * to carry over stored account values. The folder is looked up once, on first use, and an empty
 * path makes the operation fail.
 */
#include "driver/ui/mono/ddi/interface/personal/CommonFolderStorage.h"

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StorageFileAccess.h"
#include "driver/ui/mono/ddi/interface/personal/JobCodeDocument.h"

namespace {

constexpr const wchar_t* kDefault = L"default_jobcode";
constexpr const wchar_t* kCurrent = L"current_jobcode";

}  // namespace

CommonFolderStorage::CommonFolderStorage(const PersonalDataContext& context)
    : DivuvStorage(context, StoredForm::Scope::Machine) {}

// The result is plain concatenation, so the folder has to end in a separator: "C:\x\" with
// "current_jobcode" gives "C:\x\current_jobcode.dat".
std::wstring CommonFolderStorage::entryPath(const std::wstring& entry) {
    if (!folderKnown_) {
        folder_ = LocalStorage::makeFolderPath(context_.driverName, L"_common", true);
        folderKnown_ = true;
    }
    if (folder_.empty())
        return std::wstring();
    return folder_ + entry + L".dat";
}

// A missing file leaves the caller's buffer alone. A file an earlier driver left unsealed is
// sealed in place once it has been read.
bool CommonFolderStorage::readDocument(const std::wstring& entry, std::vector<BYTE>& document) {
    const std::wstring path = entryPath(entry);
    if (path.empty() || !StorageFileAccess::exists(path))
        return false;
    std::vector<BYTE> stored;
    const bool read = StorageFileAccess::readFile(path, stored);
    if (read) {
        bool legacy = false;
        document = form_.load(stored, legacy);
        // Sealing again is a side effect only: if it fails, the file stays as it was and the
        // document is still returned.
        if (legacy && !document.empty()) {
            const std::vector<BYTE> sealed = form_.seal(stored);
            if (!sealed.empty())
                StorageFileAccess::writeFile(path, sealed);
        }
    } else {
        // The file exists but could not be read. The empty document lets completeRead add the user
        // code, which can still turn this into a successful read.
        document = JobCodeDocument::empty();
    }
    if (entry == kCurrent || entry == kDefault)
        return completeRead(read, document);
    return read;
}

bool CommonFolderStorage::writeDocument(const std::wstring& entry, std::vector<BYTE>& document) {
    const std::wstring path = entryPath(entry);
    if (path.empty())
        return false;
    // Has to come before the write, which replaces the file the old account values are read from.
    carryAccountValues(
        [&](std::vector<BYTE>& stored) { return StorageFileAccess::readFile(path, stored); },
        document);
    const std::vector<BYTE> stored = form_.store(document);
    return !stored.empty() && StorageFileAccess::writeFile(path, stored);
}

bool CommonFolderStorage::readDefault(std::vector<BYTE>& document) {
    return readDocument(kDefault, document);
}

bool CommonFolderStorage::readCurrent(std::vector<BYTE>& document) {
    return readDocument(kCurrent, document);
}

bool CommonFolderStorage::writeDefault(std::vector<BYTE>& document) {
    return writeDocument(kDefault, document);
}

bool CommonFolderStorage::writeCurrent(std::vector<BYTE>& document) {
    return writeDocument(kCurrent, document);
}

bool CommonFolderStorage::deleteEntry(const std::wstring& name) {
    const std::wstring path = entryPath(name);
    return !path.empty() && StorageFileAccess::remove(path);
}
