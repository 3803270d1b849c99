/*
 * Chooses a store for each job-code operation: the calling user's registry or the common folder
 * that the system account writes. Reads by other accounts also move or copy what they find in the
 * common folder into the user's registry. The printer's directory name is stored beside the
 * current document as its icon code and decides later whether that document still belongs to this
 * printer. The public instance methods catch all exceptions, so the private helpers may throw. The
 * static functions at the end look up the account libraries in the registry.
 */
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"

#include <cwctype>
#include <memory>
#include <new>

#include "common/foundation/DriverContext.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/personal/DivuvStorageIF.h"
#include "driver/ui/mono/ddi/interface/personal/RegistryValues.h"

namespace {

using Store = std::unique_ptr<DivuvStorageIF>;

constexpr const wchar_t* kAuthenticationKey = L"SOFTWARE\\VELMO\\QADLib";
constexpr const wchar_t* kAuthenticationValue = L"InstallPath";
constexpr const wchar_t* kAuthenticationFile = L"QADcntrl.dll";
constexpr const wchar_t* kProviderKey = L"SOFTWARE\\VELMO\\tonucode\\Providers";
constexpr const wchar_t* kProviderValue = L"ProviderDLL";

// Compares the account name without regard to case, so "SYSTEM" matches. Characters from 256 up
// are left alone, as none of them occurs in the name sought.
bool isSystemUser() {
    std::wstring name = SystemUtil::getUserName();
    for (wchar_t& c : name)
        if (c < 256)
            c = static_cast<wchar_t>(towlower(c));
    return name == L"system";
}

// A printer reached through a connection of the maker's client-side rendering service.
bool isConnection(const std::wstring& printerName) {
    return printerName.find(L"\\\\CSR|") != std::wstring::npos;
}

// "X:\..." or "\\server\...": a path the loader takes as it is, never searching for it.
bool isFullPath(const std::wstring& path) {
    const bool drive = path.size() > 3 && iswalpha(path[0]) && path[1] == L':' &&
                       (path[2] == L'\\' || path[2] == L'/');
    const bool unc = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\';
    return drive || unc;
}

// An empty value counts as not installed.
bool readInstalledValue(const wchar_t* key, const wchar_t* name, std::wstring& value) {
    return readStringValue(HKEY_LOCAL_MACHINE, key, name, value) && !value.empty();
}

}  // namespace

PersonalData* PersonalData::create(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                                   DriverContext* context, const std::wstring& driverName,
                                   const std::wstring& printerDirectoryName,
                                   const std::wstring& printerName) {
    try {
        PersonalDataContext c;
        c.module = module;
        c.lock = lock;
        c.translator = translator;
        c.context = context;
        c.driverName = driverName;
        c.printerDirectoryName = printerDirectoryName;
        c.printerName = printerName;
        // Checked here so that a PersonalData object, once created, can rely on a complete context
        // when it opens stores.
        if (!c.isComplete())
            return nullptr;
        return new (std::nothrow) PersonalData(c);  // "Bad Allocation : PersonalData."
    } catch (...) {
        return nullptr;
    }
}

DivuvStorageIF* PersonalData::openStore(int kind) const {
    return DivuvStorageIF::create(kind, context_);
}

// The common default comes first and wins over the user's own, which it then replaces; the
// registry is read only when the common folder yields nothing.
bool PersonalData::readDefaultJobCode(std::vector<BYTE>& document) {
    try {
        Store common(openStore(DivuvStorageIF::kCommonFolder));
        if (common && common->readDefault(document)) {
            // Whether the copy succeeds does not change the answer, since the document has already
            // been read. The write may change the document in place, so the caller can receive it
            // with account values carried over.
            if (!isSystemUser()) {
                Store user(openStore(DivuvStorageIF::kUserRegistry));
                // The common default stays: "factory_jobcode" is the entry removed here.
                if (user && user->writeDefault(document))
                    common->deleteEntry(L"factory_jobcode");
            }
            return true;
        }
        Store user(openStore(DivuvStorageIF::kUserRegistry));
        return user && user->readDefault(document);
    } catch (...) {
        return false;
    }
}

bool PersonalData::readJobCode(std::vector<BYTE>& document, const std::wstring& jobName) {
    try {
        if (!jobName.empty()) {
            Store user(openStore(DivuvStorageIF::kUserRegistry));
            if (user && user->readTemporary(jobName, document)) {
                // A temporary document is read once: taking it removes it, and the next read for
                // the same job goes on to the current document.
                user->deleteTemporary(jobName);
                return true;
            }
        }
        // The user's own current document goes before the one in the common folder.
        return readUserCurrent(document) || readSystemCurrent(document);
    } catch (...) {
        return false;
    }
}

// The document is passed by value because writeCurrent may change it. The icon code is written
// last and only after the document, so it never vouches for a document that failed to be written.
bool PersonalData::moveIntoUserStore(DivuvStorageIF& user, std::vector<BYTE> document) {
    return user.writeCurrent(document) && user.writePrinterIconCode(context_.printerDirectoryName);
}

bool PersonalData::readUserCurrent(std::vector<BYTE>& document) {
    Store user(openStore(DivuvStorageIF::kUserRegistry));
    if (!user)
        return false;
    std::wstring iconCode;
    // With an icon code present the legacy document is not considered. On a mismatch the answer is
    // false, and readJobCode tries the common folder.
    if (user->readPrinterIconCode(iconCode)) {
        // A printer made again under the same name has another directory name: the value
        // belongs to the printer that went.
        return iconCode == context_.printerDirectoryName && user->readCurrent(document);
    }
    const bool legacy = user->readLegacyCurrent(document);
    // The legacy entry is removed only after both writes succeeded, so a failed move can be
    // repeated at the next read. For a connection it stays where it is.
    if (legacy && !isConnection(context_.printerName) && moveIntoUserStore(*user, document))
        user->deleteLegacyCurrent();
    return legacy;
}

bool PersonalData::readSystemCurrent(std::vector<BYTE>& document) {
    Store common(openStore(DivuvStorageIF::kCommonFolder));
    if (!common || !common->readCurrent(document))
        return false;
    // The system account and connections read the shared document without moving it. For others it
    // leaves the common folder once the user store holds it, so the first such user to read it
    // takes it over.
    if (!isSystemUser() && !isConnection(context_.printerName)) {
        Store user(openStore(DivuvStorageIF::kUserRegistry));
        if (user && moveIntoUserStore(*user, document))
            common->deleteEntry(L"current_jobcode");
    }
    return true;
}

bool PersonalData::writeDefaultJobCode(const std::vector<BYTE>& document) {
    try {
        // The writer may change the document in place, and the caller's is const.
        std::vector<BYTE> copy = document;
        Store store(openStore(isSystemUser() ? DivuvStorageIF::kCommonFolder
                                             : DivuvStorageIF::kUserRegistry));
        return store && store->writeDefault(copy);
    } catch (...) {
        return false;
    }
}

bool PersonalData::writeJobCode(std::vector<BYTE>& document, const std::wstring& jobName) {
    try {
        // A job's document goes to the user's registry whichever account is calling, the same
        // place readJobCode looks for it.
        if (!jobName.empty()) {
            Store user(openStore(DivuvStorageIF::kUserRegistry));
            return user && user->writeTemporary(jobName, document);
        }
        if (isSystemUser() || !context_.context->has(DriverContext::kPrinterNameFromSpooler)) {
            Store common(openStore(DivuvStorageIF::kCommonFolder));
            return common && common->writeCurrent(document);
        }
        // The icon code has to follow the document: readUserCurrent accepts the current document
        // only when the stored code equals this printer's directory name.
        Store user(openStore(DivuvStorageIF::kUserRegistry));
        return user && user->writeCurrent(document) &&
               user->writePrinterIconCode(context_.printerDirectoryName);
    } catch (...) {
        return false;
    }
}

void PersonalData::clearCurrentJobCode() {
    try {
        Store user(openStore(DivuvStorageIF::kUserRegistry));
        if (!user)
            return;
        // Both go together, since the icon code only has meaning beside the current document.
        user->deleteCurrent();
        user->deletePrinterIconCode();
    } catch (...) {
    }
}

void PersonalData::clearJobValues(const std::wstring& jobName) {
    try {
        Store user(openStore(DivuvStorageIF::kUserRegistry));
        if (!user)
            return;
        user->deleteTemporary(jobName);
        user->deletePopupResult(jobName);
    } catch (...) {
    }
}

bool PersonalData::takePopupResult(const std::wstring& jobName) {
    try {
        // Without a job name there is nothing to look up, and the answer is the same as for a job
        // with no stored result.
        if (jobName.empty())
            return true;
        Store user(openStore(DivuvStorageIF::kUserRegistry));
        if (!user)
            return false;
        const bool result = user->readPopupResult(jobName);
        // The result is used up by reading it, so a second call for the same job finds none
        // stored.
        user->deletePopupResult(jobName);
        return result;
    } catch (...) {
        return false;
    }
}

bool PersonalData::isAuthenticationLibraryInstalled() {
    std::wstring value;
    return readInstalledValue(kAuthenticationKey, kAuthenticationValue, value);
}

// The path is left untouched on failure. The file name is appended directly, so the registered
// folder has to end in a separator: "C:\q\" gives "C:\q\QADcntrl.dll".
bool PersonalData::getAuthenticationLibraryPath(std::wstring& path) {
    std::wstring folder;
    if (!readInstalledValue(kAuthenticationKey, kAuthenticationValue, folder) ||
        !isFullPath(folder))
        return false;
    path = folder + kAuthenticationFile;
    return true;
}

bool PersonalData::isUserCodeProviderInstalled() {
    std::wstring value;
    return readInstalledValue(kProviderKey, kProviderValue, value);
}

// Here the registered value is itself the path of the DLL, so nothing is appended. A value that is
// not a full path fails here, although isUserCodeProviderInstalled still answers true for it.
bool PersonalData::getUserCodeProviderPath(std::wstring& path) {
    std::wstring value;
    if (!readInstalledValue(kProviderKey, kProviderValue, value) || !isFullPath(value))
        return false;
    path = value;
    return true;
}
