// The module's wrapper over the maker's device-communication library tonvexcb.dll, which lies
// beside this module under a name derived from its own. One object serves one device update:
// it binds the library's 24 entry points and opens, each on its first request, the printer
// port, the device (PMDev functions), the MIB module and a direct SNMP session; all are
// closed when it is destroyed.
//
// Results are 32-bit codes: 0 success, 1 temporary (no answer in time, cancelled, retry),
// 2 failure, 3 no printer address, 4 port not open, 5 device not open. The object is handed
// to hook modules as a plain pointer, so the order of the virtual operations is part of its
// interface.
#pragma once

#include <MakerDeviceLibraries.h>

#include <memory>
#include <vector>

#include "driver/capsdb/capsdb/SnmpRequester.h"
#include "driver/capsdb/capsdb/TextBuffer.h"
#include "driver/capsdb/capsdb/ValueBuffer.h"

class DeviceCommDll {
  public:
    // Bound to the library beside the capability database module, no channel open; null when
    // a text is missing or the library cannot be loaded and bound.
    static std::unique_ptr<DeviceCommDll> create(const char* printerName, const char* community);

    virtual ~DeviceCommDll();
    DeviceCommDll(const DeviceCommDll&) = delete;
    DeviceCommDll& operator=(const DeviceCommDll&) = delete;

    // Opens the printer port; kind 0 or 1 classifies it. 0, 1 (unknown port) or 2.
    virtual DWORD openPort(DWORD* kind);
    virtual bool cacheModelName();
    // 0, 1, 2 or 3 (no address).
    virtual DWORD openDevice();
    // 0, 2 or 3.
    virtual DWORD openMib();
    // Reads sysName through the MIB module.
    virtual bool testMib();
    // 0 created, 2 otherwise (also when one exists already).
    virtual DWORD createSnmpSession();
    // The printer's address: 1025 bytes, NUL-terminated.
    virtual DWORD getPrinterAddress(ByteValueBuffer* buffer);

    // Port.
    virtual DWORD bidiRequest(HANDLE* function, DWORD functionId);
    virtual DWORD getBidiBytes(HANDLE function, DWORD valueId, ByteValueBuffer* buffer);
    virtual DWORD getBidiInts(HANDLE function, DWORD valueId, DwordBuffer* values);
    virtual DWORD getBidiStrings(HANDLE function, DWORD valueId, TextBufferArray* texts);
    virtual DWORD getBidiString(HANDLE function, DWORD valueId, TextBuffer* text);
    // UTF-8; read once and kept.
    virtual DWORD getModelName(TextBuffer* name);

    // Device (PMDev functions), arguments passed as the callers give them.
    virtual DWORD getFuncCategory(DWORD kind, DWORD* category);
    virtual DWORD getFuncInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                              void** block);
    virtual void freeFuncInfo(void* block, DWORD level);
    virtual DWORD getMediaTypeList(DWORD kind, DWORD index, void** list);
    virtual void freeMediaTypeList(void* list);
    virtual DWORD getCategory(DWORD kind, DWORD* category);
    virtual DWORD getInfo(DWORD category, DWORD reserved, DWORD level, DWORD index, void** block);
    virtual void freeInfo(void* block, DWORD level);

    // MIB module: false when it is not loaded.
    virtual bool endCommunication();
    virtual bool setupCommunication(const char* oid);
    virtual bool requestValue(char* buffer, DWORD size);
    virtual bool requestDwordValue(DWORD* value);
    virtual DWORD getValueCount(DWORD maxRepetitions, DWORD maxRequests);
    virtual bool requestValues(LPSTR** buffers, DWORD size, DWORD count);
    virtual bool requestDwordValues(DWORD* values, DWORD count);

    virtual bool bind(HMODULE module);
    virtual void unbind();
    virtual void closePort();
    virtual void closeDevice();
    virtual void unloadMib();

    // The direct SNMP session, null until createSnmpSession.
    SnmpRequester* snmpRequester() const { return snmpRequester_.get(); }

  protected:
    DeviceCommDll() = default;

  private:
    // The library's module handle, then its entry points in binding order.
    struct Library_S {
        HMODULE module;
        PMGetWinPrnAddr_t getWinPrnAddr;
        PMDevOpen_t devOpen;
        PMDevOpenEx_t devOpenEx;
        PMDevClose_t devClose;
        PMDevConnectInfo_t devConnectInfo;
        PMDevGetMediaTypeList_t devGetMediaTypeList;
        PMDevFreeMediaTypeList_t devFreeMediaTypeList;
        PMDevGetCategory_t devGetCategory;
        PMDevGetInfo_t devGetInfo;
        PMDevFreeInfo_t devFreeInfo;
        PMDevGetFuncCategory_t devGetFuncCategory;
        PMDevGetFuncInfo_t devGetFuncInfo;
        PMDevFreeFuncInfo_t devFreeFuncInfo;
        MIBEndCommunication_t mibEndCommunication;
        MIBSetupCommunication_t mibSetupCommunication;
        MIBRequestValue_t mibRequestValue;
        MIBRequestdwValue_t mibRequestdwValue;
        MIBLoadModule_t mibLoadModule;
        MIBUnloadModule_t mibUnloadModule;
        GetValueNum_t getValueNum;
        MIBRequestValueEX_t mibRequestValueEX;
        MIBRequestdwValueEX_t mibRequestdwValueEX;
        VelmoInitializeBidiApiV2W_t initializeBidiApi;
        VelmoOpenPort2ExW_t openPort2ExW;
    };
    static_assert(sizeof(Library_S) == 25 * sizeof(void*), "25 pointer-sized entries");

    bool bindEntryPoints();
    DWORD readPrinterAddress();
    // The two calls of the port data entry: size first, then the data.
    // 2 without a call when there is no output.
    DWORD readBidiData(HANDLE function, DWORD valueId, const void* output, std::vector<BYTE>& data,
                       LONG& result);

    std::unique_ptr<Library_S> library_;
    std::unique_ptr<SnmpRequester> snmpRequester_;
    HANDLE deviceHandle_ = nullptr;
    HANDLE mibHandle_ = nullptr;
    TextBuffer address_;
    TextBuffer printerName_;
    TextBuffer community_;
    TextBuffer modelNameCache_;
    VelmoBidiApi_S portFunctions_{};
    HANDLE portHandle_ = nullptr;
    bool portOpen_ = false;
    DWORD portKind_ = 0;
    bool deviceOpen_ = false;
    bool mibLoaded_ = false;
};
