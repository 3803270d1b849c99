/*
 * Opens a printer's device through ManagementDll and answers questions about it with a
 * DeviceInfoReader built afresh for each call. create must succeed in loading the library and in
 * opening the device before a caller gets an updater, and the destructor closes the device again.
 * The reader only borrows dll_, which the updater owns for its whole life.
 */
#include "driver/capsdb/capsdb/ManagementUpdater.h"

#include <new>

#include "driver/capsdb/capsdb/DeviceInfoReader.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

using Reader = DeviceInfoReader<ManagementDll, PMDevManagementTray_S>;

}  // namespace

std::unique_ptr<ManagementUpdater> ManagementUpdater::create(const std::string& printerName,
                                                             int32_t* code) {
    std::unique_ptr<ManagementUpdater> updater(new (std::nothrow) ManagementUpdater);
    // The library is loaded only if the updater could be allocated; either failure ends in the
    // same code 2 below.
    if (updater)
        updater->dll_ = ManagementDll::create(printerName);
    if (!updater || !updater->dll_) {
        if (code)
            *code = 2;
        return nullptr;
    }
    const DWORD opened = updater->dll_->openDevice(printerName);
    // Written on success as well, so a caller sees 0 when the updater is returned.
    if (code)
        *code = static_cast<int32_t>(opened);
    // Returning null destroys the updater, whose destructor calls closeDevice here too.
    if (opened != 0)
        return nullptr;
    return updater;
}

ManagementUpdater::~ManagementUpdater() {
    // The body runs before the members are destroyed, so the library is still loaded when the
    // device is closed. dll_ is null when create could not load it.
    if (dll_)
        dll_->closeDevice();
}

bool ManagementUpdater::getPrinterAddress(const std::wstring& printerName, std::wstring* address) {
    if (!address || !dll_)
        return false;
    std::vector<BYTE> bytes;
    if (dll_->getPrinterAddress(capsdb::StringUtil::toMultiByte(printerName), &bytes) != 0)
        return false;
    // The bytes carry no promise of an end mark, and toWide gets only a pointer. The added zero
    // ends the text and also gives an empty answer a valid first byte.
    bytes.push_back(0);
    *address = capsdb::StringUtil::toWide(reinterpret_cast<const char*>(bytes.data()));
    return true;
}

bool ManagementUpdater::getCustomMediaTypes(std::vector<ValueEntry>*, DataAccessAdapter*) {
    return false;
}

bool ManagementUpdater::getTrayPapers(std::vector<SettingsEntry>* list) {
    return dll_ && Reader(dll_.get()).getTrayPapers(list);
}

std::vector<DWORD> ManagementUpdater::getOptions() {
    return dll_ ? Reader(dll_.get()).getOptions(false) : std::vector<DWORD>();
}

std::vector<DWORD> ManagementUpdater::getGenericOptions() {
    return dll_ ? Reader(dll_.get()).getOptions(true) : std::vector<DWORD>();
}

std::vector<std::wstring> ManagementUpdater::getInstalledPlugins() {
    return dll_ ? Reader(dll_.get()).getInstalledPlugins() : std::vector<std::wstring>();
}

bool ManagementUpdater::getMemorySize(std::wstring* size) {
    return dll_ && Reader(dll_.get()).getMemorySize(size);
}

std::wstring ManagementUpdater::getModelName(int32_t* code) {
    // An updater from create has its library; the test covers one built by a derived class through
    // the protected constructor, which cannot set the private dll_.
    if (!dll_) {
        if (code)
            *code = 2;
        return std::wstring();
    }
    return Reader(dll_.get()).getModelName(code);
}

std::wstring ManagementUpdater::getColorMode(int32_t* code) {
    if (!dll_) {
        if (code)
            *code = 2;
        return L"monochrome";
    }
    return Reader(dll_.get()).getColorMode(code);
}

bool ManagementUpdater::hasPclXlEmulation(int32_t* code) {
    if (!dll_) {
        if (code)
            *code = 2;
        return false;
    }
    return Reader(dll_.get()).hasPclXlEmulation(code);
}

BYTE ManagementUpdater::getSecurityPrint() {
    return readSecurityPrint();
}

BYTE ManagementUpdater::readSecurityPrint() {
    return dll_ ? Reader(dll_.get()).getSecurityPrint() : 0;
}
