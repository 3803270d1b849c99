// The five standard questions a device is asked over SNMP: its system name (the model
// name), whether it has a PCL XL interpreter, whether it is one of the maker's devices,
// whether it prints in colour and whether it takes paper larger than A4. Each operation sets
// its code to 0 first and to 2 on a failed read, whose answer is then the default (an empty
// name, false, "monochrome", "a4").
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/SnmpSession.h"

class SnmpQuery {
  public:
    // Null when the SNMP session cannot be made (code 2, or as the session left it).
    static std::unique_ptr<SnmpQuery> create(DeviceCommDll* deviceComm, int32_t* code);
    virtual ~SnmpQuery() = default;
    SnmpQuery(const SnmpQuery&) = delete;
    SnmpQuery& operator=(const SnmpQuery&) = delete;

    // sysName, read in the thread's ANSI code page.
    virtual std::wstring getSystemName(int32_t* code);
    // True when an interpreter description is exactly "PCL XL Emulation".
    virtual bool hasPclXlEmulation(int32_t* code);
    // sysObjectID is the maker's ".1.1" device, and the maker's private object answers.
    virtual bool isMakerDevice(int32_t* code);
    // "color" for four process colorants, else "monochrome".
    virtual std::wstring getColorMode(int32_t* code);
    // "nota4" when media path 1 takes A3 (micrometres) either way round, else "a4"; a unit
    // other than micrometres sets code 2 but the answer stands.
    virtual std::wstring getMaxPaperSize(int32_t* code);

  protected:
    SnmpQuery() = default;

    std::unique_ptr<SnmpSession> snmpSession_;
};
