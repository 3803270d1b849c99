/*
 * Keeps job-code documents, icon codes and pop-up results as values in the user's registry hive.
 * Document reads and writes meet in readDocument and writeDocument, which pass the bytes through
 * form_; the other values go straight to the registry helpers. Each operation opens the hive
 * through its own Root, so it follows the user the thread acts as at that moment.
 */
#include "driver/ui/mono/ddi/interface/personal/UserRegistryStorage.h"

#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/personal/JobCodeDocument.h"
#include "driver/ui/mono/ddi/interface/personal/RegistryValues.h"

namespace {

constexpr const wchar_t* kDefault = L"default_jobcode";
constexpr const wchar_t* kCurrent = L"current_jobcode";
constexpr const wchar_t* kTemporary = L"temporary_";
constexpr const wchar_t* kPrinterIconCode = L"printer_icon_code";
constexpr const wchar_t* kPopupResult = L"popupresult_";

}  // namespace

UserRegistryStorage::Root::Root() {
    HKEY key = nullptr;
    // RegOpenCurrentUser follows the thread's impersonation, while HKEY_CURRENT_USER is bound to
    // the process. On failure key_ keeps that predefined key, and opened_ stays false so it is not
    // closed.
    if (RegOpenCurrentUser(KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        key_ = key;
        opened_ = true;
    }
}

UserRegistryStorage::Root::~Root() {
    if (opened_)
        RegCloseKey(key_);
}

// legacyKey_ is built from key_, so key_ must stay declared before it. For driver "D" and
// directory "P" the legacy key is the subkey "P" below the key of "D".
UserRegistryStorage::UserRegistryStorage(const PersonalDataContext& context)
    : DivuvStorage(context, StoredForm::Scope::User),
      key_(L"SOFTWARE\\VELMO\\JOBCODEv2\\" + context.driverName),
      legacyKey_(key_ + L"\\" + context.printerDirectoryName),
      printerName_(context.printerName) {}

// For printer "Office" the base "temporary_Job1" becomes "temporary_Job1::Office"; with an empty
// printer name it ends in "::".
std::wstring UserRegistryStorage::valueName(const std::wstring& base) const {
    return base + L"::" + printerName_;
}

// The caller's buffer is replaced: by the stored document, or by the block of "{}". A value
// an earlier driver left unsealed is sealed in place once it has been read.
bool UserRegistryStorage::readDocument(const std::wstring& name, const std::wstring& key,
                                       std::vector<BYTE>& document) {
    std::vector<BYTE> stored;
    bool found = false;
    {
        Root root;
        found = readBinaryValue(root.get(), key, name, stored);
        if (found) {
            bool legacy = false;
            // The document can come back empty while found stays true, when the value exists but
            // cannot be opened or decoded.
            document = form_.load(stored, legacy);
            if (legacy && !document.empty()) {
                // Seals the stored encoding as it is, without decoding and encoding again. If
                // sealing or writing fails, the old value stays and this read still delivers its
                // document.
                const std::vector<BYTE> sealed = form_.seal(stored);
                if (!sealed.empty())
                    writeBinaryValue(root.get(), key, name, sealed);
            }
        } else {
            document = JobCodeDocument::empty();
        }
    }
    // Only the current and default documents under the main key go on to completeRead, after the
    // hive is closed. Temporary and legacy ones are returned as read, with found as the answer.
    if (key == key_ && (name == valueName(kCurrent) || name == valueName(kDefault)))
        return completeRead(found, document);
    return found;
}

bool UserRegistryStorage::writeDocument(const std::wstring& name,
                                        const std::vector<BYTE>& document) {
    const std::vector<BYTE> stored = form_.store(document);
    // Nothing is written in this case, so a value stored earlier under the name remains.
    if (stored.empty())
        return false;
    Root root;
    return writeBinaryValue(root.get(), key_, name, stored);
}

bool UserRegistryStorage::readDefault(std::vector<BYTE>& document) {
    return readDocument(valueName(kDefault), key_, document);
}

bool UserRegistryStorage::readCurrent(std::vector<BYTE>& document) {
    return readDocument(valueName(kCurrent), key_, document);
}

bool UserRegistryStorage::readTemporary(const std::wstring& name, std::vector<BYTE>& document) {
    return readDocument(valueName(kTemporary + name), key_, document);
}

bool UserRegistryStorage::readPrinterIconCode(std::wstring& text) {
    Root root;
    return readStringValue(root.get(), key_, valueName(kPrinterIconCode), text);
}

bool UserRegistryStorage::readLegacyCurrent(std::vector<BYTE>& document) {
    // The bare name has no printer suffix, because the legacy key already ends in the printer's
    // directory name.
    return readDocument(kCurrent, legacyKey_, document);
}

bool UserRegistryStorage::writeDefault(std::vector<BYTE>& document) {
    return writeDocument(valueName(kDefault), document);
}

bool UserRegistryStorage::writeCurrent(std::vector<BYTE>& document) {
    if (SystemUtil::isProtectedModeProcess())
        return false;
    const std::wstring name = valueName(kCurrent);
    // This must run before writeDocument, since it may change the document that is about to be
    // stored. The reader hands over the bytes just as they lie in the registry, without the
    // sealing in place and the completion that readDocument would add.
    carryAccountValues(
        [&](std::vector<BYTE>& stored) {
            Root root;
            return readBinaryValue(root.get(), key_, name, stored);
        },
        document);
    return writeDocument(name, document);
}

bool UserRegistryStorage::writePrinterIconCode(const std::wstring& text) {
    Root root;
    return writeStringValue(root.get(), key_, valueName(kPrinterIconCode), text);
}

bool UserRegistryStorage::writeTemporary(const std::wstring& name, std::vector<BYTE>& document) {
    // Unlike writeCurrent, this stores the document as given, with no account values carried over.
    return writeDocument(valueName(kTemporary + name), document);
}

void UserRegistryStorage::deleteTemporary(const std::wstring& name) {
    Root root;
    deleteRegistryValue(root.get(), key_, valueName(kTemporary + name));
}

void UserRegistryStorage::deleteCurrent() {
    Root root;
    deleteRegistryValue(root.get(), key_, valueName(kCurrent));
}

void UserRegistryStorage::deletePrinterIconCode() {
    Root root;
    deleteRegistryValue(root.get(), key_, valueName(kPrinterIconCode));
}

void UserRegistryStorage::deleteLegacyCurrent() {
    Root root;
    deleteRegistryValue(root.get(), legacyKey_, kCurrent);
}

bool UserRegistryStorage::readPopupResult(const std::wstring& name) {
    Root root;
    DWORD value = 0;
    // A missing or unreadable result counts as true, so only a stored 0 gives false.
    if (!readDwordValue(root.get(), key_, valueName(kPopupResult + name), value))
        return true;
    return value != 0;
}

void UserRegistryStorage::writePopupResult(const std::wstring& name, bool value) {
    Root root;
    writeDwordValue(root.get(), key_, valueName(kPopupResult + name), value ? 1 : 0);
}

void UserRegistryStorage::deletePopupResult(const std::wstring& name) {
    Root root;
    deleteRegistryValue(root.get(), key_, valueName(kPopupResult + name));
}

// This store has nothing to delete by entry name, so the answer is false for every name.
bool UserRegistryStorage::deleteEntry(const std::wstring&) {
    return false;
}
