/*
 * Carries settings prepared for an installation into a newly added printer. create() picks a
 * default customization document and then reads the provisioning file once, keeping its values in
 * memory and deleting the file. After that, installCustomization() copies the chosen document into
 * the printer's registry data, and applyToDatabase() sets the kept values as current values of the
 * capability database. The kept values can hold login data, so they are overwritten when the
 * object is destroyed.
 */
#include "driver/ui/mono/ddi/interface/events/InstallSettings.h"

#include <new>
#include <utility>
#include <vector>

#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/FileUtil.h"
#include "driver/ui/mono/ddi/interface/events/ProvisioningFile.h"

namespace {

const wchar_t kDriverDataKey[] = L"PrinterDriverData";

// Provisioning key -> capability item.
const std::pair<const wchar_t*, const wchar_t*> kProvisionedItems[] = {
    {L"SetAuthenticationMode", L"userauthentication"},
    {L"SetAuthenticationNetworkKey", L"driverencryptionkey"},
    {L"SetAuthenticationSecureMode", L"withencryption"},
    {L"SetAuthenticationUserName", L"loginusername"},
    {L"SetOwnerID", L"username"},
    {L"SetUserCode", L"usercode"},
    {L"SetUserID", L"userid"},
};

const wchar_t* const kPopupItems[] = {L"popup_jobtype", L"popup_usercode", L"popup_authentications",
                                      L"popup_billingcode", L"popup_singlesignon"};

// These two keys hold a switch in the file: "1" becomes "on" and any other text "off". The values
// of the other keys are taken over as they are.
bool isSwitchKey(const std::wstring& key) {
    return key == L"SetAuthenticationMode" || key == L"SetAuthenticationSecureMode";
}

// The printer's section: its name without a server part.
std::wstring printerSectionName(PrinterHandle* printer) {
    // "\\server\Office" gives "Office"; a name without a backslash is used whole, and a null
    // printer gives an empty name.
    const std::wstring name = printer ? printer->getPrinterName() : L"";
    const size_t slash = name.rfind(L'\\');
    return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

void wipe(std::wstring& text) {
    // Writing through a volatile pointer keeps the compiler from dropping the zeroing as useless
    // just before the text is cleared.
    volatile wchar_t* p = &text[0];
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = L'\0';
    text.clear();
}

// The whole file through an open handle; false when it cannot be read.
bool readOpenFile(const std::wstring& path, std::vector<unsigned char>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    unsigned char chunk[4096];
    DWORD got = 0;
    bool ok = true;
    // A successful read of 0 bytes is the end of the file and leaves ok true; a failed read leaves
    // it false, so a file read only in part is reported as a failure.
    while ((ok = ReadFile(file, chunk, sizeof(chunk), &got, nullptr) != FALSE) && got > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    return ok;
}

// Anyone may write the all-users folder: a document the provisioning file names is read from
// that folder only, given by its plain name or by its full path there. Empty for any other.
std::wstring provisionedDocumentPath(const std::wstring& value) {
    const std::wstring folder = SystemUtil::getAllUsersProfileFolder();
    if (folder.empty())
        return std::wstring();
    if (StringUtil::isPlainPathPart(value))
        return folder + L"\\" + value;
    const auto parts = StringUtil::splitPath(value);
    // The folder is compared without regard to ASCII case, and the returned path is built from the
    // system's folder, not from the text in the file.
    if (StringUtil::toLowerAscii(parts.first) != StringUtil::toLowerAscii(folder) ||
        !StringUtil::isPlainPathPart(parts.second))
        return std::wstring();
    return folder + L"\\" + parts.second;
}

}  // namespace

InstallSettings::InstallSettings(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer)
    : module_(module), lock_(lock), printer_(printer) {}

InstallSettings::~InstallSettings() {
    for (auto& entry : values_)
        wipe(entry.second);
}

// The encryption and database arguments are not used. The caller owns the returned object; null
// means that memory ran out or that something threw while the settings were read.
InstallSettings* InstallSettings::create(HMODULE module, CriticalSectionLock* lock, Encrypt*,
                                         CapsDBDll*, PrinterHandle* printer) {
    InstallSettings* settings = new (std::nothrow) InstallSettings(module, lock, printer);
    if (!settings)
        return nullptr;
    try {
        const std::wstring folder = SystemUtil::getModuleDirectory(module);
        // Set before the provisioning file is read, so that a document named there can replace
        // this default. The module's directory is joined without a separator and so has to end in
        // one.
        if (!folder.empty())
            settings->customizationPath_ = folder + SystemUtil::getModuleBaseName(module) + L".rcf";
        settings->readProvisioning();
        return settings;
    } catch (...) {
        delete settings;
        return nullptr;
    }
}

std::wstring InstallSettings::provisioningPath() {
    return SystemUtil::getAllUsersProfileFolder() + L"\\" + kProvisioningFile;
}

void InstallSettings::readProvisioning() {
    const std::wstring path = provisioningPath();
    if (!FileUtil::isReadable(path))
        return;
    std::vector<unsigned char> bytes;
    ProvisioningFile file(printerSectionName(printer_), printer_ ? printer_->getDriverName() : L"");
    // Consumed by the first printer that reads it, whether it parses or not.
    if (readOpenFile(path, bytes) && file.load(bytes)) {
        for (const auto& item : kProvisionedItems) {
            std::wstring value;
            if (!file.find(item.first, value))
                continue;
            if (isSwitchKey(item.first))
                value = value == L"1" ? L"on" : L"off";
            values_.emplace(item.second, std::move(value));
        }
        std::wstring value;
        // A value that leads outside the all-users folder yields an empty path and leaves the
        // default document in place.
        if (file.find(L"defaultRCF", value) && !provisionedDocumentPath(value).empty())
            customizationPath_ = provisionedDocumentPath(value);
        if (file.find(L"InstallBidi", value))
            installBidi_ = value;
    }
    // The raw bytes hold the same login data as the parsed values, so they are zeroed before the
    // buffer is freed.
    std::fill(bytes.begin(), bytes.end(), 0);
    // Works only after readOpenFile has closed its handle, which does not share delete access.
    DeleteFileW(path.c_str());
}

bool InstallSettings::installCustomization() {
    if (customizationPath_.empty())
        return false;
    RegistryAccess registry(printer_, lock_, kDriverDataKey);
    std::vector<BYTE> current;
    // A customization already stored for the printer wins and counts as success; the document is
    // not even read then.
    if (registry.getBinary(L"UI_Customize", current, L"capsdb_scope") && !current.empty())
        return true;
    std::vector<unsigned char> document;
    if (!StorageFileAccess::readFile(customizationPath_, document))
        return false;
    return registry.setBinary(L"UI_Customize", document, L"capsdb_scope");
}

void InstallSettings::applyToDatabase(CapsDBIF* client) {
    if (!client)
        return;
    try {
        // The provisioned values go in first, so the popup items below are read from a database
        // that already reflects them.
        for (const auto& entry : values_)
            client->setItemCurrentValue(entry.first.c_str(), entry.second.c_str(), 1);
        for (const wchar_t* item : kPopupItems) {
            wchar_t* value = client->getItemCurrentValue(item);
            if (!value)
                continue;
            const bool on = std::wstring(value) == L"on";
            // The text belongs to the database client, so the comparison is finished before it is
            // handed back, and it is released whether or not the item is on.
            client->releaseStream(value);
            if (on) {
                RegistryAccess registry(printer_, lock_, kDriverDataKey);
                registry.setDword(L"EnablePopup", 1, L"gr_scope");
                // One active popup item is enough to set the flag. If none is on, EnablePopup is
                // not written and keeps whatever it held.
                return;
            }
        }
    } catch (...) {
    }
}
