/*
 * Turns the scenario's JSON into settings and printer records for the device functions. load reads
 * the file and keeps the printer entries as raw JSON, together with the file's folder and the SNMP
 * settings. An entry becomes a PrinterScenario in printerAt when a lookup by name or address finds
 * it, so a device description is read at lookup and not in load. scenarioAnswer then takes an
 * overriding number from a JSON object by key.
 */
#include "platform/maker/device/DeviceScenario.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace maker {

namespace {

bool readJson(const std::string& path, Json::Value& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    Json::CharReaderBuilder builder;
    std::string errors;
    return Json::parseFromStream(builder, in, &out, &errors);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

DeviceScenario DeviceScenario::load() {
    DeviceScenario scenario;
    const char* path = std::getenv("QIVS_MAKER_SCENARIO");
    Json::Value root;
    // Each of these failures returns the default scenario: no printers, 1000 ms, one retry and
    // version 2c.
    if (!path || !*path || !readJson(path, root) || !root.isObject())
        return scenario;
    scenario.folder_ = folderOf(path);
    if (root["printers"].isArray())
        scenario.printers_ = root["printers"];
    const Json::Value& snmp = root["snmp"];
    if (snmp.isObject()) {
        scenario.snmp_.timeoutMs = snmp.get("timeoutMs", 1000).asInt();
        scenario.snmp_.retries = snmp.get("retries", 1).asInt();
        scenario.snmp_.version =
            snmp.get("version", "2c").asString() == "1" ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    }
    return scenario;
}

PrinterScenario DeviceScenario::printerAt(const Json::Value& entry) const {
    PrinterScenario p;
    p.name = entry.get("name", "").asString();
    p.hasAddress = entry["address"].isString();
    p.address = entry.get("address", "").asString();
    p.snmpPort = static_cast<uint16_t>(entry.get("snmpPort", 161).asUInt());
    const Json::Value& device = entry["device"];
    if (device.isString()) {
        const std::string file = device.asString();
        // A name that starts with a slash is used as it stands; with the scenario in /t, "a.json"
        // is read from /t/a.json. The result needs no test here, since anything but an object is
        // replaced by an empty one below.
        readJson(!file.empty() && file[0] == '/' ? file : folder_ + "/" + file, p.device);
    } else if (device.isObject()) {
        p.device = device;
    }
    if (!p.device.isObject())
        p.device = Json::Value(Json::objectValue);
    p.port = entry["port"];
    p.answers = entry["answers"].isObject() ? entry["answers"] : Json::Value(Json::objectValue);
    p.portErrors =
        entry["portErrors"].isObject() ? entry["portErrors"] : Json::Value(Json::objectValue);
    return p;
}

std::optional<PrinterScenario> DeviceScenario::printerByName(const std::string& name) const {
    for (const Json::Value& entry : printers_) {
        if (entry.isObject() && entry.get("name", "").asString() == name)
            return printerAt(entry);
    }
    return std::nullopt;
}

// The first matching entry wins. An entry without a string address cannot match, not even when the
// address asked for is empty.
std::optional<PrinterScenario> DeviceScenario::printerByAddress(const std::string& address) const {
    for (const Json::Value& entry : printers_) {
        if (entry.isObject() && entry["address"].isString() &&
            entry["address"].asString() == address)
            return printerAt(entry);
    }
    return std::nullopt;
}

// With {"F:2": 12, "F": 5}, name F gives 12 for detail 2 and 5 for detail 3 or none. A value that
// is not integral counts as absent, and -1 comes back as 4294967295.
std::optional<uint32_t> scenarioAnswer(const Json::Value& answers, const std::string& name,
                                       const std::string& detail) {
    if (!answers.isObject())
        return std::nullopt;
    if (!detail.empty()) {
        const Json::Value& v = answers[name + ":" + detail];
        if (v.isIntegral())
            return static_cast<uint32_t>(v.asInt64());
    }
    const Json::Value& v = answers[name];
    if (v.isIntegral())
        return static_cast<uint32_t>(v.asInt64());
    return std::nullopt;
}

}  // namespace maker
