/*
 * Passes each query on to a ManagementUpdater it owns, except the one for custom media types,
 * which it declines. create makes that updater first and builds the proxy only around a working
 * one, so the other methods use updater_ without a null test.
 */
#include "driver/capsdb/capsdb/DeviceUpdaterProxy.h"

#include <new>

#include "driver/capsdb/capsdb/StringUtil.h"

std::unique_ptr<DeviceUpdaterProxy> DeviceUpdaterProxy::create(const std::wstring& printerName,
                                                               int32_t* code) {
    int32_t result = 2;
    std::unique_ptr<ManagementUpdater> updater =
        ManagementUpdater::create(capsdb::StringUtil::toMultiByte(printerName), &result);
    std::unique_ptr<DeviceUpdaterProxy> proxy;
    if (updater) {
        proxy.reset(new (std::nothrow) DeviceUpdaterProxy(std::move(updater), printerName));
        // Replaces the code left by the ManagementUpdater, since running out of memory for the
        // proxy must still be reported as 2.
        result = proxy ? 0 : 2;
    }
    if (code)
        *code = result;
    return proxy;
}

// The printer name is kept in the proxy for this call, the only one that passes it again.
bool DeviceUpdaterProxy::getPrinterAddress(std::wstring* address) {
    return updater_->getPrinterAddress(printerName_, address);
}

bool DeviceUpdaterProxy::getCustomMediaTypes(std::vector<ValueEntry>*, DataAccessAdapter*) {
    return false;
}

bool DeviceUpdaterProxy::getTrayPapers(std::vector<SettingsEntry>* list) {
    return updater_->getTrayPapers(list);
}

std::vector<DWORD> DeviceUpdaterProxy::getOptions() {
    return updater_->getOptions();
}

std::vector<DWORD> DeviceUpdaterProxy::getGenericOptions() {
    return updater_->getGenericOptions();
}

std::vector<std::wstring> DeviceUpdaterProxy::getInstalledPlugins() {
    return updater_->getInstalledPlugins();
}

BYTE DeviceUpdaterProxy::getSecurityPrint() {
    return updater_->getSecurityPrint();
}

bool DeviceUpdaterProxy::getMemorySize(std::wstring* size) {
    return updater_->getMemorySize(size);
}
