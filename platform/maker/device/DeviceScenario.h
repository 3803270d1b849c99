// What the stand-in device libraries answer: the scenario file named by the environment
// variable QIVS_MAKER_SCENARIO (a Linux path), read afresh at each lookup so a test can
// change it between calls. Without the variable, or with a file that does not parse, no
// printer is known.
//
//   {
//     "snmp": {"timeoutMs": 1000, "retries": 1, "version": "2c"},
//     "printers": [{
//       "name": "QIVS 4536",            // Windows printer name
//       "address": "127.0.0.1",         // what PMGetWinPrnAddr answers; absent: no address
//       "snmpPort": 161,                // where the MIB and QSnmp functions send to
//       "device": "qivs4536.json",      // device description, a file (relative to the
//                                       // scenario's folder) or the object itself
//       "port": {"result": 1, "status": 0,    // VelmoOpenPort2ExW; absent: no port
//                "values": {"304": "a\u0000b\u0000\u0000"}},  // bytes of a value as given
//       "answers": {"PMDevConnectInfo": 1053, "PMDevGetInfo:2": 12},
//       "portErrors": {"request": 55, "data:304": 2, "modelName": 14}
//     }]
//   }
//
// "answers" replace a device-management function's result (by "Name:category" first, then
// "Name"); "portErrors" make a port entry fail with that last-error code ("data:<id>" for
// one value). The device description (testdata/sample/device/*.json) holds the model name,
// memory, options, plug-ins, functions, trays and media types; the port and the
// device-management functions both answer from it.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

namespace maker {

struct SnmpSettings {
    long timeoutMs = 1000;
    int retries = 1;
    long version = 1;  // net-snmp's SNMP_VERSION_2c
};

struct PrinterScenario {
    std::string name;
    std::string address;
    bool hasAddress = false;
    uint16_t snmpPort = 161;
    Json::Value device;      // the description object
    Json::Value port;        // null: no bidirectional port
    Json::Value answers;     // object
    Json::Value portErrors;  // object
};

class DeviceScenario {
  public:
    // The scenario as the file now reads.
    static DeviceScenario load();

    std::optional<PrinterScenario> printerByName(const std::string& name) const;
    std::optional<PrinterScenario> printerByAddress(const std::string& address) const;
    const SnmpSettings& snmp() const { return snmp_; }

  private:
    PrinterScenario printerAt(const Json::Value& entry) const;

    Json::Value printers_;
    SnmpSettings snmp_;
    std::string folder_;
};

// A scenario answer for a function, by "name:detail" first, then "name".
std::optional<uint32_t> scenarioAnswer(const Json::Value& answers, const std::string& name,
                                       const std::string& detail = std::string());

}  // namespace maker
