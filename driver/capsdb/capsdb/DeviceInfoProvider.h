// What the capability database asks a printer during one device update. Initialisation
// takes the first route to the device that opens and every later question goes to that
// route's objects:
//   A  the printer port (BidiUpdater);
//   B  the device-management functions of the device-communication library (DeviceUpdater
//      with an SnmpQuery), else of the device-management library by printer name
//      (DeviceUpdaterProxy with a ManagementQuery).
// Where both routes could answer, route A is asked. Result codes: 0 a route is open, 5 no
// route but some step failed for the moment, 6 no route. The provider borrows the
// DeviceCommDll and never calls into it when destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/capsdb/capsdb/BidiUpdater.h"
#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/DeviceUpdater.h"
#include "driver/capsdb/capsdb/SnmpQuery.h"

class DeviceCommDll;

class DeviceInfoProvider {
  public:
    DeviceInfoProvider() = default;
    virtual ~DeviceInfoProvider();
    DeviceInfoProvider(const DeviceInfoProvider&) = delete;
    DeviceInfoProvider& operator=(const DeviceInfoProvider&) = delete;

    // 1 when the device's list was read; the list is then also stored through the adapter
    // as "CDB_CUSTOM_MEDIA_TYPE" (four lines per entry: base type, keyword, display name,
    // character-set number). 0 without a list or a route.
    virtual BYTE getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter* adapter);
    virtual int32_t init(DeviceCommDll* deviceComm, const DataAccessAdapter* dataAccess,
                         const std::wstring& printerName);
    // Route A: kind "localoption"; route B: kind "option".
    virtual bool getInstalledOptions(std::wstring* kind, std::vector<int32_t>* codes);
    // Always through a DeviceUpdater, made on route A when needed; the kind is cleared when
    // there is none.
    virtual bool getGenericOptions(std::wstring* kind, std::vector<int32_t>* codes);
    virtual bool getInstalledPlugins(std::vector<std::wstring>* names);
    virtual bool getSecurityPrint(BYTE* supported);
    virtual std::wstring getDeviceModelName();
    // 0 the loaded model, 1 another, 4, 5 or 6 when the name cannot be read (4 for an empty
    // name, which names no model). The names are compared whole and case-sensitively.
    virtual int32_t checkModel(const std::wstring& modelName);
    virtual bool getTrayPapers(std::vector<SettingsEntry>* list);
    // Colour ("color" or "monochrome") and largest paper ("a4" or "nota4") over SNMP, the
    // query made on route A when needed.
    virtual bool getColorAndMaxPaper(std::pair<std::wstring, std::wstring>* answer);
    virtual bool getMemorySize(std::wstring* size);

    // The text stored for a list of custom media types.
    static std::wstring customMediaTypeText(const std::vector<ValueEntry>& list);

  private:
    bool openDeviceRoute(int32_t* deviceCode, int32_t* queryCode);
    bool openManagementRoute(const std::wstring& printerName, int32_t* managementCode);
    std::wstring readModelName(int32_t* code);

    std::unique_ptr<SnmpQuery> snmpQuery_;
    std::unique_ptr<DeviceUpdater> deviceUpdater_;
    std::unique_ptr<BidiUpdater> bidiUpdater_;
    std::wstring deviceModelName_;
    DataAccessAdapter dataAccess_;
    DeviceCommDll* deviceComm_ = nullptr;
};
