// A DeviceUpdater whose every operation a ManagementUpdater carries out, by printer name
// through the device-management library.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/DeviceUpdater.h"
#include "driver/capsdb/capsdb/ManagementUpdater.h"

class DeviceUpdaterProxy : public DeviceUpdater {
  public:
    // Null when the ManagementUpdater cannot be made; code as it left it (2 when the library
    // cannot be loaded or memory runs out, 1, 2 or 3 from opening the device), else 0.
    static std::unique_ptr<DeviceUpdaterProxy> create(const std::wstring& printerName,
                                                      int32_t* code);

    bool getPrinterAddress(std::wstring* address) override;
    // The device-management library has no media type list: false, the list as it is, so
    // the custom media types the host stored stay.
    bool getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter* adapter) override;
    bool getTrayPapers(std::vector<SettingsEntry>* list) override;
    std::vector<DWORD> getOptions() override;
    std::vector<DWORD> getGenericOptions() override;
    std::vector<std::wstring> getInstalledPlugins() override;
    BYTE getSecurityPrint() override;
    bool getMemorySize(std::wstring* size) override;

  protected:
    DeviceUpdaterProxy(std::unique_ptr<ManagementUpdater> updater, std::wstring printerName)
        : updater_(std::move(updater)), printerName_(std::move(printerName)) {}

  private:
    std::unique_ptr<ManagementUpdater> updater_;
    std::wstring printerName_;
};
