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
    // Opens the device through a session over the DeviceCommDll; null when there is no
    // session (code 2) or the device does not open (code 1, 2 or 3), else code 0.
    static std::unique_ptr<DeviceUpdater> create(DeviceCommDll* deviceComm, int32_t* code);

    // The device stays open until the DeviceCommDll goes.
    virtual ~DeviceUpdater() = default;
    DeviceUpdater(const DeviceUpdater&) = delete;
    DeviceUpdater& operator=(const DeviceUpdater&) = delete;

    virtual bool getPrinterAddress(std::wstring* address);
    // The adapter is the provider's printer-data access, which no updater uses. Custom types
    // come back with the keyword of the type they are based on; base types are not listed.
    virtual bool getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter* adapter);
    // Appends one entry per tray keyword of each tray.
    virtual bool getTrayPapers(std::vector<SettingsEntry>* list);
    virtual std::vector<DWORD> getOptions();
    // The second option list, which the generic model uses.
    virtual std::vector<DWORD> getGenericOptions();
    virtual std::vector<std::wstring> getInstalledPlugins();
    // Non-zero when the device supports secure printing.
    virtual BYTE getSecurityPrint();
    // A memory keyword such as "256mb".
    virtual bool getMemorySize(std::wstring* size);

  protected:
    DeviceUpdater() = default;

    // Over the update's DeviceCommDll; always null in a proxy.
    std::unique_ptr<DeviceCommSession> session_;
};
