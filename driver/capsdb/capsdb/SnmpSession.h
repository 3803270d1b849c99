// SNMP reads by object identifier through the MIB functions of the device-communication
// library; every request is framed by the library's setup and end of communication.
// Object identifiers are narrow dotted texts. A failed setup or read gives false (or a count
// of 0) and leaves the outputs untouched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/DeviceCommSession.h"

class SnmpSession {
  public:
    // Opens the library's MIB module; null when it cannot, with the code of the failure
    // (2, or what openMib answered).
    static std::unique_ptr<SnmpSession> create(DeviceCommDll* deviceComm, int32_t* code);
    virtual ~SnmpSession() = default;
    SnmpSession(const SnmpSession&) = delete;
    SnmpSession& operator=(const SnmpSession&) = delete;

    // The number of values under the identifier; the two counts go to the library as given.
    virtual DWORD countValues(const std::string& oid, DWORD maxRepetitions, DWORD maxRequests);
    // One value per buffer (256 bytes each).
    virtual bool getValues(const std::string& oid, std::vector<std::vector<char>>* buffers);

    // The values under the identifier, appended in order.
    bool walk(const std::string& oid, std::vector<std::string>* values, DWORD maxRepetitions,
              DWORD maxRequests);
    bool getNumber(const std::string& oid, DWORD* value);
    bool getString(const std::string& oid, std::string* text);

    static constexpr DWORD kValueSize = 256;

  private:
    explicit SnmpSession(std::unique_ptr<DeviceCommSession> session)
        : session_(std::move(session)) {}

    std::unique_ptr<DeviceCommSession> session_;
};
