// The common interface of the device updaters, through which the device information
// provider reads what a printer has installed, already turned into the model's keywords.
// DeviceUpdater itself answers through the device-information functions of the
// device-communication library; DeviceUpdaterProxy derives from it and answers through the
// device-management library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/DeviceCommSession.h"
#include "driver/capsdb/capsdb/SettingsEntry.h"
#include "driver/capsdb/capsdb/ValueEntry.h"

class DeviceUpdater {
  public:
    virtual ~DeviceUpdater() = default;
    DeviceUpdater(const DeviceUpdater&) = delete;
    DeviceUpdater& operator=(const DeviceUpdater&) = delete;

    virtual bool getPrinterAddress(std::wstring* address) = 0;
    // The adapter is the provider's printer-data access, which no updater uses.
    virtual bool getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter* adapter) = 0;
    // Appends one entry per tray keyword of each tray.
    virtual bool getTrayPapers(std::vector<SettingsEntry>* list) = 0;
    virtual std::vector<DWORD> getOptions() = 0;
    // The second option list, which the generic model uses.
    virtual std::vector<DWORD> getGenericOptions() = 0;
    virtual std::vector<std::wstring> getInstalledPlugins() = 0;
    // Non-zero when the device supports secure printing.
    virtual BYTE getSecurityPrint() = 0;
    // A memory keyword such as "256mb".
    virtual bool getMemorySize(std::wstring* size) = 0;

  protected:
    DeviceUpdater() = default;

    // Over the update's DeviceCommDll; always null in a proxy.
    std::unique_ptr<DeviceCommSession> session_;
};
