// The adapter every user of a DeviceCommDll makes for itself: the same operations, with
// results in vectors and narrow strings instead of library-side buffers, plus the three
// direct SNMP requests. It borrows the DeviceCommDll and never touches it when destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DeviceCommDll.h"

class DeviceCommSession {
  public:
    // Null when there is no DeviceCommDll.
    static std::unique_ptr<DeviceCommSession> create(DeviceCommDll* deviceComm);
    virtual ~DeviceCommSession() = default;
    DeviceCommSession(const DeviceCommSession&) = delete;
    DeviceCommSession& operator=(const DeviceCommSession&) = delete;

    virtual DWORD openPort(DWORD* kind);
    virtual DWORD openDevice();
    virtual DWORD openMib();
    virtual DWORD createSnmpSession();
    // Containers: filled from the library-side buffer (appended to; a text is assigned);
    // a null container gives 2 without a call.
    virtual DWORD getPrinterAddress(std::vector<BYTE>* bytes);
    virtual DWORD bidiRequest(HANDLE* function, DWORD functionId);
    virtual DWORD getBidiBytes(HANDLE function, DWORD valueId, std::vector<BYTE>* bytes);
    virtual DWORD getBidiInts(HANDLE function, DWORD valueId, std::vector<DWORD>* values);
    virtual DWORD getBidiStrings(HANDLE function, DWORD valueId, std::vector<std::string>* texts);
    virtual DWORD getBidiString(HANDLE function, DWORD valueId, std::string* text);
    virtual DWORD getModelName(std::string* text);
    virtual DWORD getFuncCategory(DWORD kind, DWORD* category);
    virtual DWORD getFuncInfo(DWORD category, DWORD reserved, DWORD level, DWORD index,
                              void** block);
    virtual void freeFuncInfo(void* block, DWORD level);
    virtual DWORD getMediaTypeList(DWORD kind, DWORD index, void** list);
    virtual void freeMediaTypeList(void* list);
    virtual DWORD getCategory(DWORD kind, DWORD* category);
    virtual DWORD getInfo(DWORD category, DWORD reserved, DWORD level, DWORD index, void** block);
    virtual void freeInfo(void* block, DWORD level);
    virtual bool endCommunication();
    virtual bool setupCommunication(const char* oid);
    virtual bool requestValue(char* buffer, DWORD size);
    virtual bool requestDwordValue(DWORD* value);
    virtual DWORD getValueCount(DWORD maxRepetitions, DWORD maxRequests);
    virtual bool requestValues(LPSTR** buffers, DWORD size, DWORD count);
    virtual bool requestDwordValues(DWORD* values, DWORD count);
    // Through the DeviceCommDll's direct SNMP session; false when it has none.
    virtual bool requestSnmpStrings(DWORD pduType, const TextBufferArray& oids,
                                    TextBufferArray* values, DWORD valueSize, DWORD nonRepeaters,
                                    DWORD maxRepetitions);
    virtual bool requestSnmpDwords(DWORD pduType, const TextBufferArray& oids, DwordBuffer* values,
                                   DWORD nonRepeaters, DWORD maxRepetitions);
    virtual bool requestSnmpQwords(DWORD pduType, const TextBufferArray& oids, QwordBuffer* values,
                                   DWORD nonRepeaters, DWORD maxRepetitions);

  protected:
    explicit DeviceCommSession(DeviceCommDll* deviceComm) : deviceComm_(deviceComm) {}

  private:
    DeviceCommDll* deviceComm_;
};
