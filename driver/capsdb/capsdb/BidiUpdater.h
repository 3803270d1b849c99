// The installed configuration of a printer read as numbered bidirectional values over the
// printer port that the device-communication library opens, mapped to the model's keywords
// through the key tables. The port's one function is requested once, by the first
// operation that needs it; when that fails, no value is read for the whole update.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/DeviceCommSession.h"
#include "driver/capsdb/capsdb/SettingsEntry.h"
#include "driver/capsdb/capsdb/ValueEntry.h"

class BidiUpdater {
  public:
    // Opens the printer port: the updater with code 0 (kind 0 or 1 classifies the port), or
    // null with the code 2 or what opening the port answered.
    static std::unique_ptr<BidiUpdater> create(DeviceCommDll* deviceComm, DWORD* portKind,
                                               int32_t* code);

    // Neither closes the port (the DeviceCommDll does) nor releases the function.
    virtual ~BidiUpdater() = default;
    BidiUpdater(const BidiUpdater&) = delete;
    BidiUpdater& operator=(const BidiUpdater&) = delete;

    virtual bool getPrinterAddress(std::wstring* address);
    // Installed option codes in the device's order; empty when nothing was read.
    virtual std::vector<DWORD> getLocalOptions();
    // Needs no function; the code is the port's answer, the name is returned whatever it is.
    virtual std::wstring getModelName(int32_t* code);
    // The adapter is ignored. False, the list untouched, when nothing was read.
    virtual bool getCustomMediaTypes(std::vector<ValueEntry>* list, DataAccessAdapter* adapter);
    // Whether the feature codes hold 17; the code gets the read's answer.
    virtual bool hasFeature17(int32_t* code);
    // 0 with the memory keyword (possibly empty); 2 without the function, or the failed
    // read's code, the text untouched.
    virtual DWORD getMemorySize(std::wstring* size);
    // Always true: a failed read appends nothing and still counts as an answer.
    virtual bool getTrayPapers(std::vector<SettingsEntry>* list);

    // Names of the plug-ins whose state is 1.
    std::vector<std::wstring> getInstalledPlugins();
    // The first byte of the secure-print value; 0 when nothing was read.
    BYTE getSecurityPrint();
    bool ensureFunctionOpen();

    // The port's configuration function.
    static constexpr DWORD kFunctionId = 0x2A02010C;

  protected:
    BidiUpdater() = default;

  private:
    bool readInts(DWORD valueId, std::vector<DWORD>* values);
    bool readTexts(DWORD valueId, std::vector<std::string>* texts);
    bool readBytes(DWORD valueId, std::vector<BYTE>* bytes);

    std::unique_ptr<DeviceCommSession> session_;
    HANDLE functionHandle_ = nullptr;
    bool openTried_ = false;
    bool functionOpen_ = false;
};
