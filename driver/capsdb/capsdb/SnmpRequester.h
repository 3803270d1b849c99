// An SNMP session opened directly with the device-communication library's QSnmp functions.
// DeviceCommDll creates it on request and owns it; DeviceCommSession's three SNMP requests
// go through it.
#pragma once

#include <MakerDeviceLibraries.h>

#include <memory>

#include "driver/capsdb/capsdb/TextBuffer.h"
#include "driver/capsdb/capsdb/ValueBuffer.h"

class SnmpRequester {
  public:
    // Binds the five QSnmp functions of the library (which stays the caller's) and opens a
    // session; null when an argument is missing, a function is absent or no session opens.
    static std::unique_ptr<SnmpRequester> create(HMODULE module, const char* address,
                                                 const char* community);
    virtual ~SnmpRequester();
    SnmpRequester(const SnmpRequester&) = delete;
    SnmpRequester& operator=(const SnmpRequester&) = delete;

    // One request for the identifiers. A GETBULK (0xA5) expects non-repeaters plus
    // (identifiers - non-repeaters) * max-repetitions values, any other PDU one per
    // identifier. Texts are appended to values; numbers replace the buffer's content.
    bool requestStrings(DWORD pduType, const TextBufferArray& oids, TextBufferArray* values,
                        DWORD valueSize, DWORD nonRepeaters, DWORD maxRepetitions);
    bool requestDwords(DWORD pduType, const TextBufferArray& oids, DwordBuffer* values,
                       DWORD nonRepeaters, DWORD maxRepetitions);
    bool requestQwords(DWORD pduType, const TextBufferArray& oids, QwordBuffer* values,
                       DWORD nonRepeaters, DWORD maxRepetitions);

    // The number of values a request expects; 0 when it cannot be made.
    static uint32_t expectedValueCount(DWORD pduType, uint32_t oidCount, DWORD nonRepeaters,
                                       DWORD maxRepetitions);

  private:
    // The library's module handle (not owned) and its five QSnmp functions.
    struct Functions_S {
        HMODULE module;
        QSnmpCreateSession_t createSession;
        QSnmpCloseSession_t closeSession;
        QSnmpRequestszValue_t requestszValue;
        QSnmpRequestdwValue_t requestdwValue;
        QSnmpRequestqwValue_t requestqwValue;
    };
    static_assert(sizeof(Functions_S) == 6 * sizeof(void*), "six pointer-sized entries");

    SnmpRequester() = default;

    std::unique_ptr<Functions_S> library_;
    HANDLE session_ = nullptr;
};
